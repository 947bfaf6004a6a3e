#include "quelio/LinkEngine.h"

#include <algorithm>

namespace {

constexpr uint8_t kLastBit = 0x80;

CLinkTiming Normalised(CLinkTiming timing)
{
    timing.window = std::clamp(timing.window, 1, kLinkHoldSpan);
    timing.windowBytes = std::max<size_t>(timing.windowBytes, 1);
    timing.maxData = std::clamp<size_t>(timing.maxData, 1, kLinkMaxData);
    timing.minData = std::clamp<size_t>(timing.minData, 1, timing.maxData);
    timing.ackTimeoutMs = std::max(timing.ackTimeoutMs, 1);
    timing.probeIntervalMs = std::max(timing.probeIntervalMs, timing.ackTimeoutMs);
    timing.gapTimeoutMs = std::max(timing.gapTimeoutMs, 1);
    timing.byteTimeUs = std::max(timing.byteTimeUs, 0);
    timing.maxResends = std::max(timing.maxResends, 0);
    return timing;
}

} // namespace

CLinkEngine::CLinkEngine(const CLinkTiming& timing)
    : m_timing(Normalised(timing))
    , m_maxData(m_timing.maxData)
    , m_held(256)
    , m_isHeld(256, false)
{ }

void CLinkEngine::SetTiming(const CLinkTiming& timing)
{
    m_timing = Normalised(timing);
    m_maxData = m_timing.maxData;
    m_repairable = false;
    m_loss.Reset();
}

// Sending ----------------------------------------------------------------

int CLinkEngine::QueueData(
    uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, int64_t nowMs)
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

int CLinkEngine::QueueDataCopy(
    uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, int64_t nowMs)
{
    if (size_t(offset) + length > 0x10000 || (length && !data))
        return 0;
    Chunk chunk;
    chunk.type = type;
    chunk.control = control;
    chunk.offset = offset;
    if (length)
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
    // On a line not known yet the window opens one frame and twice the line
    // bytes per arrival, so that a bad line does not swallow a whole window of
    // large frames first.
    const int window = static_cast<int>(std::min<uint64_t>(m_timing.window, 2 + m_loss.Arrivals()));
    const size_t windowBytes = static_cast<size_t>(
        std::min<uint64_t>(m_timing.windowBytes, kLinkMaxContent / 2 + 2 * m_loss.ArrivedBytes()));
    // Frames the receiver holds do not count towards the line bytes in
    // flight: they need no more line time. Otherwise a large frame sent again
    // in front of held ones fills the byte window, the line stays idle behind
    // it, and its loss is only seen at the acknowledgement timeout instead of
    // from the next frame that arrives.
    size_t open = 0;
    for (const InFlight& frame : m_inFlight)
        open += frame.held ? 0 : frame.lineBytes;
    while (static_cast<int>(m_inFlight.size()) < window && open < windowBytes && HasChunk(m_frameCursor.chunk)) {
        EmitNextFrame();
        open += m_inFlight.back().lineBytes;
    }
}

// New frames take the size (and repair check) that moves the most data per
// line byte at the loss measured on the latest frames.
void CLinkEngine::UpdateDataSize()
{
    const CLinkLossEstimator::Choice choice = m_loss.Best(m_timing.minData, m_timing.maxData);
    m_maxData = choice.data;
    m_repairable = choice.repairable;
}

// Each transmission counts once, when its fate is known.
void CLinkEngine::NoteLost(InFlight& frame)
{
    if (frame.judged)
        return;
    frame.judged = true;
    m_loss.Note(frame.lineBytes, frame.repairable, true);
    UpdateDataSize();
}

void CLinkEngine::NoteArrived(InFlight& frame)
{
    if (frame.judged)
        return;
    frame.judged = true;
    m_loss.Note(frame.lineBytes, frame.repairable, false);
}

