// The link through its Afx operations, over a pseudo-terminal pair and over an
// in-memory transport, with the test playing the instrument.

#include "LinkPeer.h"
#include "MemoryTransport.h"
#include "PtyPair.h"
#include "QtTestSupport.h"
#include "TempDir.h"

#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <ostream>

#include <random>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs the Afx calls of the shared link against a LinkPeer, which has an engine of its own and
// logs what reaches it. Records queued at the peer travel through the link into the registered
// buffers, and Receiver notes the event announcing each part; sends go the other way into the
// peer's log. LinkOverWire repeats its tests on both wires, while the later tests deal with
// opening, losing and reopening a port and with logging. The link outlives each test, so
// registrations and settings stay until they are undone.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// A window that records the link's notifications.
class Receiver : public QObject
{
public:
    struct Note
    {
        QEvent::Type eventType;
        int message, wParam, lParam;
    };
    std::vector<Note> notes;
    // Runs inside event(), after the note is stored. A test can therefore look at a shared buffer
    // here, before a later record overwrites it.
    std::function<void(const Note&)> onNote;

    bool event(QEvent* e) override
    {
        // Both bounds are exclusive, so this takes User + 1 to User + 0xFF. The cast below relies
        // on events of these types being CPacketEvent.
        if (e->type() > QEvent::User && e->type() < QEvent::User + 0x100) {
            auto* packet = static_cast<CPacketEvent*>(e);
            notes.push_back({ e->type(), packet->Message(), packet->WParam(), packet->LParam() });
            // The callback gets a reference into notes, so it must not cause another note while
            // still using it: growing the vector may move its elements.
            if (onNote)
                onNote(notes.back());
            return true;
        }
        return QObject::event(e);
    }
};

enum class Wire { Pty, Memory };

// GoogleTest finds this by argument lookup and uses it to show the parameter in its messages, so
// it has to stay in the namespace of Wire.
void PrintTo(Wire wire, std::ostream* os)
{
    *os << (wire == Wire::Pty ? "pty" : "memory");
}

class LinkOverWire : public ::testing::TestWithParam<Wire>
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        Open(CLinkTiming {});
    }
    void TearDown() override
    {
        AfxEndCommunications();
        // Tests register buffers that are their own locals, so no registration may survive into
        // the next test. Going through all types from 0 to 255 spares each test from undoing its
        // own.
        for (int type = 0; type < 256; ++type)
            AfxUnregisterPacket(type);
        AfxGetLink().SetTiming(CLinkTiming {});
    }

    // SetUp opens the link with the default timing. A test may call this again with another one,
    // which closes the first connection and replaces the peer, so whatever was set on the old peer
    // is lost.
    void Open(const CLinkTiming& timing)
    {
        AfxEndCommunications();
        AfxGetLink().SetTiming(timing);
        peer = std::make_unique<LinkPeer>(timing);
        if (GetParam() == Wire::Pty) {
            ASSERT_TRUE(pty.IsOpen());
            ASSERT_EQ(AfxBeginCommunications(pty.SlavePath().c_str(), 115200), 1);
            peer->AttachPty(pty.Master());
        } else {
            auto transport = std::make_unique<CMemoryTransport>();
            // Taken before the move below, after which transport would be null. The link then owns
            // the object and the peer keeps a plain pointer to it.
            peer->AttachMemory(transport.get());
            ASSERT_EQ(AfxGetLink().Begin(std::move(transport)), 1);
        }
    }

    // Declared before peer and so destroyed after it, since the peer works on the master side of
    // this pair.
    PtyPair pty;
    std::unique_ptr<LinkPeer> peer;
    Receiver window;
};

} // namespace

