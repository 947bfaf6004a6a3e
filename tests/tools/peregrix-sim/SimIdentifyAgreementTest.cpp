// The simulated instrument and `orvtool identify` name and quantify the same
// analysis with the same assay alike: both use the program's identifier.

#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "document/Assay.h"
#include "document/AssaySender.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/SampleRecord.h"
#include "peregrix-sim/SimInstrument.h"
#include "quelio/ArchiveFile.h"
#include "quelio/InstrumentLink.h"
#include "quelio/PacketTypes.h"

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <string>

namespace {

// Hands each record of the assay transfer straight to the instrument.
class InstrumentLink : public IInstrumentLink
{
public:
    // Keeps only a reference, so the instrument must outlive the link.
    explicit InstrumentLink(CSimInstrument& instrument)
        : m_instrument(instrument)
    { }
    // Delivers the packet within the call, so nothing is queued when it returns 1. Each piece is
    // marked as the last of its record, and the offset has to fit in 16 bits.
    int SendData(int type, int control, const void* data, int offset, int length) override
    {
        m_instrument.OnPacket(static_cast<uint8_t>(type), static_cast<uint8_t>(control | QUEL_CONTROL_LAST),
            static_cast<uint16_t>(offset), static_cast<const uint8_t*>(data), static_cast<size_t>(length));
        return 1;
    }
    int GetSendStatus() override { return 0; }

private:
    CSimInstrument& m_instrument;
};

struct CompoundSpec
{
    const char* name;
    float retentionTime; // s
    float area; // mV.s of the calibration point; 0: no calibration
    float concentration; // ppm at that area
    float alarmLevel; // ppm
    float kFactor;
};

// The name goes into the assay's file name and the test name, so keep it to letters, digits and
// underscores. The one column serves both detectors.
struct AgreementCase
{
    const char* name;
    int column;
    std::vector<CompoundSpec> pid;
    std::vector<CompoundSpec> ecd;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AgreementCase.
void PrintTo(const AgreementCase& c, std::ostream* os)
{
    *os << c.name;
}

CLibraryCompound MakeCompound(const CompoundSpec& spec)
{
    CLibraryCompound c;
    c.SetFields(
        spec.name, spec.alarmLevel, spec.retentionTime, 1, 0, 1, spec.concentration, 6.0f, kCalibrateClosest, 0);
    // An area of 0 adds no point: Styrene has its 10 ppm in the fields above but no calibration,
    // whereas Benzene gets the point 250 mV.s at 10 ppm.
    if (spec.area > 0)
        c.AddFitPoint(spec.area, spec.concentration);
    c.SetKFactor(spec.kFactor);
    c.RecalcFit();
    return c;
}

// Named peaks of a chromatogram with their concentrations.
std::map<CString, float> Named(const CChromatogram& c)
{
    std::map<CString, float> named;
    // Should two peaks share a name, the later one's concentration replaces the earlier.
    for (int i = 0; i < c.GetPeakCount(); ++i)
        if (c.PeakAt(i)->GetName() != "Unknown")
            named[c.PeakAt(i)->GetName()] = c.PeakAt(i)->GetConcentration();
    return named;
}

class SimIdentifyAgreement : public ::testing::TestWithParam<AgreementCase>
{
protected:
    TempDir m_dir;
};

} // namespace

// The same assay goes to the tool as a file and to the instrument through the link. After one
// simulated run, each detector's analysis is taken from the instrument's log, saved, identified
// again by the tool and compared by name.
TEST_P(SimIdentifyAgreement, OrvtoolIdentifyGivesTheInstrumentsNamesAndConcentrations)
{
    const AgreementCase& param = GetParam();
    CAssay assay;
    const std::string assayPath = m_dir.File(std::string(param.name) + ".APP");
    assay.SetAssayName(CString(assayPath));
    for (int c = 0; c < CAssay::kColumns; ++c) {
        CMethod method;
        method.SetAnalysisTime(90.0f);
        assay.SetMethod(c, method);
    }
    for (const CompoundSpec& s : param.pid)
        ASSERT_EQ(assay.AddCompound(CAssay::kDetectorPID, param.column, MakeCompound(s)), 1);
    for (const CompoundSpec& s : param.ecd)
        ASSERT_EQ(assay.AddCompound(CAssay::kDetectorECD, param.column, MakeCompound(s)), 1);
    {
        // The file is closed before the tool reads it, and a failed close stops the test here.
        CArchiveFile file;
        ASSERT_TRUE(file.Open(assayPath.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite));
        assay.ArchiveOut(file);
        ASSERT_TRUE(file.Close());
    }

    CSimOptions options;
    options.seed = 11;
    options.speed = 50;
    CSimInstrument instrument(options);
    instrument.SetSender([](CSimRecord) {});
    instrument.SetIdleQuery([] { return true; });
    InstrumentLink link(instrument);
    CAssaySender sender;
    // The assay has to arrive before the start command, so that the run is identified with it.
    sender.Send(assay, link);
    instrument.OnPacket(QUEL_CMD_START, QUEL_CONTROL_PID, static_cast<uint16_t>(param.column), nullptr, 0);
    int64_t ms = 0;
    // Advance takes the total time so far, not a step. Each 100 ms is 5 s for the instrument at
    // speed 50, and the limit of 60000 ms ends the loop if the run never finishes.
    while (instrument.GetFinishedRuns() == 0 && ms < 60000)
        instrument.Advance(ms += 100);
    ASSERT_EQ(instrument.GetFinishedRuns(), 1);

    int compared = 0;
    for (const CSimInstrument::LogEntry& entry : instrument.GetLog()) {
        if (entry.voc)
            continue;
        const bool ecd = (entry.control & QUEL_CONTROL_ECD_BIT) != 0;
        CSampleRecord samples;
        ASSERT_EQ(CSampleRecord::DecodeLog(entry.samples.data(), entry.samples.size(), samples), 1);
        CChromatogram analysis;
        samples.ApplyTo(analysis);
        ASSERT_EQ(DecodeAnalysisRecord(entry.analysis.data(), entry.analysis.size(), analysis), 1);
        const std::map<CString, float> expected = Named(analysis);
        // Two empty maps would compare equal and prove nothing.
        ASSERT_FALSE(expected.empty()) << (ecd ? "ECD" : "PID");

        const std::string path = m_dir.File(ecd ? "RUN.ECD" : "RUN.PID");
        ASSERT_TRUE(analysis.Save(CString(path)));
        ToolRun run = RunOrvTool({ "identify", path, "--assay", assayPath, "--write" }, m_dir.File("err.txt"));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        CChromatogram identified;
        ASSERT_EQ(identified.Load(CString(path), 1), 1);
        const std::map<CString, float> got = Named(identified);
        // Equal sizes, together with finding each expected name below, rule out extra names from
        // the tool.
        ASSERT_EQ(got.size(), expected.size()) << (ecd ? "ECD" : "PID");
        for (const auto& [name, concentration] : expected) {
            ASSERT_EQ(got.count(name), 1u) << name;
            // The tolerance is relative above 1 ppm and fixed below it: 0.001 at 10 ppm, 0.0001 at
            // 0.5 ppm.
            EXPECT_NEAR(got.at(name), concentration, 1e-4f * std::max(1.0f, concentration)) << name;
        }
        ++compared;
    }
    // The run has to leave two analyses, so a detector missing from the log fails here.
    EXPECT_EQ(compared, 2);
}

// The cases use columns 0, 1 and 2 in turn. The second has K factors on either side of 1, and the
// third mixes compounds with and without a calibration point.
INSTANTIATE_TEST_SUITE_P(Assays, SimIdentifyAgreement,
    ::testing::Values(
        AgreementCase { "Btex", 0,
            { { "Benzene", 20.0f, 250.0f, 10.0f, 25.0f, 1.0f }, { "Toluene", 40.0f, 500.0f, 10.0f, 5.0f, 1.0f },
                { "Xylene", 65.0f, 300.0f, 20.0f, 100.0f, 1.0f } },
            { { "Lindane", 30.0f, 200.0f, 2.0f, 1.0f, 1.0f } } },
        AgreementCase { "KFactors", 1,
            { { "Hexane", 25.0f, 100.0f, 5.0f, 50.0f, 1.25f }, { "Heptane", 55.0f, 400.0f, 8.0f, 50.0f, 0.8f } },
            { { "Aldrin", 35.0f, 100.0f, 1.0f, 0.5f, 1.0f }, { "Dieldrin", 70.0f, 150.0f, 1.0f, 9.0f, 1.0f } } },
        AgreementCase { "Uncalibrated", 2,
            { { "Styrene", 30.0f, 0.0f, 10.0f, 10.0f, 1.0f }, { "Cumene", 60.0f, 220.0f, 11.0f, 1.0f, 1.0f } },
            { { "Heptachlor", 45.0f, 0.0f, 1.0f, 1.0f, 1.0f } } }),
    [](const ::testing::TestParamInfo<AgreementCase>& info) { return std::string(info.param.name); });