void CLinkEngine::EmitNextFrame()
{
    UpdateDataSize();
    InFlight frame;
    frame.seq = m_nextSeq++;
    frame.start = m_frameCursor;
    const Chunk* chunk = &ChunkAt(m_frameCursor.chunk);
    frame.type = chunk->type;
    if (chunk->command) {
        frame.control = chunk->control;
        frame.offset = chunk->offset;
        frame.bytes = 2;
        m_frameCursor = { m_frameCursor.chunk + 1, 0 };
    } else {
        // Take bytes from this chunk and from following chunks that continue it
        // (same type and control, next offset), up to the current data size.
        frame.control = chunk->control & ~kLastBit;
        frame.offset = static_cast<uint16_t>(chunk->offset + m_frameCursor.pos);
        Cursor at = m_frameCursor;
        size_t taken = 0;
        bool last = false;
        for (;;) {
            size_t take = std::min(chunk->length - at.pos, m_maxData - taken);
            taken += take;
            at.pos += take;
            if (at.pos < chunk->length)
                break;
            at = { at.chunk + 1, 0 };
            if (!HasChunk(at.chunk) || !Continues(*chunk, ChunkAt(at.chunk))) {
                last = true;
                break;
            }
            if (taken >= m_maxData)
                break;
            chunk = &ChunkAt(at.chunk);
        }
        if (last)
            frame.control |= kLastBit;
        frame.bytes = taken;
        m_frameCursor = at;
    }
    frame.end = m_frameCursor;
    frame.repairable = m_repairable;
    m_inFlight.push_back(frame);
    ++m_stats.dataFramesOut;
    Transmit(m_inFlight.back());
}

// Sends the frame as it was framed: same number, header and bytes.
void CLinkEngine::Transmit(InFlight& frame)
{
    m_scratch.clear();
    for (uint64_t id = frame.start.chunk; id <= frame.end.chunk && HasChunk(id); ++id) {
        const Chunk& chunk = ChunkAt(id);
        size_t from = id == frame.start.chunk ? frame.start.pos : 0;
        size_t to = id == frame.end.chunk ? frame.end.pos : chunk.length;
        if (!chunk.command && to > from)
            m_scratch.insert(m_scratch.end(), chunk.Bytes() + from, chunk.Bytes() + to);
    }
    // A frame sent again takes the repair check: the line has shown damage.
    if (frame.resends > 0)
        frame.repairable = true;
    const size_t before = m_output.size();
    Emit(LinkFrameKind::Data, frame.seq, frame.type, frame.control, frame.offset, m_scratch.data(), m_scratch.size(),
        frame.repairable);
    frame.lineBytes = m_output.size() - before;
    frame.transmission = ++m_transmissions;
    frame.held = false;
    frame.judged = false;
    Rearm();
}

// In flight, the sender waits until the line has been quiet for the ack timeout.
void CLinkEngine::Rearm()
{
    if (m_state != SendState::Running)
        return;
    m_deadline = m_inFlight.empty() ? -1 : std::max((m_lineFreeAtUs + 999) / 1000, m_now) + m_timing.ackTimeoutMs;
}

void CLinkEngine::SetFrameObserver(FrameObserver observer)
{
    m_observer = std::move(observer);
    if (!m_observer) {
        m_deframer.SetDamageObserver({});
        return;
    }
    m_deframer.SetDamageObserver([this](const CLinkDeframer::Damage& damage) {
        CLinkFrameEvent event;
        event.sent = false;
        event.crcOk = false;
        event.fieldsKnown = damage.headerKnown;
        event.kind = damage.header.kind;
        event.seq = damage.header.seq;
        event.type = damage.header.type;
        event.control = damage.header.control;
        event.offset = damage.header.offset;
        event.length = damage.length;
        event.size = damage.size;
        m_observer(event);
    });
}

// A frame that starts on an idle line opens with a flag too, so that noise
// received before it cannot run into it.
int64_t CLinkEngine::Emit(LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control, uint16_t offset,
    const uint8_t* data, size_t length, bool repairable)
{
    const bool idle = m_output.empty() && m_lineFreeAtUs <= m_now * 1000;
    const size_t before = m_output.size();
    AppendLinkFrame(m_output, kind, seq, type, control, offset, data, length, repairable, idle);
    const size_t size = m_output.size() - before;
    if (m_observer) {
        CLinkFrameEvent event;
        event.sent = true;
        event.kind = kind;
        event.seq = seq;
        event.type = type;
        event.control = control;
        event.offset = offset;
        event.length = std::min(length, kLinkMaxData);
        m_observer(event);
    }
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
            OnAckOverdue();
        break;
    case SendState::Unsynced:
        m_deadline = -1;
        break;
    }
}