TEST_P(LinkOverWire, PacketsReachTheirBuffersWithTheirControlBytes)
{
    // The filler 0xEE shows later that bytes beyond the end of a record were left alone.
    std::vector<uint8_t> status(88, 0xEE), pidSamples(10038, 0xEE), ecdSamples(10038, 0xEE), identify(18, 0xEE);
    ASSERT_EQ(AfxRegisterPacket(QUEL_MSG_STATUS, QUEL_TYPE_STATUS, &window, status.data(), nullptr, 88), 1);
    // Buffer 1 takes the ECD channel (bit 0x20), buffer 2 the PID channel.
    ASSERT_EQ(AfxRegisterPacket(
                  QUEL_MSG_LIVE_SAMPLES, QUEL_TYPE_LIVE_SAMPLES, &window, ecdSamples.data(), pidSamples.data(), 10038),
        1);
    ASSERT_EQ(AfxRegisterPacket(QUEL_MSG_IDENTIFY, QUEL_TYPE_IDENTIFY_REPLY, &window, identify.data(), nullptr, 18), 1);
    // A type registered without buffers and with size 0 is still announced, with length 0.
    ASSERT_EQ(AfxRegisterPacket(QUEL_MSG_LOG_END, QUEL_TYPE_LOG_END, &window, nullptr, nullptr, 0), 1);

    const std::vector<uint8_t> pidStatus = Pattern(88, 1), ecdStatus = Pattern(88, 2);
    const std::vector<uint8_t> ecdRecord = Pattern(1300, 3), pidRecord = Pattern(600, 4), reply = Pattern(40, 5);
    auto& e = peer->engine;
    // The limit is set on the peer, the sending side here: 1300 bytes go out as 512 + 512 + 276,
    // and 600 as 512 + 88.
    CLinkTiming timing = e.Timing(); // records cut into packets of 512 bytes
    timing.maxData = 512;
    e.SetTiming(timing);
    e.QueueDataCopy(QUEL_TYPE_STATUS, 0x00, 0, pidStatus.data(), 88, peer->Now());
    e.QueueDataCopy(QUEL_TYPE_LIVE_SAMPLES, 0x20, 0, ecdRecord.data(), ecdRecord.size(), peer->Now());
    // This record must give no note, and must not hold up the ones queued after it.
    e.QueueDataCopy(QUEL_TYPE_LOG_VOC, 0x00, 0, pidStatus.data(), 70, peer->Now()); // not registered
    e.QueueDataCopy(QUEL_TYPE_LIVE_SAMPLES, 0x00, 0, pidRecord.data(), pidRecord.size(), peer->Now());
    e.QueueDataCopy(QUEL_TYPE_IDENTIFY_REPLY, 0x00, 0, reply.data(), reply.size(), peer->Now()); // too long
    e.QueueDataCopy(QUEL_TYPE_LOG_END, 0x00, 0, nullptr, 0, peer->Now());
    peer->Flush();

    // The PID status is checked when its notification arrives, before the ECD one
    // overwrites the shared buffer.
    bool pidStatusSeen = false;
    window.onNote = [&](const Receiver::Note& note) {
        if (note.message == QUEL_MSG_STATUS && !(note.wParam & 0x20))
            pidStatusSeen = std::equal(pidStatus.begin(), pidStatus.end(), status.begin());
    };
    // Eight notes: one for the status, three and two for the live samples, one for the identify
    // reply and one for the log end.
    ASSERT_TRUE(WaitFor([&] { return window.notes.size() >= 8; }, 5000)) << window.notes.size();
    e.QueueDataCopy(QUEL_TYPE_STATUS, 0x20, 0, ecdStatus.data(), 88, peer->Now());
    peer->Flush();
    ASSERT_TRUE(WaitFor([&] { return window.notes.size() >= 9; }, 5000));
    // Runs on a little so that a surplus notification would show in the count below.
    RunFor(50);

    struct Expected
    {
        int message, wParam, lParam;
    };
    // wParam is the control byte, with 0x80 set on the last packet of a record, so 0x20 becomes
    // 0xA0. lParam is the end of the data received so far, not the size of the packet: 512, 1024,
    // 1300.
    const std::vector<Expected> expected = {
        { QUEL_MSG_STATUS, 0x80, 88 },
        { QUEL_MSG_LIVE_SAMPLES, 0x20, 512 },
        { QUEL_MSG_LIVE_SAMPLES, 0x20, 1024 },
        { QUEL_MSG_LIVE_SAMPLES, 0xA0, 1300 },
        { QUEL_MSG_LIVE_SAMPLES, 0x00, 512 },
        { QUEL_MSG_LIVE_SAMPLES, 0x80, 600 },
        { QUEL_MSG_IDENTIFY, 0x80, 18 },
        { QUEL_MSG_LOG_END, 0x80, 0 },
        { QUEL_MSG_STATUS, 0xA0, 88 },
    };
    ASSERT_EQ(window.notes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(window.notes[i].message, expected[i].message) << i;
        EXPECT_EQ(window.notes[i].eventType, QEvent::User + (expected[i].message - 0x400)) << i;
        EXPECT_EQ(window.notes[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(window.notes[i].lParam, expected[i].lParam) << i;
    }
    EXPECT_TRUE(pidStatusSeen);
    EXPECT_EQ(status, ecdStatus);
    EXPECT_TRUE(std::equal(ecdRecord.begin(), ecdRecord.end(), ecdSamples.begin()));
    EXPECT_TRUE(std::equal(pidRecord.begin(), pidRecord.end(), pidSamples.begin()));
    // The first byte after the 600 of the PID record, and below it the first after the 1300 of the
    // ECD record.
    EXPECT_EQ(pidSamples[600], 0xEE);
    EXPECT_EQ(ecdSamples[1300], 0xEE);
    EXPECT_TRUE(std::equal(identify.begin(), identify.end(), reply.begin())); // cut at 18 bytes
}

TEST_P(LinkOverWire, SendStatusFallsToZeroAfterALargeQueue)
{
    // 13,826 bytes in the records of an assay transfer; the data stays here.
    const std::vector<uint8_t> libraries = Pattern(6 * 2250, 6), small = Pattern(20 + 102 + 204, 7);
    // Layout of small: the header in bytes 0 to 19, three method records of 34 bytes from 20, and
    // six more of 34 from 122.
    AfxSendData(QUEL_TYPE_ASSAY_HEADER, 0, small.data(), 0, 20);
    for (int c = 0; c < 3; ++c) {
        AfxSendData(QUEL_TYPE_METHOD, 0, small.data() + 20 + c * 34, c * 34, 34);
        for (int d = 0; d < 2; ++d) {
            // Places are sent in the order 0, 3, 1, 4, 2, 5, so the peer has to put records where
            // their offsets say. Place 5 starts at 122 + 170 = 292 in small and at 11250 in
            // libraries.
            int place = d * 3 + c;
            AfxSendData(QUEL_TYPE_INT_METHOD, 0, small.data() + 122 + place * 34, place * 34, 34);
            for (int j = 0; j < 25; ++j)
                AfxSendData(QUEL_TYPE_LIBRARY, 0, libraries.data() + place * 2250 + j * 90, place * 2250 + j * 90, 90);
        }
    }
    // 20 + 3 * 34 + 6 * 34 + 150 * 90 = 13826: all of it is still counted just after queueing.
    EXPECT_EQ(AfxGetSendStatus(), 13826);
    int last = AfxGetSendStatus();
    bool neverRose = true;
    ASSERT_TRUE(WaitFor(
        [&] {
            int now = AfxGetSendStatus();
            // Compared at each poll with the value of the poll before, starting from the full
            // count.
            neverRose = neverRose && now <= last;
            last = now;
            return now == 0;
        },
        20000));
    EXPECT_TRUE(neverRose);
    const auto& tables = peer->log.tables;
    // Must hold before the lookups below, because at() throws for a type that never arrived.
    ASSERT_EQ(tables.count(QUEL_TYPE_LIBRARY), 1u);
    EXPECT_TRUE(std::equal(libraries.begin(), libraries.end(), tables.at(QUEL_TYPE_LIBRARY).begin()));
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 20, tables.at(QUEL_TYPE_ASSAY_HEADER).begin()));
    EXPECT_TRUE(std::equal(small.begin() + 122, small.end(), tables.at(QUEL_TYPE_INT_METHOD).begin()));
}

