// Convert From and Convert To: their dialogs, the choice of format by the
// names, the Linkway exchange step by step, and what happens when a source
// cannot be read.

#include "document/FileConverter.h"
#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "data/Chromatogram.h"
#include "document/ExchangeClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Answers the Linkway transactions from a table and logs them in order.
struct ScriptedLinkway : IExchangeClient
{
    // One entry per call, written before the outcome is known, so a request without a reply is
    // logged too.
    std::vector<std::string> log;
    std::map<std::string, std::string> replies;
    // Results handed back by Connect and Disconnect; a test sets one to 0 to play a failure of
    // that step.
    int connects = 1;
    int disconnects = 1;

    int Connect(const std::string& service, const std::string& topic) override
    {
        log.push_back("connect " + service + " " + topic);
        return connects;
    }
    int Poke(const std::string& item, const std::string& data) override
    {
        log.push_back("poke " + item + "=" + data);
        return 1;
    }
    int Request(const std::string& item, std::string& data) override
    {
        log.push_back("request " + item);
        // An item without a table entry returns 0 and leaves data alone, which lets a test leave
        // out a reply such as IN_RANGE.
        auto it = replies.find(item);
        if (it == replies.end())
            return 0;
        data = it->second;
        return 1;
    }
    int Disconnect() override
    {
        log.push_back("disconnect");
        return disconnects;
    }
    std::string GetError() const override { return "Linkway is not running"; }
};

