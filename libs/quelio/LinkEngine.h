#pragma once
// CLinkEngine: the instrument link protocol of one end of the line, without any
// I/O. It is fed with received bytes and the clock, and hands out the bytes to
// send and the packets received. Both ends run the same engine.
//
// Sending: queued data and commands become numbered data frames, at most
// `window` of them (and about `windowBytes` line bytes not held by the
// receiver) unacknowledged at a time. The receiver acknowledges with the
// number of the next frame it expects and a map of the frames after it that it
// holds. A frame that the map shows missing while a later one arrived is sent
// again at once; when the line stays quiet, the sender polls, and the
// receiver's answer says exactly what it has. Frames not yet held are then
// framed again. The frame size follows the loss the sender measures on its
// line. Packets are delivered once and in order.
//
// Queued data is not copied: the engine reads the caller's bytes whenever it
// (re)sends them, until the peer has acknowledged them.

#include "quelio/LinkDeframer.h"
#include "quelio/LinkFrame.h"
#include "quelio/LinkLossEstimator.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// A data packet as delivered to the receiving side.
struct CLinkPacket
{
    uint8_t type = 0;
    uint8_t control = 0;
    uint16_t offset = 0; // byte offset of the data in its record or table; a command's value
    const uint8_t* data = nullptr;
    size_t length = 0; // bytes at data
};

// One frame sent or received, as a trace of the line sees it.
struct CLinkFrameEvent
{
    bool sent = false; // false: received
    bool crcOk = true; // false: a received frame dropped for its CRC
    LinkFrameKind kind = LinkFrameKind::Data;
    uint8_t seq = 0;
    uint8_t type = 0; // ack: bits 0-7 of the held-frames map
    uint8_t control = 0; // ack: bits 8-15 of the held-frames map
    uint16_t offset = 0; // data: byte offset or command value; others: token
    size_t length = 0; // data bytes
    // false: a damaged content received without a DATA header whose check
    // vouches for it; kind and the fields above are then unknown.
    bool fieldsKnown = true;
    size_t size = 0; // a damaged content: its bytes received, escapes undone
};

struct CLinkTiming
{
    int ackTimeoutMs = 300; // wait for an acknowledgement after a frame has left the line
    int fastRetries = 10; // polls or syncs at ackTimeoutMs before slowing down
    int probeIntervalMs = 2000; // then one poll or sync per interval until the peer answers
    int gapTimeoutMs = 100; // line silence after which a partial frame is given up
    int byteTimeUs = 0; // time of one byte on the line (10 bits / baud), 0 for an unpaced line
    size_t maxData = 1024; // largest data field sent
    size_t minData = 16; // smallest data field the sender shrinks to on a noisy line
    int window = 16; // unacknowledged data frames at most (1 to kLinkHoldSpan)
    size_t windowBytes = 2560; // no new frame while this many line bytes are unacknowledged and not held
    int maxResends = 1; // resends of a frame larger than the line allows before it is split
};

struct CLinkStats
{
    uint64_t bytesOut = 0; // everything put on the line
    uint64_t bytesIn = 0; // everything received from the line
    uint64_t dataFramesOut = 0;
    uint64_t acksOut = 0;
    uint64_t pollsOut = 0;
    uint64_t syncsOut = 0;
    uint64_t framesIn = 0; // valid frames received
    uint64_t packetsIn = 0; // data packets delivered
    uint64_t resentFrames = 0; // data frames sent again as they were
    uint64_t duplicatesIn = 0; // data frames received again and not delivered
    uint64_t outOfOrderIn = 0; // data frames received after a gap (held or dropped)
    uint64_t repairedIn = 0; // frames received with one damaged byte, mended
    uint64_t damagedIn = 0; // frames received damaged beyond repair
};

class CLinkEngine
{
public:
    using PacketSink = std::function<void(const CLinkPacket&)>;

    explicit CLinkEngine(const CLinkTiming& timing = {});

    // Called for every data packet delivered, in order, during Receive or Tick.
    void SetPacketSink(PacketSink sink) { m_sink = std::move(sink); }
    // Called for every frame put out, every frame received and every content
    // received that the deframer dropped as damaged; for a trace of the line.
    // Empty: none.
    using FrameObserver = std::function<void(const CLinkFrameEvent&)>;
    void SetFrameObserver(FrameObserver observer);
    const CLinkTiming& Timing() const { return m_timing; }
    void SetTiming(const CLinkTiming& timing);

    // Queues length bytes for the peer's table or record of that type at offset.
    // The bytes must stay unchanged until PendingBytes has fallen to 0 or the
    // engine is aborted. The last frame of a run of contiguous data of one type
    // and control byte carries control bit 0x80, the others have it clear.
    // 0 when offset + length exceeds 65536.
    int QueueData(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, int64_t nowMs);
    // As QueueData, keeping its own copy of the bytes.
    int QueueDataCopy(
        uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, int64_t nowMs);
    // Queues a command packet: no data, the value in the offset field, the
    // control byte as given.
    int QueueCommand(uint8_t type, uint8_t control, uint16_t value, int64_t nowMs);

