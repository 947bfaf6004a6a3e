// Log entries received and stored: the names and the shared counter, the
// serial number kept inside the data directory, the document's next-log-file
// name, the transfer popup, a save that fails never counted as stored, and
// entries that cannot be completed never stored.

#include "FakeInstrumentLink.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "history/AnalysisHistory.h"

#include "data/QuelMessage.h"
#include "data/QuelTime.h"
#include "data/VOCAnalysis.h"
#include "document/GravikDoc.h"
#include "link/instrument/LogStore.h"
#include "link/instrument/RealTimeController.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/VocRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const auto& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

struct GcEntry
{
    int column;
    int detector; // chromatogram field: 1 PID
    CQuelTime when;
};

class LogStorage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        controller = std::make_unique<CRealTimeController>(doc, link);
        controller->SetDataDirectory(data.Path().string());
        controller->Initialize("PID", false);
    }
    void Connect(const CString& serial)
    {
        link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply(serial)));
    }
    void SendGc(const GcEntry& e, size_t packetSize = 512)
    {
        CChromatogram chrom;
        chrom.SetColumn(static_cast<unsigned char>(e.column));
        chrom.SetDetector(static_cast<unsigned char>(e.detector));
        chrom.SetTime(e.when);
        CPeak peak;
        peak.SetName("Benzene");
        peak.SetRetentionTime(12.5f);
        chrom.AddPeak(peak);
        link.Deliver(QUEL_TYPE_LOG_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(chrom, false)), packetSize);
        CSampleRecord samples;
        samples.maxIndex = 200;
        for (int i = 0; i < 150; ++i)
            samples.samples.push_back(static_cast<int16_t>(i * 3));
        link.Deliver(QUEL_TYPE_LOG_SAMPLES, 0, samples.Encode(), packetSize);
    }
    void SendVoc(int year, int month, int day)
    {
        CVOCAnalysis voc;
        voc.SetTime(year, month, day, 10, 30, 0);
        voc.SetConcentration(12.5f);
        link.Deliver(QUEL_TYPE_LOG_VOC, 0, Bytes(EncodeVocRecord(voc)));
    }
    std::vector<std::string> Names(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != CAnalysisHistory::kFolderName) // the record kept beside them
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScriptedUiServices ui;
    TempDir data;
    CGravikDoc doc;
    FakeInstrumentLink link;
    std::unique_ptr<CRealTimeController> controller;
};

const CQuelTime kOct1998(1998, 10, 1, 9, 0, 0);

TEST_F(LogStorage, MixedDownloadIsStoredUnderTheSerialWithSharedCounter)
{
    Connect("PGX-10417");
    bool popupSeen = false;
    QObject::connect(controller.get(), &CRealTimeController::TransferPopupChanged,
        [&] { popupSeen = popupSeen || controller->IsTransferPopupOpen(); });
    SendGc({ 0, 1, kOct1998 }, 200);
    SendGc({ 0, 1, kOct1998 });
    SendVoc(1998, 10, 1);
    SendGc({ 1, 1, kOct1998 });
    SendGc({ 2, 0, CQuelTime(2000, 1, 5, 8, 0, 0) });
    SendVoc(1998, 10, 1);
    EXPECT_TRUE(controller->IsTransferPopupOpen());
    EXPECT_EQ(controller->GetTransferPopupText().Left(17), "Saving log file: ");
    link.Deliver(QUEL_TYPE_LOG_END, 0, {});
    EXPECT_FALSE(controller->IsTransferPopupOpen());
    EXPECT_TRUE(popupSeen);

    EXPECT_EQ(Names(data.Path()), (std::vector<std::string> { "PGX-10417" }));
    EXPECT_EQ(Names(data.Path() / "PGX-10417"),
        (std::vector<std::string> {
            "A8100100.PID", "A8100101.PID", "B8100102.PID", "C0010503.ECD", "V8100100.VOC", "V8100101.VOC" }));
    // Each analysis's digest as it arrived is recorded beside it.
    CAnalysisHistory arrived((data.Path() / "PGX-10417" / "B8100102.PID").string());
    EXPECT_EQ(arrived.Check().state, CHistoryCheck::Intact);
    CAuditTrailRead trail;
    ASSERT_TRUE(arrived.ReadTrail(trail));
    ASSERT_EQ(trail.entries.size(), 1u);
    EXPECT_EQ(trail.entries[0].Get("action"), "arrived");
    EXPECT_EQ(controller->GetLogStoredCount(), 6);
    EXPECT_EQ(controller->GetLogFailedCount(), 0);

    // The files read back as what was sent.
    CChromatogram back;
    ASSERT_EQ(back.Load((data.Path() / "PGX-10417" / "B8100102.PID").string(), 1), 1);
    EXPECT_EQ(back.GetColumn(), 1);
    EXPECT_EQ(back.GetInstrument(), "PGX-10417");
    ASSERT_EQ(back.GetPeakCount(), 1);
    EXPECT_EQ(back.PeakAt(0)->GetName(), "Benzene");
    CVOCAnalysis voc;
    ASSERT_EQ(voc.ArchiveIn((data.Path() / "PGX-10417" / "V8100100.VOC").string()), 1);
    EXPECT_FLOAT_EQ(voc.GetConcentration(), 12.5f);

    // A second download skips the names already taken.
    SendGc({ 0, 1, kOct1998 });
    EXPECT_TRUE(fs::exists(data.Path() / "PGX-10417" / "A8100104.PID"));
}