TEST_P(LinkOverWire, AbortDropsTheTransferAndLaterSendsWork)
{
    peer->deaf = true;
    const std::vector<uint8_t> setup = Pattern(5000, 8);
    ASSERT_EQ(AfxSendData(QUEL_TYPE_SETUP, 0, setup.data(), 0, 5000), 1);
    RunFor(400);
    // The peer does not respond while deaf, so after 400 ms all 5000 bytes still count: being
    // written to the line is not enough to take them off.
    EXPECT_EQ(AfxGetSendStatus(), 5000);

    AfxAbortCommunications();
    EXPECT_EQ(AfxGetSendStatus(), 0);
    peer->deaf = false;
    ASSERT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return !peer->log.packets.empty() && AfxGetSendStatus() == 0; }, 5000));
    // Gives leftovers of the aborted transfer time to turn up. The count of exactly one packet
    // then shows that none of the setup data reached the peer.
    RunFor(100);
    ASSERT_EQ(peer->log.packets.size(), 1u);
    EXPECT_EQ(peer->log.packets[0].type, QUEL_CMD_IDENTIFY);
    EXPECT_EQ(peer->log.packets[0].control, QUEL_CONTROL_PID);
}

TEST_P(LinkOverWire, UnregisterStopsDeliveryAndActivityIsReported)
{
    std::vector<uint8_t> status(88);
    AfxRegisterPacket(QUEL_MSG_STATUS, QUEL_TYPE_STATUS, &window, status.data(), nullptr, 88);
    // Reading the activity also clears it, so this call discards whatever was recorded earlier.
    AfxGetPacketActivity();
    const std::vector<uint8_t> record = Pattern(88, 9);
    auto sendStatus = [&] {
        peer->engine.QueueDataCopy(QUEL_TYPE_STATUS, 0, 0, record.data(), 88, peer->Now());
        peer->Flush();
        // An empty queue at the peer means the link has acknowledged the record. The window may
        // get its event later, so callers wait for that separately.
        return WaitFor([&] { return peer->engine.PendingBytes() == 0; }, 5000);
    };
    ASSERT_TRUE(sendStatus());
    ASSERT_TRUE(WaitFor([&] { return window.notes.size() == 1; }, 2000));
    EXPECT_NE(AfxGetPacketActivity(), 0);
    EXPECT_EQ(AfxGetPacketActivity(), 0);

    EXPECT_EQ(AfxUnregisterPacket(QUEL_TYPE_STATUS), 1);
    // Cleared so that a write into the buffer after unregistering would be visible.
    std::fill(status.begin(), status.end(), 0);
    ASSERT_TRUE(sendStatus());
    RunFor(100);
    EXPECT_EQ(window.notes.size(), 1u);
    EXPECT_EQ(status, std::vector<uint8_t>(88, 0));
    // Activity follows arrival at the link, whether or not the type is registered.
    EXPECT_NE(AfxGetPacketActivity(), 0); // the packet did arrive
}

