// The instrument session over a fake link: every record type it registers
// leaves it as its typed record, in the order delivered and with its
// channel; records that end short leave as RecordIncomplete only; the
// registrations go with the session.

#include "FakeInstrumentLink.h"
#include "QtTestSupport.h"

#include "data/Chromatogram.h"
#include "link/instrument/InstrumentSession.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/VocRecord.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Copies any range with begin and end into the vector that Deliver takes.
std::vector<uint8_t> Bytes(const auto& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

// What left the session, one line per signal.
struct Recorder
{
    // The add lambda is copied into each connection because it is a local of this constructor, but
    // it holds the recorder's own address. The recorder must therefore stay where it is and live
    // as long as signals can arrive; the fixture keeps it behind a unique_ptr.
    explicit Recorder(CInstrumentSession& s)
    {
        auto add = [this](std::string line) { lines.push_back(std::move(line)); };
        // The serial number is read from the session during the signal, so the test also shows
        // that it is set before Connected goes out.
        QObject::connect(&s, &CInstrumentSession::Connected, [add, &s] { add("connected " + s.GetSerialNumber()); });
        QObject::connect(&s, &CInstrumentSession::StatusReceived, [add](bool ecd, const CStatusRecord& r) {
            add(std::string(ecd ? "ECD" : "PID") + " status column " + std::to_string(r.column));
        });
        QObject::connect(&s, &CInstrumentSession::LiveSamplesReceived, [add](bool ecd, const CSampleRecord& r) {
            add(std::string(ecd ? "ECD" : "PID") + " live " + std::to_string(r.samples.size()));
        });
        QObject::connect(&s, &CInstrumentSession::AnalysisReceived, [add](bool ecd, const CAnalysisRecord& r) {
            CChromatogram c;
            r.ApplyTo(c);
            add(std::string(ecd ? "ECD" : "PID") + " analysis " + c.GetAssayName());
        });
        QObject::connect(&s, &CInstrumentSession::TvocReceived,
            [add](const CVOCAnalysis& v) { add("tvoc " + std::to_string(v.GetAnalysisNumber())); });
        QObject::connect(&s, &CInstrumentSession::SetupReceived, [add](const CSetupRecord&) { add("setup"); });
        QObject::connect(&s, &CInstrumentSession::LogPacketArrived,
            [add](bool voc) { add(voc ? "log tvoc packet" : "log samples packet"); });
        QObject::connect(
            &s, &CInstrumentSession::LogAnalysisReceived, [add](const CAnalysisRecord&) { add("log analysis"); });
        QObject::connect(&s, &CInstrumentSession::LogSamplesReceived,
            [add](const CSampleRecord& r) { add("log samples " + std::to_string(r.samples.size())); });
        QObject::connect(&s, &CInstrumentSession::LogVocReceived, [add](const CVOCAnalysis&) { add("log tvoc"); });
        QObject::connect(&s, &CInstrumentSession::LogEndReceived, [add] { add("log end"); });
        // Gives the numeric record type, the channel if it is ECD, and the length: 40 bytes of
        // type 3 on ECD read "incomplete 3 ECD 40".
        QObject::connect(&s, &CInstrumentSession::RecordIncomplete, [add](int type, bool ecd, int length) {
            add("incomplete " + std::to_string(type) + (ecd ? " ECD " : " ") + std::to_string(length));
        });
    }
    std::vector<std::string> lines;
};

std::vector<uint8_t> Analysis(const char* assay)
{
    CChromatogram c;
    c.SetAssayName(assay);
    return Bytes(EncodeAnalysisRecord(c, false));
}

// The count is in samples, not bytes: 300 of them make a record longer than one 512-byte packet,
// so that it arrives in two.
std::vector<uint8_t> Samples(size_t count)
{
    CSampleRecord r;
    r.samples.assign(count, 7);
    return r.Encode();
}

class InstrumentSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        // Created here and not as a plain member because the Qt application must exist first.
        session = std::make_unique<CInstrumentSession>(link);
        recorder = std::make_unique<Recorder>(*session);
        session->Start(false);
    }

    // Declared first and so destroyed last: the session works on this link and its registrations
    // are taken back when it goes.
    FakeInstrumentLink link;
    std::unique_ptr<CInstrumentSession> session;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(InstrumentSessionTest, PostedRecordsLeaveTypedInArrivalOrderWithTheirChannel)
{
    CStatusRecord ecdStatus;
    ecdStatus.column = 2;
    CStatusRecord pidStatus;
    pidStatus.column = 1;
    CVOCAnalysis voc;
    voc.SetAnalysisNumber(31);
    // All of it arrives in one read: nothing is handled before the last is in.
    const bool post = true;
    // Deliver copies the bytes into the registered buffers at once and posts only the
    // notification. Both status records and both analyses therefore wait in memory together until
    // processEvents; if the two channels shared the same bytes, the later PID record would
    // overwrite the ECD one before it was handled.
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-7")), 512, 0, post);
    link.Deliver(QUEL_TYPE_STATUS, QUEL_CONTROL_ECD_BIT, Bytes(ecdStatus.Encode()), 512, 0, post);
    link.Deliver(QUEL_TYPE_STATUS, 0, Bytes(pidStatus.Encode()), 512, 0, post);
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, Samples(300), 512, 0, post);
    link.Deliver(QUEL_TYPE_ANALYSIS, QUEL_CONTROL_ECD_BIT, Analysis("ECD RUN"), 512, 0, post);
    link.Deliver(QUEL_TYPE_ANALYSIS, 0, Analysis("PID RUN"), 512, 0, post);
    link.Deliver(QUEL_TYPE_VOC, 0, Bytes(EncodeVocRecord(voc)), 512, 0, post);
    link.Deliver(QUEL_TYPE_LOG_ANALYSIS, 0, Analysis("LOGGED"), 512, 0, post);
    link.Deliver(QUEL_TYPE_LOG_SAMPLES, 0, Samples(300), 512, 0, post);
    link.Deliver(QUEL_TYPE_LOG_VOC, 0, Bytes(EncodeVocRecord(voc)), 512, 0, post);
    // A record without data still makes one notification, because the loop in Deliver runs once
    // before it tests the length.
    link.Deliver(QUEL_TYPE_LOG_END, 0, {}, 512, 0, post);
    ASSERT_TRUE(recorder->lines.empty());
    QCoreApplication::processEvents();

    // The 300 samples take two packets, the first with 237 and the second with the other 63. The
    // live record is reported after both, so it gives two lines; the logged one gives a packet
    // line for each and its samples only once complete.
    const std::vector<std::string> expected = {
        "connected PGX-7",
        "ECD status column 2",
        "PID status column 1",
        "PID live 237", // a live record grows: each packet shows what is there
        "PID live 300",
        "ECD analysis ECD RUN",
        "PID analysis PID RUN",
        "tvoc 31",
        "log analysis",
        "log samples packet",
        "log samples packet",
        "log samples 300",
        "log tvoc packet",
        "log tvoc",
        "log end",
    };
    EXPECT_EQ(recorder->lines, expected);
    EXPECT_EQ(session->GetIncompleteRecordCount(), 0);
}