TEST_F(LogStorage, SerialNumberNeverLeadsOutOfTheDataDirectory)
{
    const char* serials[] = { "../../x", "..", "a/../../b", "\x01\x1b[2J", "C:\\evil" };
    for (const char* serial : serials) {
        const CString safe = CLogStore::SafeDirectoryName(serial);
        EXPECT_EQ(safe.find('/'), CString::npos) << serial;
        EXPECT_EQ(safe.find('\\'), CString::npos) << serial;
        EXPECT_NE(safe, "..") << serial;
        EXPECT_NE(safe, ".") << serial;
        for (unsigned char c : safe)
            EXPECT_GE(c, 0x20) << serial;
    }
    // Through the page: the entries land in one level under the data directory.
    TempDir outside;
    fs::create_directories(data.Path() / "deep");
    controller->SetDataDirectory((data.Path() / "deep").string());
    Connect("../../x");
    SendGc({ 0, 1, kOct1998 });
    SendVoc(1998, 10, 1);
    EXPECT_EQ(Names(data.Path()), (std::vector<std::string> { "deep" }));
    EXPECT_EQ(Names(data.Path() / "deep"), (std::vector<std::string> { ".._.._x" }));
    EXPECT_EQ(Names(data.Path() / "deep" / ".._.._x"), (std::vector<std::string> { "A8100100.PID", "V8100100.VOC" }));
}

TEST_F(LogStorage, NextLogFileNameIsOverwrittenForItsDetectorOnly)
{
    Connect("PGX-1");
    const std::string fixed = data.File("next.PID");
    doc.SetLogFileName(CGravikDoc::kDetectorPID, fixed);
    SendGc({ 0, 1, kOct1998 });
    SendGc({ 1, 1, kOct1998 });
    SendGc({ 0, 0, kOct1998 });
    EXPECT_TRUE(fs::exists(fixed));
    EXPECT_EQ(Names(data.Path() / "PGX-1"), (std::vector<std::string> { "A8100100.ECD" }));
    CChromatogram back;
    ASSERT_EQ(back.Load(fixed, 1), 1);
    EXPECT_EQ(back.GetColumn(), 1); // the later entry
    EXPECT_EQ(doc.GetLogFileName(CGravikDoc::kDetectorPID), fixed); // read, never cleared
}