    // Bytes received from the line.
    void Receive(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Lets timeouts run.
    void Tick(int64_t nowMs);
    // When Tick next has something to do; -1 for never.
    int64_t NextDeadline() const;

    // Bytes to put on the line, in order; the engine forgets them.
    std::vector<uint8_t> TakeOutput();
    bool HasOutput() const { return !m_output.empty(); }

    // Drops everything queued or unacknowledged and any partial frame received.
    // Later sends start with a sync, so the peer's numbering follows.
    void Abort(int64_t nowMs);

    // Data bytes queued and not yet acknowledged (a command counts 2).
    size_t PendingBytes() const { return m_pendingBytes; }
    // True if a valid frame arrived since the previous call.
    bool TakeActivity();
    // The sender has used up its fast retries without an answer.
    bool IsStalled() const;
    size_t CurrentMaxData() const { return m_maxData; }
    // The line's damaged bytes per byte, as the sender estimates them.
    double EstimatedByteErrorRate() { return m_loss.ByteErrorRate(); }
    const CLinkStats& Stats() const;
    // The peer sent frames of another version of the protocol (1: the older
    // framing), which are not taken; 0 while it did not.
    int ForeignVersion() const { return m_deframer.ForeignVersion(); }
    // What to tell the user about it; empty while nothing is wrong.
    std::string PeerVersionProblem() const;

private:
    enum class SendState { Unsynced, Syncing, Running, Polling };

    struct Chunk
    {
        uint8_t type = 0;
        uint8_t control = 0;
        bool command = false;
        uint16_t offset = 0; // data offset, or the command's value
        const uint8_t* data = nullptr;
        size_t length = 0;
        std::vector<uint8_t> owned; // the bytes, for QueueDataCopy
        const uint8_t* Bytes() const { return owned.empty() ? data : owned.data(); }
    };

    // A position in the queue: chunk number and byte within it. A cursor past
    // the last byte of a chunk is kept as the start of the next chunk.
    struct Cursor
    {
        uint64_t chunk = 0;
        size_t pos = 0;
    };

    struct InFlight
    {
        uint8_t seq = 0;
        uint8_t type = 0;
        uint8_t control = 0;
        uint16_t offset = 0;
        Cursor start; // the data: queue bytes from start to end
        Cursor end;
        size_t bytes = 0; // as counted by PendingBytes
        size_t lineBytes = 0; // the frame's length on the line
        uint64_t transmission = 0; // number of its latest transmission
        int resends = 0;
        bool held = false; // the receiver holds it (after a missing frame)
        bool repairable = false; // carries the repair check
        bool judged = false; // its latest transmission is known to have arrived or been lost
    };

    int Queue(Chunk&& chunk, size_t pendingBytes, int64_t nowMs);
    bool HasChunk(uint64_t id) const { return id >= m_frontId && id < m_frontId + m_chunks.size(); }
    const Chunk& ChunkAt(uint64_t id) const { return m_chunks[static_cast<size_t>(id - m_frontId)]; }
    static bool Continues(const Chunk& previous, const Chunk& next);
    uint8_t Base() const { return m_inFlight.empty() ? m_nextSeq : m_inFlight.front().seq; }

    void Pump();
    void EmitNextFrame();
    void Transmit(InFlight& frame);
    void Rearm();
    int64_t Emit(LinkFrameKind kind, uint8_t seq, uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data,
        size_t length, bool repairable = false);
    void StartSync();
    void StartPoll();
    void UpdateDataSize();
    void NoteLost(InFlight& frame);
    void NoteArrived(InFlight& frame);
    void Release(size_t frames);
    void UnframeFrom(size_t index);
    void OnAck(const CLinkFrame& frame);
    void ResendLost();
    void OnAckOverdue();
    bool TooLarge(const InFlight& frame);
    void OnPollAnswer();
    void OnTimeout();
    int RetryInterval() const;
    uint16_t NewToken();

    void ProcessFrames();
    void OnData(const CLinkFrame& frame);
    void Deliver(const CLinkFrame& frame);
    void FlushAcks();

    CLinkTiming m_timing;
    PacketSink m_sink;
    FrameObserver m_observer;
    int64_t m_now = 0;
    int64_t m_lineFreeAtUs = 0;
    std::vector<uint8_t> m_output;
    mutable CLinkStats m_stats;
    bool m_activity = false;

    // Sender.
    SendState m_state = SendState::Unsynced;
    std::deque<Chunk> m_chunks;
    uint64_t m_frontId = 0; // number of m_chunks.front()
    Cursor m_ackCursor; // everything before is acknowledged
    Cursor m_frameCursor; // everything before is framed
    std::deque<InFlight> m_inFlight;
    uint8_t m_nextSeq = 0;
    uint16_t m_token = 0;
    int m_retries = 0; // consecutive polls or syncs without an answer
    uint64_t m_transmissions = 0; // data frame transmissions so far
    uint64_t m_confirmed = 0; // latest transmission known to have arrived
    bool m_splitAll = false; // the poll under way is to renumber and split everything in flight
    size_t m_maxData;
    bool m_repairable = false; // new frames carry the repair check
    CLinkLossEstimator m_loss;
    size_t m_pendingBytes = 0;
    int64_t m_deadline = -1;
    std::vector<uint8_t> m_scratch;

    // Receiver.
    CLinkDeframer m_deframer;
    CLinkFrame m_frame;
    bool m_rxSynced = false;
    uint8_t m_expected = 0;
    std::vector<CLinkFrame> m_held; // by sequence number: frames after a missing one
    std::vector<bool> m_isHeld;
    bool m_ackDue = false;
    uint16_t m_replyToken = 0;
    bool m_replyDue = false;
    int64_t m_lastRxMs = 0;
};
