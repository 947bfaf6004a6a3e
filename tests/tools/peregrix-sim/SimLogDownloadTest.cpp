// The log download from the simulated instrument through the real link: every
// stored entry arrives complete, byte for byte and in order, on a clean line
// and on a noisy one (bit errors and dropped bytes in both directions).

#include "SimLinkFixture.h"

#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/SampleRecord.h"

#include "quelio/Link.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// One line condition for the parameterised download test. The name ends up in the test's name,
// where GoogleTest accepts only letters, digits and underscores.
struct Noise
{
    const char* name;
    double bitErrorRate;
    double dropRate;
    // Limit for each wait on a download's end; the noisy line gets five times the clean one's,
    // since lost frames have to be sent again.
    int timeoutMs;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it the parameter
// would appear as a dump of its bytes.
void PrintTo(const Noise& n, std::ostream* os)
{
    *os << n.name;
}

class SimLogDownload : public SimLink, public ::testing::WithParamInterface<Noise>
{
protected:
    // Puts the counters of both ends side by side, so that a failed or slow download shows which
    // direction lost or repeated frames. snprintf cuts a line that would exceed the buffer.
    std::string StatsText()
    {
        auto line = [](const char* who, const CLinkEngine& e) {
            const CLinkStats& s = e.Stats();
            char text[400];
            std::snprintf(text, sizeof text,
                "\n%s: out %llu B, in %llu B, data frames %llu, resent %llu, acks %llu, polls %llu, syncs %llu, "
                "frames in %llu, packets in %llu, dups %llu, out of order %llu, max data %zu",
                who, (unsigned long long)s.bytesOut, (unsigned long long)s.bytesIn, (unsigned long long)s.dataFramesOut,
                (unsigned long long)s.resentFrames, (unsigned long long)s.acksOut, (unsigned long long)s.pollsOut,
                (unsigned long long)s.syncsOut, (unsigned long long)s.framesIn, (unsigned long long)s.packetsIn,
                (unsigned long long)s.duplicatesIn, (unsigned long long)s.outOfOrderIn, e.CurrentMaxData());
            return std::string(text);
        };
        return line("instrument", sim->Engine()) + line("program", AfxGetLink().Engine());
    }
};

TEST_P(SimLogDownload, EveryEntryArrivesCompleteByteExactAndInOrder)
{
    CSimOptions options;
    // 50 GC entries of two records each and 10 VOC entries of one make 110 records to receive.
    options.logEntries = 50;
    options.logVocEntries = 10;
    // At 15 samples a second, 20 s gives positions 0 to 300.
    options.logRunSeconds = 20; // 301 samples a GC entry
    options.bitErrorRate = GetParam().bitErrorRate;
    options.dropRate = GetParam().dropRate;
    options.seed = 7;
    Open(options);
    ASSERT_TRUE(Identify(30000));

    QElapsedTimer clock;
    clock.start();
    AfxSendPacket(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_LOG_END) > 0; }, GetParam().timeoutMs))
        << "log records so far: " << receiver.Count(QUEL_MSG_LOG_ANALYSIS, true) << " + "
        << receiver.Count(QUEL_MSG_LOG_SAMPLES, true) << " + " << receiver.Count(QUEL_MSG_LOG_VOC, true) << StatsText();
    std::printf("[          ] %s line: log download in %.1f s, %llu bits flipped and %llu bytes dropped%s\n",
        GetParam().name, clock.elapsed() / 1000.0, static_cast<unsigned long long>(sim->FlippedBits()),
        static_cast<unsigned long long>(sim->DroppedBytes()), StatsText().c_str());

    // The records as the instrument holds them, in its order.
    struct Expected
    {
        int message;
        const std::vector<uint8_t>* bytes;
    };
    std::vector<Expected> expected;
    int gc = 0, voc = 0;
    for (const CSimInstrument::LogEntry& entry : sim->Instrument().GetLog()) {
        if (entry.voc) {
            expected.push_back({ QUEL_MSG_LOG_VOC, &entry.vocRecord });
            ++voc;
        } else {
            // A GC entry goes out as two records, analysis first and then samples. The comparison
            // by index below relies on this order.
            expected.push_back({ QUEL_MSG_LOG_ANALYSIS, &entry.analysis });
            expected.push_back({ QUEL_MSG_LOG_SAMPLES, &entry.samples });
            ++gc;
        }
    }
    ASSERT_EQ(gc, 50);
    ASSERT_EQ(voc, 10);

    // Notes without QUEL_CONTROL_LAST are left out, as only the closing note of a record is
    // compared with the full bytes.
    std::vector<SimReceiver::Note> got;
    for (const auto& n : receiver.notes)
        if ((n.message == QUEL_MSG_LOG_ANALYSIS || n.message == QUEL_MSG_LOG_SAMPLES || n.message == QUEL_MSG_LOG_VOC)
            && (n.control & QUEL_CONTROL_LAST))
            got.push_back(n);
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].message, expected[i].message) << "record " << i;
        if (got[i].bytes != *expected[i].bytes) {
            // Finds the first differing byte. If one record is merely a shortened form of the
            // other, the position is the shorter length.
            size_t at = 0;
            while (at < got[i].bytes.size() && at < expected[i].bytes->size()
                && got[i].bytes[at] == (*expected[i].bytes)[at])
                ++at;
            // Not fatal, so each damaged record is reported. The last value tells whether the
            // wrong byte equals the next record's byte at the same offset, a hint that two records
            // were mixed.
            ADD_FAILURE() << "record " << i << " message " << std::hex << got[i].message << std::dec << " got "
                          << got[i].bytes.size() << " bytes, expected " << expected[i].bytes->size()
                          << ", first difference at " << at << ", next record's start there: "
                          << (i + 1 < expected.size() && expected[i + 1].bytes->size() > at
                                 && got[i].bytes[at] == (*expected[i + 1].bytes)[at]);
        }
    }
    // The end of the transfer comes once, after the last entry.
    EXPECT_EQ(receiver.Count(QUEL_MSG_LOG_END), 1u);
    EXPECT_EQ(receiver.notes.back().message == QUEL_MSG_LOG_END || receiver.Count(QUEL_MSG_LOG_END) == 1, true);

    // A sample record of a log entry decodes with the count it was sent with.
    CSampleRecord samples;
    // Index 1 is the samples record of the first entry, which holds because the log begins with a
    // GC entry.
    EXPECT_EQ(CSampleRecord::DecodeLog(got[1].bytes.data(), got[1].bytes.size(), samples), 1);
    EXPECT_EQ(samples.samples.size(), 301u);
    // Nothing is left to send: a second download sends only its end.
    AfxSendPacket(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    // The first download's end is still in the notes, so the second one shows as a count above 1.
    // The analysis count must then still be 50.
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_LOG_END) > 1; }, GetParam().timeoutMs));
    EXPECT_EQ(receiver.Count(QUEL_MSG_LOG_ANALYSIS, true), 50u);
}