TEST_P(LinkOverWire, NoisyLineLosesAndDuplicatesNothing)
{
    // Bit error rate 1e-4 and 1% of the bytes dropped, both directions.
    CLinkTiming timing;
    // Short timeouts make the many repeats on this line quick. Both ends get them through Open,
    // which must come before the noise is set because it creates a new peer.
    timing.ackTimeoutMs = 30;
    timing.gapTimeoutMs = 15;
    Open(timing);
    for (LineNoise* noise : { &peer->noiseToLink, &peer->noiseToPeer }) {
        noise->bitErrorRate = 1e-4;
        noise->dropRate = 0.01;
    }
    // Fixed seeds, a different one for each direction.
    peer->noiseToPeer.rng.seed(21);
    peer->noiseToLink.rng.seed(22);

    std::vector<uint8_t> samples(10038);
    AfxRegisterPacket(QUEL_MSG_LOG_SAMPLES, QUEL_TYPE_LOG_SAMPLES, &window, samples.data(), nullptr, 10038);
    const std::vector<uint8_t> sentSamples = Pattern(10038, 10);
    peer->engine.QueueDataCopy(QUEL_TYPE_LOG_SAMPLES, 0, 0, sentSamples.data(), sentSamples.size(), peer->Now());
    peer->Flush();

    const std::vector<uint8_t> table = Pattern(13826, 11);
    // 13826 is 153 * 90 + 56, so the last of the 154 sends is shorter.
    for (int offset = 0; offset < 13826; offset += 90)
        AfxSendData(QUEL_TYPE_LIBRARY, 0, table.data() + offset, offset, std::min(90, 13826 - offset));
    // The key number travels in the offset field of the packet, which is where it is read back
    // below.
    for (int key = 1; key <= 8; ++key)
        AfxSendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, key);

    ASSERT_TRUE(WaitFor([&] { return AfxGetSendStatus() == 0 && peer->engine.PendingBytes() == 0; }, 60000))
        << "link pending " << AfxGetSendStatus() << ", peer pending " << peer->engine.PendingBytes();
    RunFor(50);
    // Makes sure the noise really struck. At least 23,864 bytes of data cross the line, and 1% of
    // that is about 239.
    EXPECT_GT(peer->noiseToPeer.droppedBytes + peer->noiseToLink.droppedBytes, 100u);

    // The whole stream is compared, length included, so a gap or a repeated piece would fail.
    EXPECT_EQ(peer->log.Stream(QUEL_TYPE_LIBRARY), table);
    std::vector<uint16_t> keys;
    for (const auto& p : peer->log.packets)
        if (p.type == QUEL_CMD_KEY)
            keys.push_back(p.offset);
    EXPECT_EQ(keys, (std::vector<uint16_t> { 1, 2, 3, 4, 5, 6, 7, 8 }));

    EXPECT_EQ(samples, sentSamples);
    ASSERT_FALSE(window.notes.empty());
    EXPECT_EQ(window.notes.back().lParam, 10038);
    EXPECT_TRUE(window.notes.back().wParam & QUEL_CONTROL_LAST);
    // Starts at 0, so the first note must already bring data.
    int last = 0;
    for (const auto& note : window.notes) {
        EXPECT_GT(note.lParam, last); // each packet adds to the record, once
        last = note.lParam;
    }
}

