// The evaluation of a run: check-standard periods, blanks, duplicates,
// second-column pairs and the qualifiers of each result, on small runs made
// here (times in minutes).

#include "qc/QcEvaluation.h"
#include "data/CurveFitData.h"

#include <gtest/gtest.h>

namespace {

// The analyses and the compounds share this one detector number, so in these tests only column and
// name decide which compound a result belongs to.
constexpr int kPID = 1;

// Minutes become seconds, so minute 30 is stored as 1800; the LL suffix makes the product a long
// long. The defaults give a run on column 0 without a tag. An original is passed only with the
// Duplicate role and names the file that the duplicate repeats.
CQcAnalysis Analysis(const char* file, int minute, QcRole role, std::map<CString, float> results, int column = 0,
    const char* tag = "", const char* original = "")
{
    CQcAnalysis a;
    a.fileName = file;
    a.time = minute * 60LL;
    a.tag = tag;
    a.detector = kPID;
    a.column = column;
    a.results = std::move(results);
    a.role = { role, original };
    return a;
}

// Gives Benzene and Toluene on columns 0 and 1, four entries in all, and none on column 2, which
// some tests use for a run without compounds. With a nominal of 100 a check result reads directly
// as a percentage: 125 is +25 %. The curve pointer is handed on as it is, so the caller's curve
// has to stay alive while the list is in use.
std::vector<CQcCompound> Compounds(const CCurveFitData* curve = nullptr)
{
    std::vector<CQcCompound> list;
    for (int column : { 0, 1 }) {
        for (const char* name : { "Benzene", "Toluene" }) {
            CQcCompound c;
            c.detector = kPID;
            c.column = column;
            c.name = name;
            c.curve = curve;
            c.nominal = 100;
            c.mdl = 0.2f;
            c.reportingLimit = 0.6f;
            list.push_back(c);
        }
    }
    return list;
}

// The pointer leads into the vector of the given evaluation, so it holds only while that object
// lives unchanged. Null means that the file got no report.
const CQcAnalysisReport* ReportOf(const CQcEvaluation& e, const char* file)
{
    for (const CQcAnalysisReport& a : e.analyses)
        if (a.fileName == file)
            return &a;
    return nullptr;
}

// An empty string is a real answer here, a result without qualifiers. A missing report or result
// therefore gives a text in brackets, so that a test expecting "" cannot pass because the result
// is absent.
std::string Qualifiers(const CQcEvaluation& e, const char* file, const char* compound)
{
    const CQcAnalysisReport* a = ReportOf(e, file);
    if (!a)
        return "(no report)";
    for (const CQcResult& r : a->results)
        if (r.compound == compound)
            return r.qualifiers;
    return "(no result)";
}

// C1 at minute 0 fails and C2 at minute 40 passes, so the samples at 10 and 30 on the same column
// are flagged, while the one at 60 is not. Column B has no check of its own and stays without
// qualifiers.
TEST(QcEvaluation, FailingCheckFlagsUntilTheNextPassingCheck)
{
    const std::map<CString, float> high = { { "Benzene", 125 }, { "Toluene", 110 } };
    const std::map<CString, float> ok = { { "Benzene", 101 }, { "Toluene", 99 } };
    const std::map<CString, float> sample = { { "Benzene", 5 }, { "Toluene", 5 } };
    std::vector<CQcAnalysis> run = {
        // Out of order on purpose: the evaluation sorts by time.
        Analysis("S3.PID", 60, QcRole::Sample, sample),
        Analysis("C1.PID", 0, QcRole::CheckStandard, high),
        Analysis("S1.PID", 10, QcRole::Sample, sample),
        Analysis("B1.PID", 15, QcRole::Sample, sample, 1), // column B: another stream
        Analysis("X.PID", 20, QcRole::CheckStandard, {}), // no compound with a nominal on column C: not evaluated
        Analysis("S2.PID", 30, QcRole::Spike, sample),
        Analysis("C2.PID", 40, QcRole::CheckStandard, ok),
    };
    // The index counts in the order written above, before any sorting: entry 4 is X.PID. The
    // compound list has nothing on column 2, so this check has nothing to compare with.
    run[4].column = 2;
    CQcEvaluation e = EvaluateQc(run, Compounds(), CQcLimits());
    // A check that cannot be evaluated still takes its place in the list. In time order that gives
    // C1 at 0, X at 20 and C2 at 40, which the indexes below rely on.
    ASSERT_EQ(e.checks.size(), 3u);
    EXPECT_EQ(e.checks[0].verdict, QcVerdict::Fail);
    ASSERT_EQ(e.checks[0].lines.size(), 2u);
    // (125 - 100) / 100 is +25 %, beyond the default limit.
    EXPECT_NEAR(e.checks[0].lines[0].figure, 25.0, 1e-9);
    EXPECT_FALSE(e.checks[0].lines[0].pass);
    EXPECT_TRUE(e.checks[0].lines[1].pass); // +10 %
    EXPECT_EQ(e.checks[1].verdict, QcVerdict::NotEvaluated);
    EXPECT_FALSE(e.checks[1].note.empty());
    EXPECT_EQ(e.checks[2].verdict, QcVerdict::Pass);
    EXPECT_EQ(Qualifiers(e, "S1.PID", "Benzene"), "CHK");
    // Toluene itself passed in C1, yet it is flagged here: one failed line fails the whole check,
    // and its period covers both compounds. X at minute 20 lies between C1 and this sample and
    // does not end the period.
    EXPECT_EQ(Qualifiers(e, "S2.PID", "Toluene"), "CHK");
    EXPECT_EQ(Qualifiers(e, "B1.PID", "Benzene"), "");
    EXPECT_EQ(Qualifiers(e, "S3.PID", "Benzene"), "");
    EXPECT_TRUE(e.AnyFailed());
    // Two samples, S1 and S2, with two compounds each make four.
    EXPECT_EQ(e.qualifierCounts.at("CHK"), 4);
    // The evaluated checks make each compound's control chart, in time order.
    ASSERT_EQ(e.controlCharts.size(), 2u);
    EXPECT_EQ(e.controlCharts[0].compound, "Benzene");
    // The failed check C1 is charted as well; X gives no point because it was not evaluated.
    EXPECT_EQ(e.controlCharts[0].files, (std::vector<CString> { "C1.PID", "C2.PID" }));
    EXPECT_EQ(e.controlCharts[0].values, (std::vector<double> { 125, 101 }));
    EXPECT_TRUE(e.controlCharts[0].chart.defined);
    // (125 + 101) / 2 = 113; two points are enough for a chart.
    EXPECT_DOUBLE_EQ(e.controlCharts[0].chart.mean, 113);

    // The same run with only this limit widened: +25 % now lies within 30 %, so C1 passes and the
    // flags of its period disappear with it.
    CQcLimits wide;
    wide.checkDiffMax = 30;
    CQcEvaluation passing = EvaluateQc(run, Compounds(), wide);
    EXPECT_EQ(passing.checks[0].verdict, QcVerdict::Pass);
    EXPECT_EQ(Qualifiers(passing, "S1.PID", "Benzene"), "");
    EXPECT_FALSE(passing.AnyFailed());
}

// A compound that has a nominal but is not found in the check counts as 0, and (0 - 100) / 100 is
// -100 %. Benzene is exactly on its nominal, so the missing toluene alone fails the check.
TEST(QcEvaluation, MissingCompoundInCheckIsMinusHundredPercent)
{
    CQcEvaluation e
        = EvaluateQc({ Analysis("C.PID", 0, QcRole::CheckStandard, { { "Benzene", 100 } }) }, Compounds(), CQcLimits());
    ASSERT_EQ(e.checks[0].lines.size(), 2u);
    EXPECT_DOUBLE_EQ(e.checks[0].lines[1].figure, -100.0);
    EXPECT_EQ(e.checks[0].verdict, QcVerdict::Fail);
}

// A failed blank acts forward in time, up to the next blank, and only on the compound that failed.
// This differs from a failed check standard, which flags the other compound too.
TEST(QcEvaluation, BlankAboveReportingLimitGivesBToItsPeriod)
{
    std::vector<CQcAnalysis> run = {
        Analysis("S0.PID", 0, QcRole::Sample, { { "Toluene", 5 } }), // before the blank
        Analysis("BL1.PID", 10, QcRole::Blank, { { "Toluene", 0.6f }, { "Benzene", 0.59f } }), // toluene at its RL
        Analysis("S1.PID", 20, QcRole::Sample, { { "Toluene", 5 }, { "Benzene", 5 } }),
        Analysis("S2.PID", 30, QcRole::Sample, { { "Toluene", 0.1f } }), // below the MDL: U, not B
        Analysis("BL2.PID", 40, QcRole::Blank, {}),
        Analysis("S3.PID", 50, QcRole::Sample, { { "Toluene", 5 } }),
    };
    CQcEvaluation e = EvaluateQc(run, Compounds(), CQcLimits());
    ASSERT_EQ(e.checks.size(), 2u);
    EXPECT_EQ(e.checks[0].verdict, QcVerdict::Fail);
    EXPECT_TRUE(e.checks[0].lines[0].pass); // Benzene 0.59 < 0.6
    // Toluene at 0.6 equals the reporting limit and fails: to pass, a blank result has to be below
    // the limit, not at it.
    EXPECT_FALSE(e.checks[0].lines[1].pass);
    // A blank in which nothing was found passes, and so it ends the period of BL1.
    EXPECT_EQ(e.checks[1].verdict, QcVerdict::Pass);
    // The sample ran before the failed blank, and the flag does not reach back.
    EXPECT_EQ(Qualifiers(e, "S0.PID", "Toluene"), "");
    EXPECT_EQ(Qualifiers(e, "S1.PID", "Toluene"), "B");
    // Benzene passed in BL1 with 0.59, so it gets no B although toluene in the same sample does.
    EXPECT_EQ(Qualifiers(e, "S1.PID", "Benzene"), "");
    EXPECT_EQ(Qualifiers(e, "S2.PID", "Toluene"), "U");
    EXPECT_EQ(Qualifiers(e, "S3.PID", "Toluene"), "");

    // Without a reporting limit any detection fails the blank.
    std::vector<CQcCompound> noLimits = Compounds();
    for (CQcCompound& c : noLimits)
        c.mdl = c.reportingLimit = 0;
    CQcEvaluation bare = EvaluateQc({ Analysis("BL.PID", 0, QcRole::Blank, { { "Benzene", 0.01f } }) }, noLimits, {});
    EXPECT_EQ(bare.checks[0].verdict, QcVerdict::Fail);
}

TEST(QcEvaluation, DuplicateRpd)
{
    std::vector<CQcAnalysis> run = {
        Analysis("O.PID", 0, QcRole::Sample, { { "Benzene", 10 }, { "Toluene", 10 } }),
        Analysis("D.PID", 10, QcRole::Duplicate, { { "Benzene", 12 }, { "Toluene", 13 } }, 0, "", "O.PID"),
        Analysis("L.PID", 20, QcRole::Duplicate, { { "Benzene", 0.5f } }, 0, "", "O2.PID"), // original not there
        Analysis("O3.PID", 30, QcRole::Sample, { { "Benzene", 0.3f } }),
        Analysis("D3.PID", 40, QcRole::Duplicate, { { "Benzene", 0.5f } }, 0, "", "O3.PID"), // both below RL
    };
    CQcEvaluation e = EvaluateQc(run, Compounds(), CQcLimits());
    // Each of the three duplicates gets an entry, also L.PID, whose original is not in the run.
    ASSERT_EQ(e.checks.size(), 3u);
    const CQcCheck& d = e.checks[0];
    EXPECT_EQ(d.otherFile, "O.PID");
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_NEAR(d.lines[0].figure, 18.1818182, 1e-6);
    EXPECT_TRUE(d.lines[0].pass);
    EXPECT_NEAR(d.lines[1].figure, 26.0869565, 1e-6);
    EXPECT_FALSE(d.lines[1].pass);
    EXPECT_EQ(d.verdict, QcVerdict::Fail);
    EXPECT_EQ(Qualifiers(e, "D.PID", "Toluene"), "DUP");
    // A failed pair flags the result in both files, the original as well as the duplicate, but
    // only for the compound that failed.
    EXPECT_EQ(Qualifiers(e, "O.PID", "Toluene"), "DUP");
    EXPECT_EQ(Qualifiers(e, "O.PID", "Benzene"), "");
    // O2.PID is not in the run, so there is nothing to compare with, and that is not counted as a
    // failure.
    EXPECT_EQ(e.checks[1].verdict, QcVerdict::NotEvaluated);
    EXPECT_EQ(e.checks[2].verdict, QcVerdict::Pass);
    // Results of 0.3 and 0.5 differ by 50 % of their mean, but both are below the reporting limit
    // of 0.6 and are not compared. No lines together with Pass is thus a valid outcome, distinct
    // from NotEvaluated.
    EXPECT_TRUE(e.checks[2].lines.empty());
}

// Two samples form a pair when they share a tag, lie on different columns and are at most 30
// minutes apart. Each group of runs after the first breaks one of these conditions, so exactly one
// pair may come out.
TEST(QcEvaluation, SecondColumnPairsReportTheLowerValue)
{
    std::vector<CQcAnalysis> run = {
        Analysis("A1.PID", 0, QcRole::Sample, { { "Toluene", 20 }, { "Benzene", 10 } }, 0, "MW-5"),
        Analysis("B1.PID", 30, QcRole::Sample, { { "Toluene", 9 }, { "Benzene", 10.5f } }, 1, "MW-5"), // 30 min: in
        Analysis("A2.PID", 100, QcRole::Sample, { { "Toluene", 20 } }, 0, "MW-6"),
        Analysis("B2.PID", 131, QcRole::Sample, { { "Toluene", 20 } }, 1, "MW-6"), // 31 min: out
        Analysis("A3.PID", 200, QcRole::Sample, { { "Toluene", 20 } }, 0, "MW-7"),
        Analysis("A4.PID", 201, QcRole::Sample, { { "Toluene", 5 } }, 0, "MW-7"), // same column
        Analysis("B5.PID", 202, QcRole::Sample, { { "Toluene", 5 } }, 1, "MW-8"), // another tag
        Analysis("C5.PID", 203, QcRole::Blank, { { "Toluene", 0 } }, 2, "MW-7"), // not a sample
    };
    CQcEvaluation e = EvaluateQc(run, Compounds(), CQcLimits());
    std::vector<const CQcCheck*> pairs;
    // The list also holds the entry of the blank C5, so the pairs are picked by kind. The pointers
    // refer into e.checks, which must not change while they are used.
    for (const CQcCheck& c : e.checks)
        if (c.kind == QcCheckKind::Confirmation)
            pairs.push_back(&c);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->fileName, "A1.PID");
    EXPECT_EQ(pairs[0]->otherFile, "B1.PID");
    // Benzene agrees with 10 against 10.5, toluene does not with 20 against 9; one failing
    // compound fails the pair.
    EXPECT_EQ(pairs[0]->verdict, QcVerdict::Fail);
    const CQcAnalysisReport* a1 = ReportOf(e, "A1.PID");
    const CQcAnalysisReport* b1 = ReportOf(e, "B1.PID");
    // The reports are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(a1 && b1);
    EXPECT_EQ(a1->results[0].compound, "Benzene");
    EXPECT_FLOAT_EQ(a1->results[0].value, 10.0f);
    EXPECT_EQ(a1->results[0].qualifiers, "");
    // A1 measured 20 itself but reports the 9 of B1: the lower value replaces the higher one, and
    // both reports of the pair show the same figure.
    EXPECT_FLOAT_EQ(a1->results[1].value, 9.0f);
    EXPECT_FLOAT_EQ(b1->results[1].value, 9.0f);
    EXPECT_EQ(a1->results[1].qualifiers, "CONF");
    EXPECT_EQ(b1->results[1].qualifiers, "CONF");
}