TEST_F(InstrumentSessionTest, ShortRecordsLeaveOnlyAsIncompleteAndOnlyLiveOnesAreCountedHere)
{
    struct Case
    {
        int type;
        int control;
        std::vector<uint8_t> data;
        std::string seen;
        int counted;
    };
    CStatusRecord status;
    // Has to be at least 300 bytes long, since the case below copies its first 300.
    std::vector<uint8_t> analysis = Analysis("X");
    analysis[132] = 3; // announces three peak records that never come
    std::vector<uint8_t> logSamples = Samples(300);
    // This length is in bytes, not samples, hence the 200 in "incomplete 11 200".
    logSamples.resize(200);
    const Case cases[] = {
        { QUEL_TYPE_STATUS, QUEL_CONTROL_ECD_BIT, std::vector<uint8_t>(40), "incomplete 3 ECD 40", 1 },
        { QUEL_TYPE_ANALYSIS, 0, std::vector<uint8_t>(analysis.begin(), analysis.begin() + 300), "incomplete 2 300",
            1 },
        { QUEL_TYPE_VOC, 0, std::vector<uint8_t>(20), "incomplete 5 20", 1 },
        { QUEL_TYPE_LOG_ANALYSIS, 0, std::vector<uint8_t>(100), "incomplete 10 100", 0 },
        { QUEL_TYPE_LOG_SAMPLES, 0, logSamples, "incomplete 11 200", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        recorder->lines.clear();
        // The count runs on from case to case, so each case checks the difference.
        const int before = session->GetIncompleteRecordCount();
        // Without post the event is handled inside Deliver, so the lines can be read without
        // running the event loop.
        ASSERT_TRUE(link.Deliver(c.type, c.control, c.data));
        EXPECT_EQ(recorder->lines.back(), c.seen);
        EXPECT_EQ(recorder->lines.size(), c.type == QUEL_TYPE_LOG_SAMPLES ? 2u : 1u); // the packet, then the record
        EXPECT_EQ(session->GetIncompleteRecordCount() - before, c.counted);
    }
    // A live record shorter than its header shows nothing yet.
    recorder->lines.clear();
    // Although its only packet carries the last-packet bit, not even an incomplete line is
    // expected here.
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, std::vector<uint8_t>(30));
    EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(InstrumentSessionTest, SetupRecordLeavesOnlyInReplyToItsRequest)
{
    const std::vector<uint8_t> setup(kSetupRecordSize, 0);
    // Arrives before any request and is dropped; of the three deliveries only the second, the
    // first after RequestSetup, gives a line.
    link.Deliver(QUEL_TYPE_SETUP, 0, setup);
    EXPECT_TRUE(recorder->lines.empty());
    session->RequestSetup();
    link.Deliver(QUEL_TYPE_SETUP, 0, setup);
    link.Deliver(QUEL_TYPE_SETUP, 0, setup); // asked once, answered once
    EXPECT_EQ(recorder->lines, std::vector<std::string> { "setup" });
}

TEST_F(InstrumentSessionTest, RegistrationsGoWithTheSession)
{
    // These are the nine types delivered in the arrival-order test plus the setup record, so
    // registering a further type changes this number.
    EXPECT_EQ(link.registrations.size(), 10u);
    for (const auto& [type, registration] : link.registrations)
        EXPECT_EQ(registration.receiver, session.get()) << type;
    recorder.reset();
    // The link outlives the session here, so its map shows what the session's destruction removed.
    session.reset();
    EXPECT_TRUE(link.registrations.empty());
}

} // namespace
