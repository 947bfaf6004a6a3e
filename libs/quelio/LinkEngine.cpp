#include "LinkEngine.h"

#include <algorithm>

namespace {

constexpr uint8_t kLastBit = 0x80;

CLinkTiming Normalised(CLinkTiming timing)
{
    timing.window = std::clamp(timing.window, 1, 127);
    timing.maxData = std::clamp<size_t>(timing.maxData, 1, kLinkMaxData);
    timing.minData = std::clamp<size_t>(timing.minData, 1, timing.maxData);
    timing.ackTimeoutMs = std::max(timing.ackTimeoutMs, 1);
    timing.probeIntervalMs = std::max(timing.probeIntervalMs, timing.ackTimeoutMs);
    timing.gapTimeoutMs = std::max(timing.gapTimeoutMs, 1);
    timing.byteTimeUs = std::max(timing.byteTimeUs, 0);
    timing.growAfter = std::max(timing.growAfter, 1);
    return timing;
}

} // namespace

CLinkEngine::CLinkEngine(const CLinkTiming& timing)
    : m_timing(Normalised(timing))
    , m_maxData(m_timing.maxData)
{
}

void CLinkEngine::SetTiming(const CLinkTiming& timing)
{
    m_timing = Normalised(timing);
    m_maxData = m_timing.maxData;
}

// Sending ----------------------------------------------------------------

int CLinkEngine::QueueData(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length,
    int64_t nowMs)
{
    if (size_t(offset) + length > 0x10000 || (length && !data))
        return 0;
    Chunk chunk;
    chunk.type = type;
    chunk.control = control;
    chunk.offset = offset;
    chunk.data = data;
    chunk.length = length;
    return Queue(std::move(chunk), length, nowMs);
}

int CLinkEngine::QueueDataCopy(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length,
    int64_t nowMs)
{
    if (size_t(offset) + length > 0x10000 || (length && !data))
        return 0;
    Chunk chunk;
    chunk.type = type;
    chunk.control = control;
    chunk.offset = offset;
    chunk.owned.assign(data, data + length);
    chunk.length = length;
    return Queue(std::move(chunk), length, nowMs);
}

int CLinkEngine::QueueCommand(uint8_t type, uint8_t control, uint16_t value, int64_t nowMs)
{
    Chunk chunk;
    chunk.type = type;
    chunk.control = control;
    chunk.command = true;
    chunk.offset = value;
    return Queue(std::move(chunk), 2, nowMs);
}

int CLinkEngine::Queue(Chunk&& chunk, size_t pendingBytes, int64_t nowMs)
{
    m_now = nowMs;
    m_chunks.push_back(std::move(chunk));
    m_pendingBytes += pendingBytes;
    Pump();
    return 1;
}

bool CLinkEngine::Continues(const Chunk& previous, const Chunk& next)
{
    return !previous.command && !next.command && previous.type == next.type
        && (previous.control & ~kLastBit) == (next.control & ~kLastBit)
        && size_t(previous.offset) + previous.length == next.offset;
}

void CLinkEngine::Pump()
{
    if (m_state == SendState::Unsynced && HasChunk(m_frameCursor.chunk))
        StartSync();
    if (m_state != SendState::Running)
        return;
    while (static_cast<int>(m_inFlight.size()) < m_timing.window && HasChunk(m_frameCursor.chunk))
        EmitNextFrame();
}

void CLinkEngine::EmitNextFrame()
{
    InFlight frame;
    frame.seq = m_nextSeq++;
    frame.start = m_frameCursor;
    const Chunk* chunk = &ChunkAt(m_frameCursor.chunk);
    if (chunk->command) {
        frame.bytes = 2;
        frame.lineEndMs = Emit(LinkFrameKind::Data, frame.seq, chunk->type, chunk->control, chunk->offset, nullptr, 0);
        m_frameCursor = { m_frameCursor.chunk + 1, 0 };
    } else {
        // Take bytes from this chunk and from following chunks that continue it
        // (same type and control, next offset), up to the current data size.
        m_scratch.clear();
        uint8_t type = chunk->type;
        uint8_t control = chunk->control & ~kLastBit;
        auto offset = static_cast<uint16_t>(chunk->offset + m_frameCursor.pos);
        Cursor at = m_frameCursor;
        bool last = false;
        for (;;) {
            size_t take = std::min(chunk->length - at.pos, m_maxData - m_scratch.size());
            const uint8_t* bytes = chunk->Bytes() + at.pos;
            m_scratch.insert(m_scratch.end(), bytes, bytes + take);
            at.pos += take;
            if (at.pos < chunk->length)
                break;
            at = { at.chunk + 1, 0 };
            if (!HasChunk(at.chunk) || !Continues(*chunk, ChunkAt(at.chunk))) {
                last = true;
                break;
            }
            if (m_scratch.size() >= m_maxData)
                break;
            chunk = &ChunkAt(at.chunk);
        }
        if (last)
            control |= kLastBit;
        frame.bytes = m_scratch.size();
        frame.lineEndMs = Emit(LinkFrameKind::Data, frame.seq, type, control, offset, m_scratch.data(), m_scratch.size());
        m_frameCursor = at;
    }
    frame.end = m_frameCursor;
    if (m_inFlight.empty())
        m_deadline = frame.lineEndMs + m_timing.ackTimeoutMs;
    m_inFlight.push_back(frame);
    ++m_stats.dataFramesOut;
}