// Walks one benzene result across each boundary: below the MDL it is U, from the MDL up to the
// reporting limit J, from there to the top calibration level unqualified, and above that E. Each
// limit belongs to the range above it, while the top level itself still counts as calibrated.
TEST(QcEvaluation, Qualifiers)
{
    CCurveFitData curve; // calibrated up to 100 ppm
    curve.AddFitPoint(100, 10);
    curve.AddFitPoint(1000, 100);
    struct Case
    {
        float value;
        float mdl, rl;
        const char* reported;
        const char* qualifiers;
    };
    // A result below the MDL is reported as less than the reporting limit, not less than the MDL:
    // 0.1 gives "< 0.6". Without limits there is no figure to quote, so nothing found becomes ND
    // and a detection of 0.01 is reported as it is.
    const Case cases[] = {
        { 0, 0.2f, 0.6f, "< 0.6", "U" }, // not detected
        { 0.1f, 0.2f, 0.6f, "< 0.6", "U" }, // below the MDL
        { 0.2f, 0.2f, 0.6f, "0.2", "J" }, // at the MDL
        { 0.5f, 0.2f, 0.6f, "0.5", "J" },
        { 0.6f, 0.2f, 0.6f, "0.6", "" }, // at the RL
        { 100, 0.2f, 0.6f, "100", "" }, // the top level
        { 150, 0.2f, 0.6f, "150", "E" },
        { 0, 0, 0, "ND", "U" }, // no limits
        { 0.01f, 0, 0, "0.01", "" },
    };
    for (const Case& c : cases) {
        std::vector<CQcCompound> compounds = Compounds(&curve);
        // The limits are set for all four entries, though only benzene on column 0 is looked at.
        for (CQcCompound& k : compounds) {
            k.mdl = c.mdl;
            k.reportingLimit = c.rl;
        }
        std::map<CString, float> results;
        // A value of 0 is left out of the map, so the cases for "not detected" have no entry at
        // all instead of an entry of zero.
        if (c.value > 0)
            results["Benzene"] = c.value;
        CQcEvaluation e = EvaluateQc({ Analysis("S.PID", 0, QcRole::Sample, results) }, compounds, CQcLimits());
        ASSERT_EQ(e.analyses.size(), 1u);
        // There is a benzene result even when the map is empty, since listed compounds are
        // reported whether found or not.
        const CQcResult& r = e.analyses[0].results[0];
        EXPECT_EQ(r.reported, c.reported) << c.value;
        EXPECT_EQ(r.qualifiers, c.qualifiers) << c.value;
    }
}

