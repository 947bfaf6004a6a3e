// orvtool assay, identify and send-assay on assay and analysis files.

#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "data/LittleEndian.h"
#include "document/GravikDoc.h"
#include "integrator/SyntheticChromatogram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// Writes an assay and an analysis that differ on purpose in instrument and integration method,
// then runs the tool on them. The files, the dumps and the captured standard error share one
// temporary directory per test.
class OrvAssayTool : public ::testing::Test
{
protected:
    ToolRun Run(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("err.txt")); }

    // PID column A: benzene at 30 s with a two-point curve, toluene at 70 s;
    // a manual integration method that finds both peaks of WriteAnalysis.
    std::string WriteAssay(int extraCompounds = 0)
    {
        ScriptedUiServices ui;
        CGravikDoc doc;
        // Differs from the P-9 of WriteAnalysis, which is what brings up the instrument warning in
        // the identify test.
        doc.SetSerialNumber("P-7");
        doc.SetColumnName(0, "Porous polymer");
        doc.SetDetector(CGravikDoc::kDetectorPID);
        doc.SetColumn(0);
        CLibraryCompound benzene;
        benzene.SetFields("Benzene", 100.0f, 30.0f, 1, 0, 1, 10.0f, 10.0f, kCalibrateClosest, 0);
        benzene.AddFitPoint(10.0f, 5.0f);
        doc.AddCompound(benzene);
        CLibraryCompound toluene;
        toluene.SetFields("Toluene", 100.0f, 70.0f, 1, 0, 1, 10.0f, 10.0f, kCalibrateClosest, 0);
        doc.AddCompound(toluene);
        // The extra compounds follow one second apart from 100 s, clear of benzene and toluene.
        for (int i = 0; i < extraCompounds; ++i) {
            CLibraryCompound c;
            c.SetFields(QuelFormat("Extra%02d", i), 100.0f, 100.0f + static_cast<float>(i), 1, 0, 1, 10.0f, 1.0f, 0, 0);
            doc.AddCompound(c);
        }
        CIntMethod method;
        method.SetMode(0);
        method.SetManualSlopeUp(0.1f);
        method.SetManualSlopeDown(0.1f);
        // Low enough to keep both peaks. The analysis file asks for 50 instead, so the peaks found
        // show whose method was used.
        method.SetManualMinHeight(1.0f);
        doc.SetIntMethod(method);
        std::string path = m_dir.File("BTEX.APP");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(doc.SaveAssay(CString(path)), 1);
        return path;
    }

    // A PID analysis of column A from another instrument, with two peaks and
    // a method that finds none.
    std::string WriteAnalysis()
    {
        Synthetic::Run run;
        run.storedCount = 1500;
        run.baseline = 2.0;
        run.peaks = { { 30.0, 30.0, 1.0, 1.0 }, { 70.0, 8.0, 1.5, 1.0 } };
        Synthetic::Samples samples = Synthetic::Generate(run);
        CChromatogram c;
        c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
            static_cast<float>(samples.packFactor));
        c.SetDetector(1);
        c.SetColumn(0);
        c.SetInstrument("P-9");
        c.SetMode(0);
        // With this limit the analysis's own method reports no peak, so two peaks after identify
        // can come only from the assay's method.
        c.SetManualMinHeight(50.0f);
        CString path(m_dir.File("RUN1.PID"));
        EXPECT_TRUE(c.Save(path));
        return path;
    }

    TempDir m_dir;
};

TEST_F(OrvAssayTool, AssayPrintsTheReport)
{
    std::string assay = WriteAssay();
    ToolRun run = Run({ "assay", assay });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
    EXPECT_EQ(run.out.rfind("ASSAY REPORT: ", 0), 0u) << run.out;
    // Both detectors are expected although WriteAssay fills in only PID.
    for (const char* line : { "DETECTOR: ECD\n", "DETECTOR: PID\n", "COLUMN A:  Porous polymer\n",
             "INTEGRATION METHOD:", "LIBRARY:\n", "Manual Integration" })
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    // The library table's columns under their headers.
    EXPECT_NE(run.out.find("        Compound Name        R.T.(s)   Cal         Alarm      Window% Calibration method\n"
                           "        ______"),
        std::string::npos)
        << run.out;
    // The numbers come from SetFields in WriteAssay: retention 30 s, calibration 10, alarm 100 and
    // window 10.
    EXPECT_NE(
        run.out.find("        Benzene                30.0   10.00 PPM     100 PPM     10    Closest, no averaging\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Curve fit:"), std::string::npos);

    // A missing argument is a usage error and gives 2, while a file that cannot be opened gives 1.
    EXPECT_EQ(Run({ "assay" }).exitCode, 2);
    ToolRun missing = Run({ "assay", m_dir.File("NONE.APP") });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(
        missing.err, "orvtool: Could not open file \"" + m_dir.File("NONE.APP") + "\"! (no such file or directory)\n");
}

