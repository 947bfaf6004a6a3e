// orvtool on analysis files: the analysis report, conversion to and from the
// foreign formats, and the samples as CSV.

#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "data/ChromatogramFormats.h"
#include "print/PrinterString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The analysis is built in memory with known values and saved through the library, so expected
// results can be worked out from MakeAnalysis instead of from a stored file.
class OrvToolAnalysis : public ::testing::Test
{
protected:
    // The runs of a test share one stderr path and so must follow one another; ToolRun.err holds
    // the text of its own run.
    ToolRun RunTool(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("stderr.txt")); }

    // 1000 samples at signal scale 10 (past the first segment of the time
    // axis), two peaks and notes.
    static CChromatogram MakeAnalysis()
    {
        CChromatogram c;
        std::vector<int32_t> samples(1000);
        // A steady ramp gives each sample its own value, so a shifted or dropped sample shows up.
        // Sample 0 is -1, sample 100 is 499 and sample 999 is 4994.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int32_t>(i) * 5 - 1;
        c.SetData(static_cast<int>(samples.size()), samples.data(), -1);
        c.SetSignalScale(10.0f);
        c.SetTime(CQuelTime(2004, 3, 9, 8, 30, 0));
        c.SetDetector(1);
        c.SetColumn(2);
        c.SetTag("Well 7");
        c.SetInstrument("PX0042");
        c.SetNotes("Windy\r\nsecond line");
        const char* names[] = { "Benzene", "Toluene" };
        // The second peak lies 30 seconds after the first, with twice the area and the next
        // status: retention time 50.5, area 300.5, status 2. These values are exact in a float, so
        // tests may compare them with equality when no rounding is expected.
        for (int i = 0; i < 2; ++i) {
            CPeak p;
            p.SetName(names[i]);
            p.SetRetentionTime(20.5f + 30 * i);
            p.SetStartTime(18.0f + 30 * i);
            p.SetEndTime(24.0f + 30 * i);
            p.SetHeight(2.5f);
            p.SetArea(150.25f * (i + 1));
            p.SetConcentration(1.5f);
            p.SetStatus(static_cast<unsigned char>(i + 1));
            c.AddPeak(p);
        }
        return c;
    }

    // Save returns 1 on success. The contents are the same whatever the name, so a .PID and an
    // .ecd file written here differ in name alone.
    std::string WriteAnalysis(const std::string& name)
    {
        std::string path = m_dir.File(name);
        EXPECT_EQ(MakeAnalysis().Save(path), 1);
        return path;
    }

    TempDir m_dir;
};

// Checks the tool against the library's own printing instead of a stored copy of the report, so a
// change in layout does not break it as long as both follow.
TEST_F(OrvToolAnalysis, ReportPrintsTheFullAnalysisReport)
{
    std::string pid = WriteAnalysis("A0309.PID");
    std::string ecd = WriteAnalysis("A0309.ecd");
    ToolRun run = RunTool({ "report", pid, ecd });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");

    CChromatogram analysis;
    ASSERT_EQ(analysis.Load(pid, 1), 1);
    CPrinterString printer;
    analysis.Print(&printer, 31);
    const std::string report = printer.GetPrintString();
    // Both files hold the same analysis, so one report text serves for both. Only the path in the
    // File line differs, and one newline separates the two reports.
    EXPECT_EQ(run.out, "File: " + pid + "\n" + report + "\nFile: " + ecd + "\n" + report);
    // The comparison above would also pass if both sides lacked a section, so the main headings
    // and some known contents are looked for by name.
    for (const char* piece : { "RESULTS:", "INTEGRATION METHOD:", "NOTES:", "Windy", "PEAK REPORT:", "Toluene" })
        EXPECT_NE(report.find(piece), std::string::npos) << piece;
}