// Nothing came back for a while: the acknowledgements or the frames were
// lost. A poll costs a few bytes and its answer says exactly which.
void CLinkEngine::OnAckOverdue()
{
    StartPoll();
}

// A frame that is unlikely to get through at the loss now measured, even with
// the repair check: hardly at all, or no more than one time in two after it
// was sent again.
bool CLinkEngine::TooLarge(const InFlight& frame)
{
    const double chance = m_loss.ArrivalChance(frame.lineBytes, true);
    return chance < 0.2 || (frame.resends >= m_timing.maxResends && chance < 0.5);
}

void CLinkEngine::Release(size_t frames)
{
    for (size_t i = 0; i < frames && !m_inFlight.empty(); ++i) {
        InFlight& frame = m_inFlight.front();
        NoteArrived(frame);
        m_pendingBytes -= std::min(m_pendingBytes, frame.bytes);
        m_confirmed = std::max(m_confirmed, frame.transmission);
        m_ackCursor = frame.end;
        m_inFlight.pop_front();
    }
    while (!m_chunks.empty() && m_frontId < m_ackCursor.chunk) {
        m_chunks.pop_front();
        ++m_frontId;
    }
}

// Forgets the frames from index on, which the receiver does not have: their
// data will be framed again, with the same numbers.
void CLinkEngine::UnframeFrom(size_t index)
{
    if (index >= m_inFlight.size())
        return;
    m_frameCursor = m_inFlight[index].start;
    m_nextSeq = m_inFlight[index].seq;
    m_inFlight.erase(m_inFlight.begin() + static_cast<std::ptrdiff_t>(index), m_inFlight.end());
}

void CLinkEngine::OnAck(const CLinkFrame& ack)
{
    const uint8_t expected = ack.seq;
    const uint16_t token = ack.offset;
    const unsigned holdMap = ack.type | (ack.control << 8);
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

    const bool answer = m_state == SendState::Polling && token == m_token;
    const size_t distance = static_cast<uint8_t>(expected - Base());
    if (distance > m_inFlight.size()) {
        if (answer) {
            // The peer counts differently: renumber everything from our base.
            m_retries = 0;
            UnframeFrom(0);
            StartSync();
        }
        return;
    }

    bool progress = distance > 0;
    Release(distance);
    for (InFlight& frame : m_inFlight) {
        const int after = static_cast<uint8_t>(frame.seq - expected);
        const bool held = after >= 1 && after <= kLinkHoldSpan && (holdMap >> (after - 1)) & 1;
        if (held && !frame.held) {
            progress = true;
            m_confirmed = std::max(m_confirmed, frame.transmission);
            NoteArrived(frame);
        }
        frame.held = held;
    }
    if (progress)
        m_retries = 0;

    if (answer)
        OnPollAnswer();
    else if (m_state == SendState::Running) {
        if (progress)
            Rearm();
        ResendLost();
    }
}

// Bytes arrive in order: a frame neither held nor delivered whose latest
// transmission went out before one that arrived was lost.
void CLinkEngine::ResendLost()
{
    for (InFlight& frame : m_inFlight) {
        if (frame.held || frame.transmission >= m_confirmed)
            continue;
        NoteLost(frame);
        if (TooLarge(frame)) {
            // Too large for this line: ask where the receiver stands, then split.
            m_splitAll = true;
            StartPoll();
            return;
        }
        ++frame.resends;
        ++m_stats.resentFrames;
        Transmit(frame);
    }
}