int64_t CLinkEngine::Emit(LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control, uint16_t offset,
    const uint8_t* data, size_t length)
{
    AppendLinkFrame(m_output, kind, seq, type, control, offset, data, length);
    size_t size = kLinkHeaderSize + length;
    m_stats.bytesOut += size;
    int64_t startUs = std::max(m_lineFreeAtUs, m_now * 1000);
    m_lineFreeAtUs = startUs + static_cast<int64_t>(size) * m_timing.byteTimeUs;
    return (m_lineFreeAtUs + 999) / 1000;
}

uint16_t CLinkEngine::NewToken()
{
    if (++m_token == 0)
        m_token = 1;
    return m_token;
}

int CLinkEngine::RetryInterval() const
{
    return m_retries <= m_timing.fastRetries ? m_timing.ackTimeoutMs : m_timing.probeIntervalMs;
}

void CLinkEngine::StartSync()
{
    m_state = SendState::Syncing;
    NewToken();
    ++m_retries;
    ++m_stats.syncsOut;
    m_deadline = Emit(LinkFrameKind::Sync, m_nextSeq, 0, 0, m_token, nullptr, 0) + RetryInterval();
}

void CLinkEngine::StartPoll()
{
    m_state = SendState::Polling;
    NewToken();
    ++m_retries;
    ++m_stats.pollsOut;
    m_cleanFrames = 0;
    m_maxData = std::max(m_maxData / 2, m_timing.minData);
    m_deadline = Emit(LinkFrameKind::Poll, Base(), 0, 0, m_token, nullptr, 0) + RetryInterval();
}

void CLinkEngine::OnTimeout()
{
    switch (m_state) {
    case SendState::Syncing:
        ++m_retries;
        ++m_stats.syncsOut;
        m_deadline = Emit(LinkFrameKind::Sync, m_nextSeq, 0, 0, m_token, nullptr, 0) + RetryInterval();
        break;
    case SendState::Polling:
        ++m_retries;
        ++m_stats.pollsOut;
        m_deadline = Emit(LinkFrameKind::Poll, Base(), 0, 0, m_token, nullptr, 0) + RetryInterval();
        break;
    case SendState::Running:
        if (m_inFlight.empty())
            m_deadline = -1;
        else
            StartPoll();
        break;
    case SendState::Unsynced:
        m_deadline = -1;
        break;
    }
}

void CLinkEngine::Release(size_t frames)
{
    for (size_t i = 0; i < frames && !m_inFlight.empty(); ++i) {
        m_pendingBytes -= std::min(m_pendingBytes, m_inFlight.front().bytes);
        m_ackCursor = m_inFlight.front().end;
        m_inFlight.pop_front();
    }
    while (!m_chunks.empty() && m_frontId < m_ackCursor.chunk) {
        m_chunks.pop_front();
        ++m_frontId;
    }
}

void CLinkEngine::Unframe()
{
    if (m_inFlight.empty())
        return;
    m_frameCursor = m_inFlight.front().start;
    m_nextSeq = m_inFlight.front().seq;
    m_inFlight.clear();
}

void CLinkEngine::OnAck(const CLinkFrame& ack)
{
    const uint8_t expected = ack.seq;
    const uint16_t token = ack.offset;
    if (m_state == SendState::Unsynced)
        return;
    if (m_state == SendState::Syncing) {
        if (token == m_token) {
            m_state = SendState::Running;
            m_retries = 0;
            m_deadline = -1;
        }
        return;
    }

    const size_t distance = static_cast<uint8_t>(expected - Base());
    const bool inWindow = distance <= m_inFlight.size();
    if (inWindow && distance > 0) {
        Release(distance);
        m_retries = 0;
        m_cleanFrames += static_cast<int>(distance);
        if (m_cleanFrames >= m_timing.growAfter && m_maxData < m_timing.maxData) {
            m_maxData = std::min(m_maxData * 2, m_timing.maxData);
            m_cleanFrames = 0;
        }
        if (m_state == SendState::Running)
            m_deadline = m_inFlight.empty() ? -1
                                            : std::max(m_inFlight.front().lineEndMs, m_now) + m_timing.ackTimeoutMs;
    }

    if (m_state == SendState::Polling && token == m_token) {
        // The answer to our poll: nothing from `expected` on was delivered, so it
        // is framed again from there.
        m_retries = 0;
        Unframe();
        if (inWindow) {
            m_state = SendState::Running;
            m_deadline = -1;
        } else {
            StartSync(); // the peer counts differently: renumber from our base
        }
        return;
    }

    // The receiver repeats its expected number when a frame is missing.
    if (m_state == SendState::Running && token == 0 && distance == 0 && !m_inFlight.empty())
        StartPoll();
}