TEST_F(OrvToolAnalysis, ConvertsToTernAndLindquayAndBack)
{
    std::string pid = WriteAnalysis("RUN5.PID");
    // The lower-case extension is deliberate input: the size and signature checks below need it to
    // select the Tern200 format just as .GC does.
    std::string gc = m_dir.File("RUN5.gc");
    std::string raw = m_dir.File("RUN5.RAW");
    std::string back = m_dir.File("RUN5-again"); // written as named
    // The order matters, since the third conversion reads the file that the first one writes.
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "convert", pid, gc }, { "convert", pid, raw }, { "convert", gc, back } }) {
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 0) << args[2];
        EXPECT_EQ(run.err, "") << args[2];
        EXPECT_EQ(run.out, "") << args[2];
    }

    std::string tern = ReadAll(gc);
    // The length is given because the signature includes its terminating NUL. Built from the bare
    // literal, the string would stop at 13 characters and never equal the 14 read.
    EXPECT_EQ(tern.substr(0, 14), std::string("GC File V 1.0\0", 14));
    // 1488 bytes come before the peaks, each of the two peaks takes 60 and each of the 1000
    // samples 2. With the fixed parts of 16, 24 and 386 bytes the file has 4034.
    EXPECT_EQ(tern.size(), 1488u + 2 * 60 + 16 + 24 + 1000 * 2 + 386);
    // 1000 stored samples end at time position 1042: 69 whole seconds.
    EXPECT_EQ(ReadAll(raw).size(), 1524u + 69 * 15 * 4 + 1824);

    CChromatogram original = MakeAnalysis();
    CChromatogram converted;
    ASSERT_EQ(converted.Load(back, 1), 1);
    ASSERT_EQ(converted.GetPeakCount(), 2);
    EXPECT_EQ(converted.PeakAt(1)->GetName(), "Toluene");
    // The time may be rounded on its way through the Tern200 file, hence the tolerance; the area
    // below must come back exactly.
    EXPECT_NEAR(converted.PeakAt(1)->GetRetentionTime(), 50.5f, 1e-5);
    EXPECT_EQ(converted.PeakAt(1)->GetStatus(), 2);
    EXPECT_EQ(converted.PeakAt(1)->GetArea(), 300.5f);
    // 18 is the length of the notes as set, CRLF included. Anything that follows them after the
    // conversion is not compared.
    EXPECT_EQ(converted.GetNotes().substr(0, 18), "Windy\r\nsecond line");
    // Fatal, because the next line reads sample 100 and must not index a shorter trace.
    ASSERT_EQ(converted.GetRawStop(), 1000);
    EXPECT_EQ(converted.GetRawSamples()[100], 499);
}