TEST_F(LogStorage, AFailedSaveIsNeverReportedAsStored)
{
    Connect("PGX-1");
    doc.SetLogFileName(CGravikDoc::kDetectorPID, data.File("missing-dir/next.PID"));
    QuelMessageHook previous = QuelSetMessageHook([](const CString&) {});
    SendGc({ 0, 1, kOct1998 });
    QuelSetMessageHook(previous);
    EXPECT_EQ(controller->GetLogStoredCount(), 0);
    EXPECT_EQ(controller->GetLogFailedCount(), 1);
    EXPECT_EQ(controller->GetTransferPopupText(),
        QuelFormat("Could not store log file: %s", data.File("missing-dir/next.PID").c_str()));
}

// Entries that come before the instrument identified itself wait for its
// serial number instead of landing in the data directory's root; a log
// download asked for before the hand-shake asks for the serial number first.
TEST_F(LogStorage, EntriesBeforeTheHandshakeWaitForTheSerialNumber)
{
    link.sent.clear();
    controller->OnLogDownload();
    EXPECT_EQ(link.CountOf(QUEL_CMD_LOG_DOWNLOAD), 0u);
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 1u);
    SendGc({ 0, 1, kOct1998 });
    SendVoc(1998, 10, 1);
    EXPECT_TRUE(Names(data.Path()).empty());
    EXPECT_EQ(controller->GetLogKeptCount(), 2);
    EXPECT_EQ(controller->GetLogFailedCount(), 0);
    Connect("PGX-9");
    EXPECT_EQ(controller->GetLogKeptCount(), 0);
    EXPECT_EQ(Names(data.Path() / "PGX-9"), (std::vector<std::string> { "A8100100.PID", "V8100100.VOC" }));
    CChromatogram back;
    ASSERT_EQ(back.Load((data.Path() / "PGX-9" / "A8100100.PID").string(), 1), 1);
    EXPECT_EQ(back.GetInstrument(), "PGX-9");
    EXPECT_TRUE(ui.messages.empty());
}

// The port reopens with another instrument: an entry that comes before its
// hand-shake is not filed under the previous instrument's serial number, but
// under the new one once it is known.
TEST_F(LogStorage, AnEntryAfterTheInstrumentWasSwappedIsFiledUnderTheNewSerial)
{
    Connect("PGX-OLD");
    SendVoc(1998, 10, 1);
    link.Open();
    QCoreApplication::processEvents();
    SendGc({ 0, 1, kOct1998 });
    EXPECT_EQ(controller->GetLogKeptCount(), 1);
    Connect("PGX-NEW");
    EXPECT_EQ(controller->GetLogKeptCount(), 0);
    EXPECT_EQ(Names(data.Path() / "PGX-OLD"), (std::vector<std::string> { "V8100100.VOC" }));
    EXPECT_EQ(Names(data.Path() / "PGX-NEW"), (std::vector<std::string> { "A8100100.PID" }));
}