// Packs the values as four bytes each, lowest byte first, the layout of the RAW_DATA_HANDLE reply:
// 1000 is 0x3E8 and becomes E8 03 00 00.
std::string Samples(std::initializer_list<uint32_t> values)
{
    std::string bytes;
    for (uint32_t v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    return bytes;
}

// A 20 s analysis with a rising signal and two named peaks.
CChromatogram MakeAnalysis()
{
    CChromatogram c;
    std::vector<int32_t> samples(300);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(i) * 100;
    // 300 samples over 20 s make 15 per second; the signal climbs by 100 a sample from 0 to 29900.
    c.SetData(static_cast<int>(samples.size()), samples.data(), 300);
    c.SetDetector(1);
    CPeak benzene = MakePeak(5.3f, 120.5f);
    benzene.SetName("Benzene");
    // Benzene alone carries a status, so the GC round trip can tell whether the alarm bit
    // survives.
    benzene.SetStatus(CPeak::kAlarm);
    c.AddPeak(benzene);
    CPeak toluene = MakePeak(12.7f, 40.25f);
    toluene.SetName("Toluene");
    c.AddPeak(toluene);
    return c;
}

// Reads up to count bytes from the start of a file. The string is cut to what was really read, so
// a short or absent file yields a shorter string and fails the comparison instead of matching on
// zero padding.
std::string Head(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

class FileConverterTest : public ::testing::Test
{
protected:
    ScriptedUiServices ui;
    QuelMessageRecorder messages;
    ScriptedLinkway linkway;
    // The converter is given the address of linkway, so linkway has to be declared above it:
    // members are built in order and destroyed in reverse.
    CFileConverter converter { &linkway };
    TempDir dir;
};

} // namespace

TEST_F(FileConverterTest, DialogsOfBothCommandsAndCancel)
{
    converter.OnConvertFrom(); // cancelled at the first dialog
    // One scripted answer serves the source dialog and leaves none for the destination dialog,
    // which then counts as cancelled.
    ui.files = { dir.File("RUN5.GC") };
    converter.OnConvertFrom(); // cancelled at the second
    converter.OnConvertTo();
    ui.files = { dir.File("RUN5.PID") };
    converter.OnConvertTo();
    // A command cancelled at its first dialog leaves one title, and one cancelled at its second
    // leaves two, hence one, two, one and two entries for the four calls.
    EXPECT_EQ(ui.dialogTitles,
        (std::vector<CString> { "Convert which file", "Convert which file", "Convert To", "Convert which file",
            "Convert which file", "Convert To" }));
    // Convert From asks for a foreign file and then an own one; Convert To asks in the opposite
    // order.
    EXPECT_EQ(ui.dialogFilters,
        (std::vector<CString> { CFileConverter::kForeignFilterFrom, CFileConverter::kForeignFilterFrom,
            CFileConverter::kOwnFilterFrom, CFileConverter::kOwnFilterTo, CFileConverter::kOwnFilterTo,
            CFileConverter::kForeignFilterTo }));
    // The source dialog's patterns are in lower case and the destination dialog's, checked next,
    // in upper case; the descriptions are the same.
    EXPECT_EQ(ui.dialogFilters[0],
        "Lindquay Raw file (*.RAW)|*.raw|Tern200 Analysis (*.GC)|*.gc|ANDI Chromatogram (*.CDF)|*.cdf||");
    EXPECT_EQ(ui.dialogFilters[5],
        "Lindquay Raw file (*.RAW)|*.RAW|Tern200 Analysis (*.GC)|*.GC|ANDI Chromatogram (*.CDF)|*.CDF||");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written";
    EXPECT_TRUE(linkway.log.empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(FileConverterTest, GcRoundTripThroughTheMenuCommands)
{
    const std::string own = dir.File("RUN5.PID");
    ASSERT_EQ(MakeAnalysis().Save(own), 1);

    // The two answers are used up in order, the source first and then the destination.
    ui.files = { own, dir.File("RUN5.gc") };
    converter.OnConvertTo();
    // The signature is 13 characters and a zero byte. The length 14 must be given, because a
    // string built from the literal alone would stop before the zero.
    EXPECT_EQ(Head(dir.File("RUN5.gc"), 14), std::string("GC File V 1.0\0", 14));

    // Without an extension the destination is written as chosen.
    ui.files = { dir.File("RUN5.gc"), dir.File("BACK") };
    converter.OnConvertFrom();
    ASSERT_TRUE(std::filesystem::exists(dir.File("BACK")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("BACK.PID")));

    CChromatogram back;
    ASSERT_EQ(back.Load(dir.File("BACK"), 1), 1);
    ASSERT_EQ(back.GetPeakCount(), 2);
    CPeak peak;
    ASSERT_TRUE(back.GetPeak(0, &peak));
    EXPECT_EQ(peak.GetName(), "Benzene");
    // The time may drift by up to 0.051 in this format, while the area below has to match to float
    // precision.
    EXPECT_NEAR(peak.GetRetentionTime(), 5.3f, 0.051f);
    // Masked to the alarm bit, so other status bits do not affect the result.
    EXPECT_EQ(peak.GetStatus() & CPeak::kAlarm, CPeak::kAlarm);
    EXPECT_FLOAT_EQ(peak.GetArea(), 120.5f);
    ASSERT_TRUE(back.GetPeak(1, &peak));
    EXPECT_EQ(peak.GetName(), "Toluene");
    // MakeAnalysis builds the same data on each call, so a new one serves as the reference.
    EXPECT_EQ(back.GetRawStop(), MakeAnalysis().GetRawStop());
    EXPECT_TRUE(linkway.log.empty()) << "a .GC source never asks Linkway";
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileConverterTest, AndiRoundTripThroughTheMenuCommands)
{
    const std::string own = dir.File("RUN5.PID");
    CChromatogram original = MakeAnalysis();
    // Time and notes have to be set before Save, since the conversion works from the file and not
    // from this object.
    original.SetTime(CQuelTime(2004, 3, 9, 14, 5, 30));
    original.SetNotes(CString("Well 7, second draw"));
    ASSERT_EQ(original.Save(own), 1);

    // The extension decides in any case, also over a name that has ".gc" in it.
    ui.files = { own, dir.File("run5.gc.CDF") };
    converter.OnConvertTo();
    // These four bytes are the signature of a classic netCDF file, the container that ANDI
    // chromatography data uses.
    EXPECT_EQ(Head(dir.File("run5.gc.CDF"), 4), std::string("CDF\x01", 4));

    ui.files = { dir.File("run5.gc.CDF"), dir.File("BACK.PID") };
    converter.OnConvertFrom();
    CChromatogram back;
    ASSERT_EQ(back.Load(dir.File("BACK.PID"), 1), 1);
    EXPECT_EQ(back.GetRawStop(), original.GetRawStop());
    // Steps of 37 take nine samples spread over the 300, from index 0 to 296.
    for (int i = 0; i < original.GetRawStop(); i += 37)
        EXPECT_NEAR(back.GetData(i), original.GetData(i), 1e-3) << "sample " << i;
    ASSERT_EQ(back.GetPeakCount(), 2);
    CPeak peak;
    ASSERT_TRUE(back.GetPeak(1, &peak));
    EXPECT_EQ(peak.GetName(), "Toluene");
    EXPECT_FLOAT_EQ(peak.GetRetentionTime(), 12.7f);
    EXPECT_FLOAT_EQ(peak.GetArea(), 40.25f);
    EXPECT_EQ(back.GetTime(), original.GetTime());
    EXPECT_EQ(back.GetNotes(), original.GetNotes());
    EXPECT_TRUE(linkway.log.empty()) << "a .cdf source never asks Linkway";
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(FileConverterTest, AnAndiFileThatCannotBeReadIsNamedAndNothingIsWritten)
{
    const std::string own = dir.File("RUN5.PID");
    ASSERT_EQ(MakeAnalysis().Save(own), 1);
    // A good export comes first, both to prove that the source converts and to supply the bytes
    // for the truncated copy.
    ASSERT_EQ(converter.ConvertTo(own, dir.File("good.cdf")), 1);
    const auto size = std::filesystem::file_size(dir.File("good.cdf"));
    std::filesystem::copy_file(dir.File("good.cdf"), dir.File("cut.cdf"));
    // Half the file keeps a valid beginning but lacks the rest, so looking at the signature alone
    // would not reveal the damage.
    std::filesystem::resize_file(dir.File("cut.cdf"), size / 2);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // converter opens it.
    std::ofstream(dir.File("text.cdf")) << "not a chromatogram\n";

    for (const char* name : { "cut.cdf", "text.cdf", "missing.cdf" }) {
        // Cleared on each pass so that the count of one below belongs to this file name.
        ui.messages.clear();
        EXPECT_EQ(converter.ConvertFrom(dir.File(name), dir.File("OUT.PID")), 0) << name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.PID"))) << name;
        ASSERT_EQ(ui.messages.size(), 1u) << name;
        EXPECT_EQ(ui.messages[0].text, "Could not import (ANDI) file: " + dir.File(name) + "!");
        EXPECT_FALSE(ui.messages[0].detail.empty()) << name << ": the reason goes under the message";
    }

    // A destination that cannot be created is named; no file appears.
    ui.messages.clear();
    // The parent directory does not exist, so the file cannot be created although the source is
    // good.
    const std::string nowhere = dir.File("no-such-dir/out.cdf");
    EXPECT_EQ(converter.ConvertTo(own, nowhere), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not export (ANDI) file: " + nowhere + "!");
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(FileConverterTest, ConvertToChoosesTheFormatByTheDestination)
{
    const std::string own = dir.File("RUN5.PID");
    ASSERT_EQ(MakeAnalysis().Save(own), 1);
    struct Case
    {
        const char* destination;
        bool tern;
    };
    // A name containing ".gc" or ".GC" anywhere selects the Tern200 format, so "x.gc.backup" does
    // too. The mixed-case "RUN5.Gc" does not match and is written as a raw file, like the .raw
    // names.
    for (const Case& c : { Case { "RUN5.raw", false }, Case { "RUN5.RAW", false }, Case { "RUN5.GC", true },
             Case { "x.gc.backup", true }, Case { "RUN5.Gc", false } }) {
        ASSERT_EQ(converter.ConvertTo(own, dir.File(c.destination)), 1) << c.destination;
        const std::string head = Head(dir.File(c.destination), 14);
        // The GC file is known by its signature and the raw file by its size: 300 samples of 4
        // bytes are 4 x 15 x 20 = 1200, and with the fixed 1524 and 1824 bytes that makes 4548.
        if (c.tern)
            EXPECT_EQ(head, std::string("GC File V 1.0\0", 14)) << c.destination;
        else
            EXPECT_EQ(std::filesystem::file_size(dir.File(c.destination)), 1524u + 4u * 15u * 20u + 1824u)
                << c.destination;
    }
}

TEST_F(FileConverterTest, AnUnreadableSourceWritesNothing)
{
    // A good file at the destination must survive a failed conversion.
    const std::string existing = dir.File("KEEP.raw");
    ASSERT_EQ(MakeAnalysis().SaveLQ41FormatFile(existing.c_str()), 1);
    const auto size = std::filesystem::file_size(existing);

    // The source has to be read before the destination is opened for writing; opening it first
    // could truncate the good file, and the size check below would fail.
    EXPECT_EQ(converter.ConvertTo(dir.File("MISSING.PID"), existing), 0);
    EXPECT_EQ(std::filesystem::file_size(existing), size);
    EXPECT_EQ(converter.ConvertFrom(dir.File("MISSING.GC"), dir.File("OUT.PID")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.PID")));
    // These two failures arrive through the data library's message hook, unlike the ANDI and
    // Linkway ones, which the tests find in ui.messages.
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_NE(messages.texts[0].find("MISSING.PID"), CString::npos);
    EXPECT_EQ(messages.texts[1], "Could not import (Tern200) file: " + dir.File("MISSING.GC") + "!");
}

TEST_F(FileConverterTest, RawSourceGoesThroughTheLinkwayExchange)
{
    // No such file is needed: the path travels to Linkway as text, and the samples come back in
    // the replies.
    const std::string source = "C:\\DATA\\RUN5.RAW";
    linkway.replies = { { "IN_SAMP_RATE", "15.000000" }, { "IN_RANGE", "1000" }, { "AD_NUM_POINTS", "4" },
        { "RAW_DATA_HANDLE", Samples({ 1000, 2000, 3000, 4000 }) } };
    ASSERT_EQ(converter.ConvertFrom(source, dir.File("RUN5.PID")), 1);
    // The order matters. The file name is poked before anything is asked about it, and the point
    // count that was read is poked back before the samples are requested.
    EXPECT_EQ(linkway.log,
        (std::vector<std::string> { "connect Linkway RAW", "poke RAW_FILE_NAME=" + source, "request IN_SAMP_RATE",
            "request IN_RANGE", "request AD_NUM_POINTS", "poke RAW_POINT_COUNT=4", "request RAW_DATA_HANDLE",
            "disconnect" }));
    // A disconnect that succeeds leaves no conversation behind.
    EXPECT_FALSE(converter.HasConversation());

    CChromatogram back;
    ASSERT_EQ(back.Load(dir.File("RUN5.PID"), 1), 1);
    ASSERT_EQ(back.GetRawStop(), 4);
    // Each value x 10 as a stored sample at signal scale 1: value x 0.001 mV.
    EXPECT_EQ(back.GetRawSamples()[0], 10000);
    EXPECT_EQ(back.GetRawSamples()[3], 40000);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FileConverterTest, LinkwayRepliesAreNotTrustedForSizes)
{
    // Ten points announced, two sent: two are taken.
    linkway.replies
        = { { "IN_SAMP_RATE", "15" }, { "AD_NUM_POINTS", "10" }, { "RAW_DATA_HANDLE", Samples({ 7, 8 }) + "xy" } };
    CChromatogram c;
    // The reply holds 10 bytes: two samples of 4 and the stray "xy". Whole samples are counted, 10
    // / 4 = 2, and the smaller of 2 and the announced 10 wins. IN_RANGE has no reply here, and the
    // read still succeeds.
    ASSERT_EQ(converter.ReadThroughLinkway("/data/a.raw", c), 1);
    EXPECT_EQ(c.GetRawStop(), 2);

    // A negative or unreadable count asks for nothing.
    for (const char* count : { "-5", "many", "" }) {
        linkway.log.clear();
        linkway.replies["AD_NUM_POINTS"] = count;
        CChromatogram none;
        // Each of these texts ends up as a count of 0, which is still poked, as the log check
        // shows; the read then fails and the chromatogram stays empty, even though sample bytes
        // are waiting in the reply.
        EXPECT_EQ(converter.ReadThroughLinkway("/data/a.raw", none), 0) << count;
        EXPECT_EQ(none.GetRawStop(), 0);
        EXPECT_NE(std::find(linkway.log.begin(), linkway.log.end(), "poke RAW_POINT_COUNT=0"), linkway.log.end());
    }
}

TEST_F(FileConverterTest, LinkwayNotRunningIsReportedAndNothingIsWritten)
{
    // Connect now returns 0, so the converter has no conversation to work with.
    linkway.connects = 0;
    EXPECT_EQ(converter.ConvertFrom("/data/RUN5.RAW", dir.File("RUN5.PID")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("RUN5.PID")));
    ASSERT_EQ(ui.messages.size(), 1u);
    // The text after the last colon is what GetError returned, so the user learns the client's own
    // reason.
    EXPECT_EQ(
        ui.messages[0].text, "Could not read Lindquay file /data/RUN5.RAW through Linkway: Linkway is not running");
    // There is no disconnect entry, because a conversation that was not opened needs no ending.
    EXPECT_EQ(linkway.log, std::vector<std::string> { "connect Linkway RAW" });
}

TEST_F(FileConverterTest, AConversationLeftOpenIsEndedFirst)
{
    linkway.replies = { { "IN_SAMP_RATE", "15" }, { "AD_NUM_POINTS", "1" }, { "RAW_DATA_HANDLE", Samples({ 5 }) } };
    // A Disconnect that returns 0 makes the converter keep the conversation, and HasConversation
    // stays true after the read.
    linkway.disconnects = 0;
    CChromatogram c;
    converter.ReadThroughLinkway("/data/a.raw", c);
    EXPECT_TRUE(converter.HasConversation());
    linkway.disconnects = 1;
    // Emptied so that the first entries belong to the second read, which has to end the old
    // conversation before connecting again.
    linkway.log.clear();
    converter.ReadThroughLinkway("/data/a.raw", c);
    // Guards the two index accesses below against a shorter log.
    ASSERT_GE(linkway.log.size(), 2u);
    EXPECT_EQ(linkway.log[0], "disconnect");
    EXPECT_EQ(linkway.log[1], "connect Linkway RAW");
    EXPECT_FALSE(converter.HasConversation());
}

namespace {

// A trivial format that exists only here: the samples as decimal lines.
int WritePlain(CChromatogram& c, const CString& path, std::string* reason)
{
    std::ofstream out(path);
    for (int32_t sample : c.GetRawSamples())
        out << sample << '\n';
    // The flush pushes out buffered text before the stream is tested, so an error while writing is
    // caught as well as a file that did not open. The reason is set on failure alone.
    if (out.flush())
        return 1;
    *reason = "cannot write";
    return 0;
}

int ReadPlain(CChromatogram& c, const CString& path, unsigned char detector, std::string* reason)
{
    std::ifstream in(path);
    std::vector<int32_t> samples;
    // Reading stops at the first text that is not an integer or at the end of the file. A file
    // that cannot be opened gives no samples either, so it ends in the same error as an empty one.
    for (int32_t sample = 0; in >> sample;)
        samples.push_back(sample);
    if (samples.empty()) {
        *reason = "no samples";
        return 0;
    }
    c.SetData(static_cast<int>(samples.size()), samples.data(), static_cast<int>(samples.size()));
    // The format stores no detector, so the one passed in by the caller is used.
    c.SetDetector(detector);
    return 1;
}

} // namespace

// Adding a format is one table row: the dialogs offer it, the name rule finds
// it, both commands convert through it and its failures name it.
TEST_F(FileConverterTest, AFormatAddedToTheTableIsOfferedAndConverted)
{
    // "Plain" is both the key for removing the row and the word shown in error messages.
    // EndsInAnyCase compares ".smp" with the end of the name, which is why "run5.gc.SMP" below is
    // taken for this format.
    const CChromatogramFormat plain { "Plain", "plain sample file", "Plain samples", ".smp",
        CChromatogramFormat::EndsInAnyCase, ReadPlain, WritePlain, false, false, false, 5, "samples only" };
    // The table is shared beyond this test, so the row has to be taken out again.
    AddChromatogramFormat(plain);
    // A destructor does the removal because a failed ASSERT returns from the test at once; the row
    // must not stay behind for the tests that follow.
    struct Restore
    {
        ~Restore() { RemoveChromatogramFormat("Plain"); }
    } restore;

    EXPECT_EQ(ChromatogramFormatFilter(true),
        "Lindquay Raw file (*.RAW)|*.raw|Tern200 Analysis (*.GC)|*.gc|ANDI Chromatogram (*.CDF)|*.cdf|"
        "Plain samples (*.SMP)|*.smp||");
    const std::string own = dir.File("RUN5.ECD");
    ASSERT_EQ(MakeAnalysis().Save(own), 1);
    ui.files = { own, dir.File("run5.gc.SMP") }; // the ending decides over ".gc"
    converter.OnConvertTo();
    ui.files = { dir.File("run5.gc.SMP"), dir.File("BACK.ECD") };
    converter.OnConvertFrom();
    // The second dialog of the first command was the destination of Convert To, so it uses the
    // upper-case form of the filter.
    EXPECT_EQ(ui.dialogFilters[1], ChromatogramFormatFilter(false));
    EXPECT_NE(ui.dialogFilters[1].find("Plain samples (*.SMP)|*.SMP|"), CString::npos);

    CChromatogram back;
    ASSERT_EQ(back.Load(dir.File("BACK.ECD"), 1), 1);
    EXPECT_EQ(back.GetRawSamples(), MakeAnalysis().GetRawSamples());
    // MakeAnalysis sets detector 1, yet 0 comes back: the value follows from the .ECD destination,
    // not from the original analysis.
    EXPECT_EQ(back.GetDetector(), 0) << "the reader is given the destination's detector";
    EXPECT_TRUE(linkway.log.empty());

    // Creates a file of zero length, which opens normally but yields no samples.
    std::ofstream(dir.File("empty.smp")).flush();
    EXPECT_EQ(converter.ConvertFrom(dir.File("empty.smp"), dir.File("OUT.PID")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.PID")));
    // The two conversions above left no messages, so this single one comes from the empty file.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not import (Plain) file: " + dir.File("empty.smp") + "!");
    EXPECT_EQ(ui.messages[0].detail, "no samples");
    EXPECT_TRUE(messages.texts.empty());
}