// Records of one type queued back to back (several in one read): each
// notification finds its own record in the shared buffer, in order.
TEST_P(LinkOverWire, BackToBackRecordsOfOneBufferAreHandedOverInOrder)
{
    std::vector<uint8_t> analysis(1420), samples(10038);
    ASSERT_EQ(
        AfxRegisterPacket(QUEL_MSG_LOG_ANALYSIS, QUEL_TYPE_LOG_ANALYSIS, &window, analysis.data(), nullptr, 1420), 1);
    ASSERT_EQ(
        AfxRegisterPacket(QUEL_MSG_LOG_SAMPLES, QUEL_TYPE_LOG_SAMPLES, &window, samples.data(), nullptr, 10038), 1);
    auto& e = peer->engine;
    CLinkTiming timing = e.Timing();
    timing.maxData = 512;
    e.SetTiming(timing);
    std::vector<std::vector<uint8_t>> sent;
    // Even entries of sent are analyses of 1420 bytes, odd ones are samples growing from 400 to
    // 3900 bytes. The changing length would expose a size taken from a neighbouring record.
    for (uint32_t i = 0; i < 6; ++i) {
        sent.push_back(Pattern(1420, 100 + i));
        sent.push_back(Pattern(400 + 700 * i, 200 + i));
        e.QueueDataCopy(QUEL_TYPE_LOG_ANALYSIS, 0x00, 0, sent[2 * i].data(), 1420, peer->Now());
        e.QueueDataCopy(QUEL_TYPE_LOG_SAMPLES, 0x00, 0, sent[2 * i + 1].data(), sent[2 * i + 1].size(), peer->Now());
    }
    peer->Flush();
    std::vector<std::vector<uint8_t>> seen;
    window.onNote = [&](const Receiver::Note& note) {
        // Earlier packets of a record leave it incomplete in the buffer, so the copy waits for the
        // one marked last.
        if (!(note.wParam & QUEL_CONTROL_LAST))
            return;
        const std::vector<uint8_t>& buffer = note.message == QUEL_MSG_LOG_ANALYSIS ? analysis : samples;
        // Copied at once, since the next record of this type goes into the same buffer.
        seen.emplace_back(buffer.begin(), buffer.begin() + note.lParam);
    };
    ASSERT_TRUE(WaitFor([&] { return seen.size() >= sent.size(); }, 10000)) << seen.size();
    // No delivery may be left waiting once the last record has been handed over.
    EXPECT_EQ(AfxGetLink().PendingDeliveries(), 0u);
    ASSERT_EQ(seen.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(seen[i], sent[i]) << "record " << i;
}

// The lambda supplies the ending of each test name, such as /Pty, in place of a number.
INSTANTIATE_TEST_SUITE_P(Wires, LinkOverWire, ::testing::Values(Wire::Pty, Wire::Memory),
    [](const auto& info) { return info.param == Wire::Pty ? "Pty" : "Memory"; });

TEST(LinkPorts, BadNamesAndSendsWhileClosedFail)
{
    EnsureQtApp();
    AfxEndCommunications();
    // This name maps to no path at all, while the next one is a usable path that cannot be opened.
    EXPECT_EQ(AfxBeginCommunications("COM0", 9600), 0);
    EXPECT_EQ(AfxBeginCommunications("/nonexistent/port", 9600), 0);
    EXPECT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 0);
    uint8_t byte = 0;
    EXPECT_EQ(AfxSendData(QUEL_TYPE_SETUP, 0, &byte, 0, 1), 0);
    // A refused send leaves nothing in the count.
    EXPECT_EQ(AfxGetSendStatus(), 0);
    EXPECT_EQ(AfxInitializeModem(), 0);
    CString status;
    AfxGetModemStatus(status);
    EXPECT_EQ(status, "Communications port is not open.");

    // Closing and reopening keeps registrations.
    PtyPair pty;
    ASSERT_EQ(AfxBeginCommunications(pty.SlavePath().c_str(), 9600), 1);
    Receiver window;
    uint8_t buffer[88];
    AfxRegisterPacket(QUEL_MSG_STATUS, QUEL_TYPE_STATUS, &window, buffer, nullptr, 88);
    AfxEndCommunications();
    // Opened again without a new registration. The note awaited below can come only from the one
    // made before the close.
    ASSERT_EQ(AfxBeginCommunications(pty.SlavePath().c_str(), 9600), 1);
    LinkPeer peer;
    peer.AttachPty(pty.Master());
    peer.engine.QueueDataCopy(QUEL_TYPE_STATUS, 0, 0, buffer, 88, peer.Now());
    peer.Flush();
    EXPECT_TRUE(WaitFor([&] { return window.notes.size() == 1; }, 5000));
    AfxEndCommunications();
    // The window and the buffer are locals here, and this test has no fixture to unregister them.
    AfxUnregisterPacket(QUEL_TYPE_STATUS);
}