// Entries that cannot be stored are kept in the spool, the user is told
// once, and they are stored (in order) when the destination can be written;
// those a run could not store are stored by the next run.
TEST_F(LogStorage, AnEntryThatCannotBeStoredIsKeptAndStoredLater)
{
    TempDir spool;
    controller->SetSpoolDirectory(spool.Path().string());
    Connect("PGX-1");
    const std::string fixed = data.File("later/next.PID");
    doc.SetLogFileName(CGravikDoc::kDetectorPID, fixed);
    for (int i = 0; i < 3; ++i)
        SendGc({ i, 1, kOct1998 });
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->GetLogStoredCount(), 0);
    EXPECT_EQ(controller->GetLogFailedCount(), 3);
    EXPECT_EQ(controller->GetLogKeptCount(), 3);
    EXPECT_EQ(Names(spool.Path()).size(), 3u);
    ASSERT_EQ(ui.messages.size(), 1u) << "one message, not one box per entry";
    EXPECT_NE(ui.messages[0].text.find(spool.Path().string()), CString::npos) << ui.messages[0].text;
    EXPECT_EQ(controller->GetTransferPopupText(), QuelFormat("Could not store log file: %s", fixed.c_str()));

    // Still not writable on the next watchdog period: kept.
    for (int tick = 0; tick < CRealTimeController::kWatchdogTicks; ++tick)
        controller->Tick();
    EXPECT_EQ(controller->GetLogKeptCount(), 3);
    // Writable again: the next watchdog period stores them, oldest first (the
    // fixed name takes each in turn, the last one stays).
    fs::create_directories(data.Path() / "later");
    link.activity = 1;
    for (int tick = 0; tick < CRealTimeController::kWatchdogTicks; ++tick)
        controller->Tick();
    EXPECT_EQ(controller->GetLogKeptCount(), 0);
    EXPECT_EQ(controller->GetLogStoredCount(), 3);
    EXPECT_TRUE(Names(spool.Path()).empty());
    CChromatogram back;
    ASSERT_EQ(back.Load(fixed, 1), 1);
    EXPECT_EQ(back.GetColumn(), 2);

    // A run that ends with entries in the spool: the next run stores them.
    fs::remove_all(data.Path() / "later");
    SendGc({ 1, 1, kOct1998 });
    EXPECT_EQ(Names(spool.Path()).size(), 1u);
    controller.reset();
    fs::create_directories(data.Path() / "later");
    controller = std::make_unique<CRealTimeController>(doc, link);
    controller->SetDataDirectory(data.Path().string());
    controller->SetSpoolDirectory(spool.Path().string());
    controller->Initialize("PID", false);
    Connect("PGX-1");
    EXPECT_TRUE(Names(spool.Path()).empty());
    EXPECT_EQ(controller->GetLogStoredCount(), 1);
    ASSERT_EQ(back.Load(fixed, 1), 1);
    EXPECT_EQ(back.GetColumn(), 1);
}

TEST_F(LogStorage, MissingDataDirectoryUsesTheCurrentDirectory)
{
    TempDir here;
    const fs::path before = fs::current_path();
    fs::current_path(here.Path());
    controller->SetDataDirectory(data.File("not-there"));
    Connect("PGX-2");
    SendGc({ 0, 1, kOct1998 });
    SendVoc(1998, 10, 1);
    fs::current_path(before);
    // GC entries straight into it, TVOC entries under the serial number.
    EXPECT_EQ(Names(here.Path()), (std::vector<std::string> { "A8100100.PID", "PGX-2" }));
    EXPECT_EQ(Names(here.Path() / "PGX-2"), (std::vector<std::string> { "V8100100.VOC" }));
}

TEST_F(LogStorage, EndOfTransferWithoutPopupDoesNothing)
{
    int changes = 0;
    QObject::connect(controller.get(), &CRealTimeController::TransferPopupChanged, [&] { ++changes; });
    link.Deliver(QUEL_TYPE_LOG_END, 0, {});
    EXPECT_EQ(changes, 0);
}