TEST_F(OrvAssayTool, IdentifyUsesTheAssaysMethodAndLibrary)
{
    std::string assay = WriteAssay();
    std::string analysis = WriteAnalysis();
    // With --write the result goes back into the analysis file, which is loaded again below to
    // check what was stored.
    ToolRun run = Run({ "identify", analysis, "--assay", assay, "--write" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("PEAK REPORT:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Benzene"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Toluene"), std::string::npos) << run.out;
    // The questions of the analysis check, answered yes.
    EXPECT_NE(run.err.find("orvtool: warning: This Assay was not intended to be used with the Instrument used to "
                           "acquire these results."),
        std::string::npos)
        << run.err;
    // WriteAnalysis names no assay, hence this second warning.
    EXPECT_NE(run.err.find("orvtool: warning: No Assay was used with this analysis!"), std::string::npos);

    CChromatogram saved;
    ASSERT_TRUE(saved.Load(CString(analysis), 1));
    // The file name alone is stored, without its directory.
    EXPECT_EQ(saved.GetAssayName(), "BTEX.APP");
    ASSERT_EQ(saved.GetPeakCount(), 2);
    CPeak first;
    ASSERT_TRUE(saved.GetPeak(0, &first));
    EXPECT_EQ(first.GetName(), "Benzene");
    // The assay's limit has replaced the 50 that WriteAnalysis saved, so the method itself was
    // written and not just its peaks.
    EXPECT_EQ(saved.GetManualMinHeight(), 1.0f);

    // The analysis, the option and the option's value are each required.
    EXPECT_EQ(Run({ "identify", analysis }).exitCode, 2);
    EXPECT_EQ(Run({ "identify", "--assay", assay }).exitCode, 2);
    EXPECT_EQ(Run({ "identify", analysis, "--assay" }).exitCode, 2);
}

TEST_F(OrvAssayTool, SendAssayDumpsEveryRecord)
{
    std::string assay = WriteAssay();
    std::string dump = m_dir.File("dump");
    ToolRun run = Run({ "send-assay", assay, "--dump", dump });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err; // sent as to its own instrument: no questions
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dump))
        names.insert(entry.path().filename().string());
    // 18 files in all. The set also drops nothing, since file names in one directory are unique.
    EXPECT_EQ(names.size(), 1u + 3u + 6u + 6u + 2u); // header, methods, int. methods, terminators, 2 compounds
    // Compound records are 90 bytes long: benzene at 0, toluene at 90, and the terminator after
    // them at 180. Offset 2250 is 25 records on, in an ECD library that WriteAssay leaves empty,
    // so a terminator stands there at once.
    for (const char* name :
        { "type14-off0000.bin", "type04-off0068.bin", "type06-off0034-ecd.bin", "type06-off0000.bin",
            "type01-off0000.bin", "type01-off0090.bin", "type01-off0180.bin", "type01-off2250-ecd.bin" })
        EXPECT_EQ(names.count(name), 1u) << name;
    std::string header = ReadAll(dump + "/type14-off0000.bin");
    // The name is padded with spaces to 17 characters and closed by a zero byte. The explicit
    // length 18 keeps that byte in the expected string.
    EXPECT_EQ(header.substr(0, 18), std::string("BTEX.APP         \0", 18));
    std::string benzene = ReadAll(dump + "/type01-off0000.bin");
    ASSERT_EQ(benzene.size(), 90u);
    CByteBlock b(benzene.data(), benzene.size());
    EXPECT_EQ(b.GetText(0, 20), "Benzene");
    EXPECT_EQ(b.GetU16(28), 300);
    // A terminator is the same whether it follows compounds or stands in an empty library.
    EXPECT_EQ(ReadAll(dump + "/type01-off0180.bin"), std::string(ReadAll(dump + "/type01-off2250-ecd.bin")));
    EXPECT_NE(run.out.find("type14-off0000.bin\t20 bytes"), std::string::npos);
}

TEST_F(OrvAssayTool, SendAssayRefusesAnOversizedLibrary)
{
    // With a terminator these would need 26 records of 90 bytes, 2340 bytes, which is more than
    // the 2250 between the library offsets seen in the test above.
    std::string assay = WriteAssay(23); // 25 compounds in PID A
    std::string dump = m_dir.File("dump");
    ToolRun run = Run({ "send-assay", assay, "--dump", dump });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("A - PID"), std::string::npos) << run.err;
    // The refusal comes before anything is written, so not even the directory is made.
    EXPECT_FALSE(std::filesystem::exists(dump));
    // Without --dump the command is a usage error, whatever the size of the library.
    EXPECT_EQ(Run({ "send-assay", assay }).exitCode, 2);
}

} // namespace