// The answer to a poll is exact, since nothing was sent after the poll: frames
// in flight and not held are lost.
void CLinkEngine::OnPollAnswer()
{
    m_retries = 0;
    m_state = SendState::Running;
    size_t lastHeld = 0; // one past the last frame held
    for (size_t i = 0; i < m_inFlight.size(); ++i)
        if (m_inFlight[i].held)
            lastHeld = i + 1;
    for (InFlight& frame : m_inFlight)
        if (!frame.held)
            NoteLost(frame);
    // Holes too large for the line can only be cut after a sync, which makes
    // the receiver drop what it holds. That is worth it when sending the
    // holes as they are is expected to cost more line bytes than sending the
    // held frames again and the holes in smaller frames.
    bool tooLarge = m_splitAll;
    m_splitAll = false;
    double asTheyAre = 0, again = 0;
    for (size_t i = 0; i < lastHeld; ++i) {
        InFlight& frame = m_inFlight[i];
        if (frame.held) {
            again += double(frame.lineBytes);
            continue;
        }
        tooLarge = TooLarge(frame) || tooLarge;
        asTheyAre += double(frame.lineBytes) / std::max(m_loss.ArrivalChance(frame.lineBytes, true), 0.01);
        again += 1.5 * double(frame.lineBytes);
    }
    const bool split = tooLarge && asTheyAre > again;
    if (split && lastHeld > 0) {
        // A sync makes the receiver drop what it holds, so all can be split.
        UnframeFrom(0);
        StartSync();
        return;
    }
    // Frames after the last one held can be framed again, smaller; the holes
    // before it are sent again as they were.
    UnframeFrom(lastHeld);
    for (InFlight& frame : m_inFlight)
        if (!frame.held) {
            ++frame.resends;
            ++m_stats.resentFrames;
            Transmit(frame);
        }
    m_deadline = -1;
    Rearm();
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
    m_splitAll = false;
    m_output.clear();
    m_deframer.Clear();
    m_ackDue = m_replyDue = false;
}

const CLinkStats& CLinkEngine::Stats() const
{
    m_stats.repairedIn = m_deframer.RepairedFrames();
    m_stats.damagedIn = m_deframer.DamagedFrames();
    return m_stats;
}

std::string CLinkEngine::PeerVersionProblem() const
{
    const int version = ForeignVersion();
    if (!version)
        return "";
    return "The other end speaks version " + std::to_string(version) + " of the link protocol; this end speaks version "
        + std::to_string(kLinkVersion) + ". Its frames are ignored until both ends speak the same version.";
}

bool CLinkEngine::IsStalled() const
{
    return m_retries > m_timing.fastRetries;
}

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
        if (m_observer)
            m_observer({ false, true, m_frame.kind, m_frame.seq, m_frame.type, m_frame.control, m_frame.offset,
                m_frame.data.size() });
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
            break;
        case LinkFrameKind::Sync:
            m_rxSynced = true;
            m_expected = m_frame.seq;
            std::fill(m_isHeld.begin(), m_isHeld.end(), false);
            m_replyToken = m_frame.offset;
            m_replyDue = true;
            break;
        }
    }
}

void CLinkEngine::Deliver(const CLinkFrame& frame)
{
    ++m_stats.packetsIn;
    if (m_sink) {
        CLinkPacket packet { frame.type, frame.control, frame.offset, frame.data.data(), frame.data.size() };
        m_sink(packet);
    }
}

void CLinkEngine::OnData(const CLinkFrame& frame)
{
    if (!m_rxSynced) {
        // A peer that never synced (or restarted): follow its numbering.
        m_rxSynced = true;
        m_expected = frame.seq;
    }
    m_ackDue = true;
    const uint8_t distance = static_cast<uint8_t>(frame.seq - m_expected);
    if (distance == 0) {
        ++m_expected;
        Deliver(frame);
        // Then whatever was held waiting for it.
        while (m_isHeld[m_expected]) {
            const uint8_t seq = m_expected++;
            m_isHeld[seq] = false;
            Deliver(m_held[seq]);
        }
    } else if (distance <= kLinkHoldSpan) {
        ++m_stats.outOfOrderIn;
        if (m_isHeld[frame.seq]) {
            ++m_stats.duplicatesIn;
        } else {
            m_held[frame.seq] = frame;
            m_isHeld[frame.seq] = true;
        }
    } else if (distance < 128) {
        ++m_stats.outOfOrderIn; // beyond what is held: the sender will resend it
    } else {
        ++m_stats.duplicatesIn;
    }
}

void CLinkEngine::FlushAcks()
{
    if (m_replyDue || m_ackDue) {
        unsigned holdMap = 0;
        for (int i = 0; i < kLinkHoldSpan; ++i)
            if (m_isHeld[static_cast<uint8_t>(m_expected + 1 + i)])
                holdMap |= 1u << i;
        Emit(LinkFrameKind::Ack, m_expected, static_cast<uint8_t>(holdMap), static_cast<uint8_t>(holdMap >> 8),
            m_replyDue ? m_replyToken : 0, nullptr, 0);
        ++m_stats.acksOut;
    }
    m_replyDue = m_ackDue = false;
}