// A record that ends short, samples without their analysis record and an
// analysis record whose samples never come: each is counted and reported,
// nothing is stored under another entry's header, and the whole entries
// around them are stored as sent.
TEST_F(LogStorage, EntriesThatCannotBeCompletedAreReportedAndNeverStored)
{
    Connect("PGX-1");
    CChromatogram chrom;
    chrom.SetTime(kOct1998);
    chrom.SetDetector(1);
    CPeak peak;
    peak.SetName("Benzene");
    chrom.AddPeak(peak);
    const std::vector<uint8_t> header = Bytes(EncodeAnalysisRecord(chrom, false));
    CSampleRecord samples;
    samples.maxIndex = 20;
    samples.samples.assign(20, 7);
    const std::vector<uint8_t> sampleBytes = samples.Encode();
    CVOCAnalysis voc;
    voc.SetTime(1998, 10, 1, 10, 30, 0);
    const std::vector<uint8_t> vocBytes = Bytes(EncodeVocRecord(voc));
    auto prefix = [](const std::vector<uint8_t>& bytes, size_t n) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n));
    };
    struct Step
    {
        int type;
        std::vector<uint8_t> bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int incomplete; // records that ended short
    };
    const Case cases[] = {
        { "5-byte TVOC record", { { QUEL_TYPE_LOG_VOC, prefix(vocBytes, 5) } }, 1 },
        { "short analysis record, then its samples",
            { { QUEL_TYPE_LOG_ANALYSIS, prefix(header, 200) }, { QUEL_TYPE_LOG_SAMPLES, sampleBytes } }, 1 },
        { "peak records missing", { { QUEL_TYPE_LOG_ANALYSIS, prefix(header, 250) } }, 1 },
        { "samples fewer than counted",
            { { QUEL_TYPE_LOG_ANALYSIS, header }, { QUEL_TYPE_LOG_SAMPLES, prefix(sampleBytes, 60) } }, 1 },
        { "samples alone", { { QUEL_TYPE_LOG_SAMPLES, sampleBytes } }, 0 },
        { "analysis record without samples, then end of transfer",
            { { QUEL_TYPE_LOG_ANALYSIS, header }, { QUEL_TYPE_LOG_END, {} } }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int failed = controller->GetLogFailedCount();
        const int incomplete = controller->GetIncompleteRecordCount();
        const int stored = controller->GetLogStoredCount();
        for (const Step& step : c.steps)
            link.Deliver(step.type, 0, step.bytes);
        EXPECT_EQ(controller->GetLogFailedCount(), failed + 1);
        EXPECT_EQ(controller->GetIncompleteRecordCount(), incomplete + c.incomplete);
        EXPECT_EQ(controller->GetLogStoredCount(), stored);
        if (c.steps.back().type != QUEL_TYPE_LOG_END) {
            EXPECT_EQ(controller->GetTransferPopupText().Left(15), "Log entry lost:");
            link.Deliver(QUEL_TYPE_LOG_END, 0, {});
        }
        EXPECT_FALSE(fs::exists(data.Path() / "PGX-1") && !fs::is_empty(data.Path() / "PGX-1"));
        // The end of the download leaves the popup open, saying so.
        EXPECT_TRUE(controller->IsTransferPopupOpen());
        EXPECT_EQ(controller->GetTransferPopupText(),
            "1 log entry of this download could not be completed and was not stored!");
        controller->CloseTransferPopup();
    }

    // An analysis record whose samples never came is followed by a whole entry:
    // that one is stored with its own header only.
    CChromatogram other = chrom;
    other.SetColumn(2);
    link.Deliver(QUEL_TYPE_LOG_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(other, false)));
    link.Deliver(QUEL_TYPE_LOG_ANALYSIS, 0, header);
    link.Deliver(QUEL_TYPE_LOG_SAMPLES, 0, sampleBytes);
    link.Deliver(QUEL_TYPE_LOG_VOC, 0, vocBytes);
    EXPECT_EQ(controller->GetLogStoredCount(), 2);
    EXPECT_EQ(Names(data.Path() / "PGX-1"), (std::vector<std::string> { "A8100100.PID", "V8100100.VOC" }));
}

TEST(LogStoreNames, DateDigitsDropTheFirstYearDigit)
{
    EXPECT_EQ(CLogStore::DateDigits(CQuelTime(1998, 10, 1, 0, 0, 0)), "81001");
    EXPECT_EQ(CLogStore::DateDigits(CQuelTime(2000, 1, 5, 0, 0, 0)), "00105");
    EXPECT_EQ(CLogStore::DateDigits(CQuelTime(2026, 12, 31, 0, 0, 0)), "61231");
}

TEST(LogStoreNames, CounterWrapsAndAFullDirectoryGivesNoName)
{
    TempDir data;
    CLogStore store;
    store.SetDataDirectory(data.Path().string());
    CChromatogram chrom;
    chrom.SetDetector(1);
    chrom.SetTime(kOct1998);
    for (int i = 0; i < 256; ++i) {
        const CString path = store.GcPath(chrom, "S", CString());
        ASSERT_FALSE(path.empty()) << i;
        std::ofstream(path.c_str()) << "x";
    }
    EXPECT_TRUE(fs::exists(data.Path() / "S" / "A81001100.PID")); // three digits past 99
    EXPECT_EQ(store.GcPath(chrom, "S", CString()), CString());
}

} // namespace