namespace {

// CPU time used by the whole process so far, in seconds.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(LinkPorts, DeviceThatGoesAwayIsReportedLeftAloneAndReopenedWhenItReturns)
{
    EnsureQtApp();
    TempDir dir;
    // A symlink gives the port a fixed path that can later lead to a second pseudo-terminal, as
    // when a device is plugged in again.
    const std::string port = dir.File("peregrix-link");
    auto first = std::make_unique<PtyPair>();
    ASSERT_EQ(symlink(first->SlavePath().c_str(), port.c_str()), 0);
    CLink& link = AfxGetLink();
    link.SetReopenDelays(200, 2000);
    ASSERT_EQ(AfxBeginCommunications(port.c_str(), 9600), 1);
    int lost = 0, reopened = 0;
    // Declared after the counters and so destroyed before them. That ends the connections, which
    // would otherwise outlive the test along with the link and write to dead variables.
    QObject context;
    QObject::connect(&link, &CLink::Lost, &context, [&] { ++lost; });
    QObject::connect(&link, &CLink::Reopened, &context, [&] { ++reopened; });

    // The far end goes: noticed, said, and the port closed.
    first->CloseFarEnd();
    ASSERT_TRUE(WaitFor([&] { return lost == 1; }, 3000));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(link.IsLost());
    EXPECT_EQ(link.LastError(), "the device hung up");
    EXPECT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 0);

    // No busy loop on the dead descriptor while the device is away.
    unlink(port.c_str());
    const double before = ProcessCpuSeconds();
    RunFor(5000);
    const double used = ProcessCpuSeconds() - before;
    // A loop spinning on the descriptor would use close to 5 s. The figure covers the whole
    // process, so work in other threads counts as well.
    EXPECT_LT(used, 0.5) << "CPU seconds in 5 s with the device away";
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(reopened, 0);