// The examples through the conversions a user runs: a Tern200 file keeps
// every field it holds through .GC -> .PID -> .GC, and an analysis every
// field through .PID -> .cdf -> .PID.
TEST_F(OrvToolAnalysis, ConversionsOfTheExamplesKeepEveryFieldTheFormatsHold)
{
    const std::string examples = EXAMPLES_DIR;
    const std::string gc = examples + "/RUN0001.GC", pid = m_dir.File("FROM.PID"), ecd = m_dir.File("FROM.ECD");
    const std::string again = m_dir.File("AGAIN.GC");
    // One .GC file is converted to both names because the destination's extension decides the
    // detector: .PID must give 1 and .ECD 0 below. The last conversion needs the .PID file made by
    // the first.
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "convert", gc, pid }, { "convert", gc, ecd }, { "convert", pid, again } })
        ASSERT_EQ(RunTool(args).exitCode, 0) << args[2];
    CChromatogram fromGc, fromGcEcd, source;
    ASSERT_EQ(fromGc.Load(pid, 1), 1);
    ASSERT_EQ(fromGcEcd.Load(ecd, 1), 1);
    ASSERT_EQ(source.Load(examples + "/RUN0001.PID", 1), 1); // what RUN0001.GC was written from
    EXPECT_EQ(fromGc.GetTime(), CQuelTime(2026, 11, 3, 9, 15, 0));
    EXPECT_EQ(fromGc.GetDetector(), 1);
    EXPECT_EQ(fromGcEcd.GetDetector(), 0);
    EXPECT_EQ(fromGc.GetNotes(), source.GetNotes());
    EXPECT_EQ(fromGc.GetColumnTemp(), source.GetColumnTemp());
    // The Tern200 file keeps this temperature in whole degrees, so a fixed number is expected here
    // and not the source's own value.
    EXPECT_EQ(fromGc.GetAmbientTemp(), 21.0f) << "whole degrees";
    EXPECT_EQ(fromGc.GetMode(), source.GetMode());
    EXPECT_EQ(fromGc.GetFilterSetting(), source.GetFilterSetting());
    EXPECT_EQ(fromGc.GetManualSlopeUp(), source.GetManualSlopeUp());
    EXPECT_EQ(fromGc.GetManualMinHeight(), source.GetManualMinHeight());
    EXPECT_EQ(fromGc.GetIntDelay(), source.GetIntDelay());
    // The time comes from the length of the trace, so it is checked with a tolerance against a
    // fixed number and not against the source.
    EXPECT_NEAR(fromGc.GetAnalysisTime(), 568.5f, 0.1f) << "the trace's length";
    ASSERT_EQ(fromGc.GetPeakCount(), source.GetPeakCount());
    for (int i = 0; i < source.GetPeakCount(); ++i) {
        EXPECT_EQ(fromGc.PeakAt(i)->GetName(), source.PeakAt(i)->GetName());
        EXPECT_EQ(fromGc.PeakAt(i)->GetConcentration(), source.PeakAt(i)->GetConcentration());
    }
    const std::string original = ReadAll(gc), written = ReadAll(again);
    // Equal sizes are required first, since the loop below uses one index for both strings.
    ASSERT_EQ(written.size(), original.size());
    const size_t window = 1488 + static_cast<size_t>(source.GetPeakCount()) * 60; // scaled on reading
    // Compares byte by byte but passes over the 16 bytes from window on, which directly follow the
    // peak records. It stops at the first difference, so one shifted field does not produce
    // thousands of failures.
    for (size_t i = 0; i < original.size(); ++i)
        if ((i < window || i >= window + 16) && written[i] != original[i]) {
            ADD_FAILURE() << "AGAIN.GC differs from RUN0001.GC at byte " << i;
            break;
        }

    for (const char* name : { "RUN0001.PID", "RUN0002.ECD" }) {
        SCOPED_TRACE(name);
        // The result keeps the name of its source and so its extension. X.cdf is written anew in
        // each round.
        const std::string from = examples + "/" + name, cdf = m_dir.File("X.cdf"), back = m_dir.File(name);
        ASSERT_EQ(RunTool({ "convert", from, cdf }).exitCode, 0);
        ASSERT_EQ(RunTool({ "convert", cdf, back }).exitCode, 0);
        const std::string before = RunTool({ "report", from }).out, after = RunTool({ "report", back }).out;
        // The first line of a report names the file, and the two paths differ, so both texts are
        // compared from their first line break on.
        EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));
        CChromatogram a, b;
        ASSERT_EQ(a.Load(from, 1), 1);
        ASSERT_EQ(b.Load(back, 1), 1);
        // From here on values are compared with plain equality, floats included, so the ANDI file
        // has to carry them without rounding.
        EXPECT_EQ(b.GetRawSamples(), a.GetRawSamples());
        EXPECT_EQ(b.GetAssayName(), a.GetAssayName());
        EXPECT_EQ(b.GetAssayID(), a.GetAssayID());
        EXPECT_EQ(b.GetChannel(), a.GetChannel());
        EXPECT_EQ(b.GetColumn(), a.GetColumn());
        EXPECT_EQ(b.GetDetector(), a.GetDetector());
        EXPECT_EQ(b.GetResultNumber(), a.GetResultNumber());
        EXPECT_EQ(b.GetDetectorTemp(), a.GetDetectorTemp());
        EXPECT_EQ(b.GetAnalysisTime(), a.GetAnalysisTime());
        EXPECT_EQ(b.GetOvenSetTemp(), a.GetOvenSetTemp());
        EXPECT_EQ(b.GetMinArea(), a.GetMinArea());
        EXPECT_EQ(b.GetAutoSlopeUp(), a.GetAutoSlopeUp());
        for (int k = 0; k < CChromatogram::kKFactorCount; ++k)
            EXPECT_EQ(b.GetKFactor(k), a.GetKFactor(k)) << "k-factor " << k;
        // Fatal, so that the loop never asks for a peak that the converted analysis does not have.
        ASSERT_EQ(b.GetPeakCount(), a.GetPeakCount());
        for (int i = 0; i < a.GetPeakCount(); ++i) {
            EXPECT_EQ(b.PeakAt(i)->GetStatus(), a.PeakAt(i)->GetStatus()) << "peak " << i;
            EXPECT_EQ(b.PeakAt(i)->GetMark(), a.PeakAt(i)->GetMark()) << "peak " << i;
        }
    }
}