void CLinkEngine::Abort(int64_t nowMs)
{
    m_now = nowMs;
    m_frontId += m_chunks.size();
    m_chunks.clear();
    m_ackCursor = m_frameCursor = { m_frontId, 0 };
    m_inFlight.clear();
    m_pendingBytes = 0;
    m_state = SendState::Unsynced;
    m_deadline = -1;
    m_retries = 0;
    m_cleanFrames = 0;
    m_output.clear();
    m_deframer.Clear();
    m_ackDue = m_replyDue = false;
}

bool CLinkEngine::IsStalled() const { return m_retries > m_timing.fastRetries; }

std::vector<uint8_t> CLinkEngine::TakeOutput()
{
    std::vector<uint8_t> out;
    out.swap(m_output);
    return out;
}

bool CLinkEngine::TakeActivity()
{
    bool activity = m_activity;
    m_activity = false;
    return activity;
}

// Receiving --------------------------------------------------------------

void CLinkEngine::Receive(const uint8_t* bytes, size_t count, int64_t nowMs)
{
    m_now = nowMs;
    if (count) {
        m_lastRxMs = nowMs;
        m_stats.bytesIn += count;
        m_deframer.Feed(bytes, count);
    }
    ProcessFrames();
    FlushAcks();
    Pump();
}

void CLinkEngine::Tick(int64_t nowMs)
{
    m_now = nowMs;
    if (m_deframer.HasPartial() && nowMs - m_lastRxMs >= m_timing.gapTimeoutMs) {
        // Nothing more came: whatever is held will not complete. Look for frames
        // inside it.
        while (m_deframer.HasPartial()) {
            m_deframer.Resync();
            ProcessFrames();
        }
        FlushAcks();
    }
    if (m_deadline >= 0 && nowMs >= m_deadline)
        OnTimeout();
    Pump();
}

int64_t CLinkEngine::NextDeadline() const
{
    int64_t next = m_deadline;
    if (m_deframer.HasPartial()) {
        int64_t gap = m_lastRxMs + m_timing.gapTimeoutMs;
        next = next < 0 ? gap : std::min(next, gap);
    }
    return next;
}

void CLinkEngine::ProcessFrames()
{
    while (m_deframer.Next(m_frame)) {
        m_activity = true;
        ++m_stats.framesIn;
        switch (m_frame.kind) {
        case LinkFrameKind::Data:
            OnData(m_frame);
            break;
        case LinkFrameKind::Ack:
            OnAck(m_frame);
            break;
        case LinkFrameKind::Poll:
            if (!m_rxSynced) {
                m_rxSynced = true;
                m_expected = m_frame.seq;
            }
            m_replyToken = m_frame.offset;
            m_replyDue = true;
            m_gapSignalled = false;
            break;
        case LinkFrameKind::Sync:
            m_rxSynced = true;
            m_expected = m_frame.seq;
            m_replyToken = m_frame.offset;
            m_replyDue = true;
            m_gapSignalled = false;
            break;
        }
    }
}

void CLinkEngine::OnData(const CLinkFrame& frame)
{
    if (!m_rxSynced) {
        // A peer that never synced (or restarted): follow its numbering.
        m_rxSynced = true;
        m_expected = frame.seq;
    }
    const uint8_t distance = static_cast<uint8_t>(frame.seq - m_expected);
    if (distance == 0) {
        ++m_expected;
        m_ackDue = true;
        m_gapSignalled = false;
        ++m_stats.packetsIn;
        if (m_sink) {
            CLinkPacket packet { frame.type, frame.control, frame.offset, frame.data.data(), frame.data.size() };
            m_sink(packet);
        }
    } else if (distance < 128) {
        // A frame before this one is missing; say so once.
        ++m_stats.outOfOrderIn;
        if (!m_gapSignalled) {
            m_gapSignalled = true;
            m_ackDue = true;
        }
    } else {
        ++m_stats.duplicatesIn;
        m_ackDue = true;
    }
}

void CLinkEngine::FlushAcks()
{
    if (m_replyDue || m_ackDue) {
        Emit(LinkFrameKind::Ack, m_expected, 0, 0, m_replyDue ? m_replyToken : 0, nullptr, 0);
        ++m_stats.acksOut;
    }
    m_replyDue = m_ackDue = false;
}