    // The device comes back on the same path: the link reopens it and works.
    PtyPair second;
    ASSERT_EQ(symlink(second.SlavePath().c_str(), port.c_str()), 0);
    // The wait is well above the larger reopen delay of 2000 ms set earlier.
    ASSERT_TRUE(WaitFor([&] { return reopened == 1; }, 5000));
    EXPECT_TRUE(link.IsOpen());
    EXPECT_FALSE(link.IsLost());
    {
        // Lives in a block of its own, so it is gone before the far end it is attached to is
        // closed.
        LinkPeer peer;
        peer.AttachPty(second.Master());
        ASSERT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 1);
        ASSERT_TRUE(WaitFor([&] { return !peer.log.packets.empty(); }, 5000));
        EXPECT_EQ(peer.log.packets[0].type, QUEL_CMD_IDENTIFY);
    }

    // Ending the link stops the attempts: a device that goes away then is not looked for.
    AfxEndCommunications();
    second.CloseFarEnd();
    RunFor(500);
    // Still 1 from the first loss: a link that was ended on purpose does not report another.
    EXPECT_EQ(lost, 1);
    // Puts back the delays for later tests, as the link is shared.
    link.SetReopenDelays(500, 8000);
}

TEST(LinkPorts, PortChosenAfterALossEndsTheReopenAttempts)
{
    EnsureQtApp();
    CLink& link = AfxGetLink();
    // With 100 ms between attempts, several would fit into the 400 ms waited below if they had not
    // been stopped.
    link.SetReopenDelays(100, 100);
    PtyPair first, second;
    ASSERT_EQ(AfxBeginCommunications(first.SlavePath().c_str(), 9600), 1);
    int lost = 0, reopened = 0;
    QObject context;
    QObject::connect(&link, &CLink::Lost, &context, [&] { ++lost; });
    QObject::connect(&link, &CLink::Reopened, &context, [&] { ++reopened; });
    first.CloseFarEnd();
    ASSERT_TRUE(WaitFor([&] { return lost == 1; }, 3000));

    // As Com Setup does: close, then open the port chosen.
    AfxEndCommunications();
    ASSERT_EQ(AfxBeginCommunications(second.SlavePath().c_str(), 9600), 1);
    EXPECT_FALSE(link.IsLost());
    EXPECT_EQ(link.PortPath(), second.SlavePath());
    RunFor(400);
    // Opening a port by choice is not a reopening, so the signal must stay silent for that as
    // well.
    EXPECT_EQ(reopened, 0);
    EXPECT_TRUE(link.IsOpen());
    AfxEndCommunications();
    link.SetReopenDelays(500, 8000);
}

namespace {

// At file level because a Qt message handler is a plain function and cannot carry state of its
// own.
QStringList g_logged;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    g_logged << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

} // namespace

TEST(LinkLog, QuietUntilItsCategoryIsSwitchedOn)
{
    EnsureQtApp();
    // Rules from this environment variable take precedence over setFilterRules, so the test could
    // not switch the category itself.
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES decides for this run";
    g_logged.clear();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    // A path of its own: a port is locked by its path while it is opened, and
    // other tests open /nonexistent/port at the same time.
    const char* path = "/nonexistent/logged-port";
    AfxBeginCommunications(path, 9600);
    // A plain EXPECT, so that a failure here still lets the handler and the rules be restored
    // further down.
    EXPECT_TRUE(g_logged.isEmpty()) << g_logged.join(QLatin1Char('\n')).toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("orvane.link.info=true"));
    AfxBeginCommunications(path, 9600);
    // Rules and handler are put back before the ASSERT below, which would leave the test on
    // failure.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    // Exactly one line for the failed opening, and a guard for the index used next.
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_TRUE(g_logged[0].startsWith(QStringLiteral("orvane.link: cannot open"))) << g_logged[0].toStdString();
    EXPECT_TRUE(g_logged[0].contains(QStringLiteral("No such file or directory"))) << g_logged[0].toStdString();
}