// Each case runs the tool once and checks the exit code, the complete error text and that no
// output file appeared.
TEST_F(OrvToolAnalysis, ConvertReportsEveryFailureAndWritesNothing)
{
    std::string pid = WriteAnalysis("RUN5.PID");
    std::string missing = m_dir.File("missing.PID");
    std::string fake = m_dir.File("fake.PID");
    std::ofstream(fake) << "not an analysis";
    std::string shortGc = m_dir.File("short.GC");
    // Just the 13 visible characters of the signature, with neither its NUL nor any data after it,
    // so the import must report a file cut short.
    std::ofstream(shortGc) << "GC File V 1.0";
    // A path without extension; the cases add the one they need, and the check at the end looks
    // for each of those.
    std::string out = m_dir.File("out");
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        { { "convert", missing, out + ".GC" }, 1, "Could not open file: " + missing + "! (no such file or directory)" },
        { { "convert", fake, out + ".GC" }, 1, fake + ": not an analysis file" },
        { { "convert", shortGc, out + ".PID" }, 1,
            "Could not import (Tern200) file: " + shortGc
                + "! (cut short, or more samples or peaks than a Tern200 file holds)" },
        { { "convert", pid, out + ".txt" }, 2,
            out + ".txt: the destination must be a Tern200 (.GC), Lindquay (.RAW) or ANDI (.cdf) file" },
        { { "convert", m_dir.File("in.RAW"), out + ".PID" }, 2,
            m_dir.File("in.RAW") + ": Lindquay raw files are read through Linkway, which orvtool does not use" },
        { { "convert", pid }, 2, "convert: give a source and a destination (usage: orvtool convert SRC DST)" },
        { { "convert", pid, m_dir.File("no-dir/out.RAW") }, 1,
            "Could not export (Lindquay) file: " + m_dir.File("no-dir/out.RAW") + "! (no such file or directory)" },
    };
    for (const auto& c : cases) {
        ToolRun run = RunTool(c.args);
        // One case gives a source and no destination, and args[2] would lie past its end.
        std::string what = c.args.size() > 2 ? c.args[1] + " " + c.args[2] : "two arguments";
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        // Compares the whole of stderr, so a second message or a missing line break fails as well.
        EXPECT_EQ(run.err, "orvtool: " + c.message + "\n") << what;
        for (const char* extension : { ".GC", ".PID", ".txt" })
            EXPECT_FALSE(std::filesystem::exists(out + extension)) << what;
    }
}

// The help is read from the format table, so it names every format there.
TEST_F(OrvToolAnalysis, ConvertHelpListsTheFormatTable)
{
    ToolRun run = RunTool({ "convert", "--help" });
    ASSERT_EQ(run.exitCode, 0);
    // Goes through the table itself, so a format added there is checked without a change here.
    for (const CChromatogramFormat& format : ChromatogramFormats()) {
        // The space after the extension keeps a longer one with the same beginning from matching.
        EXPECT_NE(run.out.find(std::string(format.extension) + " "), std::string::npos) << format.name;
        EXPECT_NE(run.out.find(format.noun), std::string::npos) << format.name;
        EXPECT_NE(run.out.find(format.keeps), std::string::npos) << format.name;
    }
}

// Covers the stretched end of the time axis as well as its start, then the failure, usage and help
// paths of the command.
TEST_F(OrvToolAnalysis, SamplesAreOneCsvLinePerStoredSample)
{
    std::string pid = WriteAnalysis("RUN5.PID");
    ToolRun run = RunTool({ "samples", pid });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Exactly one line per sample means that the output has no heading line.
    ASSERT_EQ(lines.size(), 1000u);
    // Sample x 10 x 0.0001 mV; the time positions spread to two per sample after 960.
    EXPECT_EQ(lines[0], "0.0000,-0.0010");
    // Sample 1 is 4, so 4 x 10 x 0.0001 = 0.0040 mV, at 1 / 15 = 0.0667 s.
    EXPECT_EQ(lines[1], "0.0667,0.0040");
    EXPECT_EQ(lines[960], "64.0000,4.7990");
    // Sample 960 is at position 960 / 15 = 64 s. The next one is two positions on, 962 / 15 =
    // 64.1333 s, and sample 999 reaches 960 + 39 x 2 = 1038, which is 69.2 s.
    EXPECT_EQ(lines[961], "64.1333,4.8040");
    EXPECT_EQ(lines[999], "69.2000,4.9940");

    ToolRun missing = RunTool({ "samples", m_dir.File("none.PID") });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(
        missing.err, "orvtool: Could not open file: " + m_dir.File("none.PID") + "! (no such file or directory)\n");
    // Leaving out the file is a usage error with code 2, unlike the unreadable file above with
    // code 1.
    EXPECT_EQ(RunTool({ "samples" }).exitCode, 2);
    ToolRun help = RunTool({ "samples", "--help" });
    EXPECT_NE(help.out.find("time in seconds"), std::string::npos);
    EXPECT_NE(help.out.find("signal in mV"), std::string::npos);
}

} // namespace