TEST(QcEvaluation, OnlySamplesDuplicatesAndSpikesAreReported)
{
    std::vector<CQcAnalysis> run = {
        Analysis("K.PID", 0, QcRole::Calibration, { { "Benzene", 100 } }),
        Analysis("C.PID", 1, QcRole::CheckStandard, { { "Benzene", 100 }, { "Toluene", 100 } }),
        Analysis("BL.PID", 2, QcRole::Blank, {}),
        Analysis("S.PID", 3, QcRole::Sample, { { "Xylene", 3 } }), // a name the assay does not list
    };
    CQcEvaluation e = EvaluateQc(run, Compounds(), CQcLimits());
    ASSERT_EQ(e.analyses.size(), 1u);
    // The two listed compounds come first, though neither was found, and the unlisted Xylene
    // follows them instead of being dropped.
    ASSERT_EQ(e.analyses[0].results.size(), 3u);
    EXPECT_EQ(e.analyses[0].results[2].compound, "Xylene");
    EXPECT_EQ(e.analyses[0].results[0].qualifiers, "U");
    // Benzene and toluene are the two; Xylene was detected and has no U.
    EXPECT_EQ(e.qualifierCounts.at("U"), 2);
    EXPECT_FALSE(e.AnyFailed());
}

} // namespace