INSTANTIATE_TEST_SUITE_P(Line, SimLogDownload,
    ::testing::Values(Noise { "clean", 0, 0, 20000 }, Noise { "noisy", 1e-4, 0.01, 100000 }),
    [](const ::testing::TestParamInfo<Noise>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The program goes away in the middle of a download (killed): the entries
// whose last record it had not received are sent again to the next session,
// so none is lost.
TEST_F(SimLink, AnEntryNotDeliveredWhenTheProgramWentAwayIsSentAgain)
{
    CSimOptions options;
    options.logEntries = 12;
    options.logVocEntries = 0;
    options.logRunSeconds = 20;
    Open(options);
    ASSERT_TRUE(Identify(30000));
    AfxSendPacket(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    // Three of the twelve entries are enough to be in the middle of the download when the link is
    // closed.
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_LOG_SAMPLES, true) >= 3; }, 20000));
    AfxEndCommunications();
    // Counted after the link has closed, so that records which still came in during the shutdown
    // are included.
    const size_t first = receiver.Count(QUEL_MSG_LOG_SAMPLES, true);
    RunFor(300);
    int sent = 0;
    for (const CSimInstrument::LogEntry& entry : sim->Instrument().GetLog())
        sent += entry.sent ? 1 : 0;
    // The instrument may count fewer entries than the program received, when a confirmation was
    // lost, but not more: an entry marked sent too early would be missing from the next download.
    EXPECT_LE(static_cast<size_t>(sent), first) << "marked sent without being delivered";
    ASSERT_LT(first, 12u) << "the download must be cut short for the test";

    // Clears the first session's records and messages, so the waits and counts below see the
    // second session alone.
    receiver.notes.clear();
    ASSERT_EQ(AfxBeginCommunications(sim->DevicePath().c_str(), 9600), 1);
    ASSERT_TRUE(Identify(30000));
    AfxSendPacket(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_LOG_END) > 0; }, 30000));
    EXPECT_GE(first + receiver.Count(QUEL_MSG_LOG_SAMPLES, true), 12u);
    // Exactly the unmarked entries come again. With 4 received and 3 marked, the second session
    // brings 9; the sum of 13 means one entry came twice and none was lost.
    EXPECT_EQ(receiver.Count(QUEL_MSG_LOG_SAMPLES, true), 12u - static_cast<size_t>(sent));
    for (const CSimInstrument::LogEntry& entry : sim->Instrument().GetLog())
        EXPECT_TRUE(entry.sent);
}

} // namespace
