/*
 * Turns a set of analyses into quality control checks, control charts and qualified results.
 * EvaluateQc runs one Evaluator, which takes the calibration curves first, then walks the analyses
 * in time order and carries the state of the last check standard and blank forward to the samples,
 * then compares duplicates and column confirmation pairs. These steps leave flags and lower values
 * in a State per analysis, and the final report reads them to build the reported text and
 * qualifiers. The order of the steps therefore matters, since Report sees just what was collected
 * before it.
 */
#include "qc/QcEvaluation.h"

#include "data/CurveFitData.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// One key for a detector and column pair: detector 1, column 2 gives 5. Keys stay distinct only
// while column is 0 to 2; column 3 would share the next detector's column 0.
int StreamOf(int detector, int column)
{
    return detector * 3 + column;
}

CString Ppm(double value)
{
    CString text;
    // Four significant digits: 12.3456 becomes 12.35.
    text.Format("%.4g", value);
    return text;
}

// What the latest quality control runs of one detector and column mean for the samples that
// follow.
struct Stream
{
    bool checkFailing = false; // since the last evaluated check standard
    std::set<CString> contaminated; // compounds of the last blank at or above their RL
};

// Findings about one analysis, gathered by the earlier steps and read by Qualify.
struct State
{
    std::set<std::string> flags; // whole analysis
    std::map<CString, std::set<std::string>> compoundFlags;
    std::set<CString> blankHeld; // compounds qualified B when detected
    std::map<CString, float> reported; // confirmation: the lower value
};

// Keeps references to the caller's vectors and hands its result out by move, so it is for a single
// Run while those vectors exist.
class Evaluator
{
public:
    Evaluator(
        const std::vector<CQcAnalysis>& analyses, const std::vector<CQcCompound>& compounds, const CQcLimits& limits)
        : m_analyses(analyses)
        , m_compounds(compounds)
        , m_limits(limits)
        , m_state(analyses.size())
    {
        for (size_t i = 0; i < analyses.size(); ++i)
            m_order.push_back(i);
        // File names settle equal times, so the order does not depend on how the input was
        // arranged unless both are equal.
        std::stable_sort(m_order.begin(), m_order.end(), [&](size_t a, size_t b) {
            if (analyses[a].time != analyses[b].time)
                return analyses[a].time < analyses[b].time;
            return analyses[a].fileName < analyses[b].fileName;
        });
    }

    CQcEvaluation Run()
    {
        // Calibration fills m_top for the E qualifier, Sequence gathers the chart values and the
        // flags from checks and blanks, and the charts can be computed only once it has finished.
        // Report comes last because it reads the flags of the pair checks as well.
        Calibration();
        Sequence();
        for (CQcControlChart& c : m_out.controlCharts)
            c.chart = MakeControlChart(c.values);
        Duplicates();
        Confirmations();
        Report();
        return std::move(m_out);
    }

private:
    // The pointer is into m_compounds and also serves as the key of m_top.
    const CQcCompound* FindCompound(const CQcAnalysis& a, const CString& name) const
    {
        for (const CQcCompound& c : m_compounds)
            if (c.detector == a.detector && c.column == a.column && c.name == name)
                return &c;
        return nullptr;
    }

    // The assay's compounds of the analysis's stream, then any other named result.
    std::vector<CString> CompoundsOf(const CQcAnalysis& a) const
    {
        std::vector<CString> names;
        for (const CQcCompound& c : m_compounds)
            if (c.detector == a.detector && c.column == a.column)
                names.push_back(c.name);
        // A compound the assay does not know has no limits, nominal or curve, but is still listed.
        for (const auto& [name, value] : a.results)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        return names;
    }

    static float ResultOf(const CQcAnalysis& a, const CString& name)
    {
        // A compound missing from the results counts as 0, that is, not detected.
        auto it = a.results.find(name);
        return it == a.results.end() ? 0.0f : it->second;
    }

    float ReportingLimitOf(const CQcAnalysis& a, const CString& name) const
    {
        const CQcCompound* c = FindCompound(a, name);
        return c ? c->reportingLimit : 0.0f;
    }

    // At or above the reporting limit; without one, detected at all.
    bool Reportable(const CQcAnalysis& a, const CString& name, float value) const
    {
        float rl = ReportingLimitOf(a, name);
        return rl > 0 ? value >= rl : value > 0;
    }

    void Calibration()
    {
        for (const CQcCompound& c : m_compounds) {
            if (!c.curve)
                continue;
            CQcCalibrationReport report;
            report.compound = c;
            report.stats = EvaluateCalibration(*c.curve, m_limits);
            // Keyed by the address of the element in m_compounds, which is what FindCompound
            // returns; the loop variable must stay a reference.
            m_top[&c] = report.stats.topConcentration;
            m_out.calibration.push_back(report);
        }
    }

    void Sequence()
    {
        // Streams start with no failing check and no contamination, so samples ahead of the first
        // check standard or blank get no CHK or B.
        std::map<int, Stream> streams;
        for (size_t i : m_order) {
            const CQcAnalysis& a = m_analyses[i];
            Stream& stream = streams[StreamOf(a.detector, a.column)];
            switch (a.role.role) {
            case QcRole::CheckStandard: {
                CQcCheck check = CheckStandard(a);
                // A check standard that could not be evaluated leaves the earlier state standing.
                if (check.verdict != QcVerdict::NotEvaluated)
                    stream.checkFailing = check.verdict == QcVerdict::Fail;
                for (const CQcCheckLine& line : check.lines) {
                    // Used before ChartOf is called again, since a new chart may move the vector's
                    // elements.
                    CQcControlChart& chart = ChartOf(a, line.compound);
                    chart.files.push_back(a.fileName);
                    chart.values.push_back(line.value);
                }
                m_out.checks.push_back(check);
                break;
            }
            case QcRole::Blank: {
                CQcCheck check = Blank(a);
                // The latest blank replaces the earlier one: a passing blank ends the B qualifier
                // for the samples after it.
                stream.contaminated.clear();
                for (const CQcCheckLine& line : check.lines)
                    if (!line.pass)
                        stream.contaminated.insert(line.compound);
                m_out.checks.push_back(check);
                break;
            }
            case QcRole::Sample:
            case QcRole::Duplicate:
            case QcRole::Spike:
                if (stream.checkFailing)
                    m_state[i].flags.insert("CHK");
                // A copy, because the next blank changes the stream's set.
                m_state[i].blankHeld = stream.contaminated;
                break;
            case QcRole::Calibration:
                break;
            }
        }
    }

    CQcControlChart& ChartOf(const CQcAnalysis& a, const CString& compound)
    {
        for (CQcControlChart& c : m_out.controlCharts)
            if (c.detector == a.detector && c.column == a.column && c.compound == compound)
                return c;
        CQcControlChart chart;
        chart.detector = a.detector;
        chart.column = a.column;
        chart.compound = compound;
        m_out.controlCharts.push_back(chart);
        return m_out.controlCharts.back();
    }

    CQcCheck CheckStandard(const CQcAnalysis& a) const
    {
        CQcCheck check;
        check.kind = QcCheckKind::CheckStandard;
        check.fileName = a.fileName;
        check.limit = m_limits.checkDiffMax;
        for (const CQcCompound& c : m_compounds) {
            // Without a nominal above 0 there is nothing to divide by.
            if (c.detector != a.detector || c.column != a.column || !(c.nominal > 0))
                continue;
            CQcCheckLine line;
            line.compound = c.name;
            line.value = ResultOf(a, c.name);
            line.reference = c.nominal;
            // 2.3 ppm against a nominal 2 gives +15 %. A compound that was not found has value 0,
            // gives -100 % and so fails under a limit below 100.
            line.figure = 100.0 * (static_cast<double>(line.value) - c.nominal) / c.nominal;
            line.pass = std::fabs(line.figure) <= check.limit;
            check.lines.push_back(line);
        }
        if (check.lines.empty()) {
            check.note = "no nominal concentrations (no assay compounds for its detector and column)";
            return check;
        }
        check.verdict = QcVerdict::Pass;
        for (const CQcCheckLine& line : check.lines)
            if (!line.pass)
                check.verdict = QcVerdict::Fail;
        return check;
    }

    CQcCheck Blank(const CQcAnalysis& a) const
    {
        CQcCheck check;
        check.kind = QcCheckKind::Blank;
        check.fileName = a.fileName;
        check.verdict = QcVerdict::Pass;
        for (const CString& name : CompoundsOf(a)) {
            CQcCheckLine line;
            line.compound = name;
            line.value = ResultOf(a, name);
            line.reference = ReportingLimitOf(a, name);
            // With a reporting limit of 0.5, 0.4 passes and 0.5 fails.
            line.pass = !Reportable(a, name, line.value);
            if (!line.pass)
                check.verdict = QcVerdict::Fail;
            check.lines.push_back(line);
        }
        return check;
    }

    void Duplicates()
    {
        for (size_t i : m_order) {
            const CQcAnalysis& a = m_analyses[i];
            if (a.role.role != QcRole::Duplicate)
                continue;
            CQcCheck check;
            check.kind = QcCheckKind::Duplicate;
            check.fileName = a.fileName;
            check.otherFile = a.role.duplicateOf;
            check.limit = m_limits.duplicateRpdMax;
            // The vector's size stands for not found. If several files bear the name, the last one
            // is taken; an analysis cannot be its own original.
            size_t original = m_analyses.size();
            for (size_t j = 0; j < m_analyses.size(); ++j)
                if (j != i && m_analyses[j].fileName == a.role.duplicateOf)
                    original = j;
            if (original == m_analyses.size()) {
                check.note = a.role.duplicateOf.empty() ? CString("no original named")
                                                        : CString("the original is not in the folder");
                m_out.checks.push_back(check);
                continue;
            }
            const CQcAnalysis& o = m_analyses[original];
            check.verdict = QcVerdict::Pass;
            // Both analyses contribute names, so a compound seen in just one of them is still
            // compared, against 0.
            std::vector<CString> names = CompoundsOf(a);
            for (const CString& name : CompoundsOf(o))
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            for (const CString& name : names) {
                float x = ResultOf(a, name), y = ResultOf(o, name);
                // Below the reporting limit in both, the difference says nothing.
                if (!Reportable(a, name, x) && !Reportable(o, name, y))
                    continue;
                CQcCheckLine line;
                line.compound = name;
                line.value = x;
                line.reference = y;
                // 8 and 12 differ by 4 around a mean of 10, so 40 %.
                line.figure = RelativePercentDifference(x, y);
                line.pass = line.figure <= check.limit;
                if (!line.pass) {
                    check.verdict = QcVerdict::Fail;
                    // The difference does not tell which result is off, so both are flagged.
                    m_state[i].compoundFlags[name].insert("DUP");
                    m_state[original].compoundFlags[name].insert("DUP");
                }
                check.lines.push_back(line);
            }
            m_out.checks.push_back(check);
        }
    }

    void Confirmations()
    {
        // A damaged limit (negative, NaN, huge) pairs nothing or everything within a year.
        const double window0 = m_limits.confirmWindow;
        // NaN is handled first because clamp would pass it through to llround; 525600 minutes are
        // 365 days.
        const double minutes = std::isnan(window0) ? 0.0 : std::clamp(window0, 0.0, 525600.0);
        const long long window = std::llround(minutes * 60.0);
        std::vector<bool> paired(m_analyses.size(), false);
        // A sample looks only forward, since the earlier ones have had their own turn already.
        // Pairs need the same tag and detector but different columns, and paired keeps an analysis
        // out of a second pair.
        for (size_t oi = 0; oi < m_order.size(); ++oi) {
            size_t i = m_order[oi];
            const CQcAnalysis& a = m_analyses[i];
            if (paired[i] || a.role.role != QcRole::Sample || a.tag.empty())
                continue;
            size_t best = m_analyses.size();
            long long bestGap = 0;
            for (size_t oj = oi + 1; oj < m_order.size(); ++oj) {
                size_t j = m_order[oj];
                const CQcAnalysis& b = m_analyses[j];
                long long gap = b.time - a.time;
                // Gaps do not shrink along the time order, so nothing further on can be within the
                // window.
                if (gap > window)
                    break;
                if (paired[j] || b.role.role != QcRole::Sample || b.tag != a.tag || b.detector != a.detector
                    || b.column == a.column)
                    continue;
                // An equal gap keeps the earlier candidate.
                if (best == m_analyses.size() || gap < bestGap) {
                    best = j;
                    bestGap = gap;
                }
            }
            if (best == m_analyses.size())
                continue;
            paired[i] = paired[best] = true;
            const CQcAnalysis& b = m_analyses[best];
            CQcCheck check;
            check.kind = QcCheckKind::Confirmation;
            check.fileName = a.fileName;
            check.otherFile = b.fileName;
            check.limit = m_limits.confirmRpdMax;
            check.verdict = QcVerdict::Pass;
            std::set<CString> names;
            for (const auto& [name, value] : a.results)
                names.insert(name);
            for (const auto& [name, value] : b.results)
                names.insert(name);
            for (const CString& name : names) {
                float x = ResultOf(a, name), y = ResultOf(b, name);
                if (!(x > 0) && !(y > 0))
                    continue;
                CQcCheckLine line;
                line.compound = name;
                line.value = x;
                line.reference = y;
                // A compound seen on one column alone gives 200 %, the largest value for results
                // of 0 or more.
                line.figure = RelativePercentDifference(x, y);
                line.pass = line.figure <= check.limit;
                // Reported for both analyses even when the pair fails. If one column saw nothing
                // this is 0, and Qualify then reports the compound as undetected.
                float lower = std::min(x, y);
                m_state[i].reported[name] = lower;
                m_state[best].reported[name] = lower;
                if (!line.pass) {
                    check.verdict = QcVerdict::Fail;
                    m_state[i].compoundFlags[name].insert("CONF");
                    m_state[best].compoundFlags[name].insert("CONF");
                }
                check.lines.push_back(line);
            }
            m_out.checks.push_back(check);
        }
    }

    CQcResult Qualify(size_t i, const CString& name) const
    {
        const CQcAnalysis& a = m_analyses[i];
        const State& state = m_state[i];
        const CQcCompound* c = FindCompound(a, name);
        float mdl = c ? c->mdl : 0.0f;
        float rl = c ? c->reportingLimit : 0.0f;
        double top = 0;
        if (c) {
            auto it = m_top.find(c);
            if (it != m_top.end())
                top = it->second;
        }
        CQcResult r;
        r.compound = name;
        auto lower = state.reported.find(name);
        r.value = lower != state.reported.end() ? lower->second : ResultOf(a, name);
        std::vector<std::string> q;
        // With an MDL of 0.1, a reporting limit of 0.5 and a top level of 10: 0.05 is U and shown
        // as "< 0.5", 0.3 is J, 12 is E. A limit of 0 means that none is known, and its test is
        // skipped.
        bool undetected = !(r.value > 0) || (mdl > 0 && r.value < mdl);
        if (undetected) {
            q.push_back("U");
            r.reported = rl > 0 ? "< " + Ppm(rl) : CString("ND");
        } else {
            r.reported = Ppm(r.value);
            if (rl > 0 && r.value < rl)
                q.push_back("J");
            if (state.blankHeld.count(name))
                q.push_back("B");
            if (top > 0 && r.value > top)
                q.push_back("E");
        }
        // Flags apply to undetected results as well; the sets give them a fixed alphabetical
        // order.
        for (const std::string& f : state.flags)
            q.push_back(f);
        auto flags = state.compoundFlags.find(name);
        if (flags != state.compoundFlags.end())
            for (const std::string& f : flags->second)
                q.push_back(f);
        // Joined with commas and no blanks, the form that Report splits again.
        for (const std::string& s : q)
            r.qualifiers += (r.qualifiers.empty() ? "" : ",") + s;
        return r;
    }

    void Report()
    {
        for (size_t i : m_order) {
            const CQcAnalysis& a = m_analyses[i];
            QcRole role = a.role.role;
            if (role != QcRole::Sample && role != QcRole::Duplicate && role != QcRole::Spike)
                continue;
            CQcAnalysisReport report;
            report.fileName = a.fileName;
            report.role = a.role;
            for (const CString& name : CompoundsOf(a)) {
                CQcResult r = Qualify(i, name);
                // "J,CHK" adds one to J and one to CHK; an empty text skips the loop.
                size_t start = 0;
                while (start < r.qualifiers.size()) {
                    size_t end = r.qualifiers.find(',', start);
                    if (end == std::string::npos)
                        end = r.qualifiers.size();
                    ++m_out.qualifierCounts[r.qualifiers.substr(start, end - start)];
                    start = end + 1;
                }
                report.results.push_back(r);
            }
            m_out.analyses.push_back(report);
        }
    }

    const std::vector<CQcAnalysis>& m_analyses;
    const std::vector<CQcCompound>& m_compounds;
    const CQcLimits& m_limits;
    std::vector<size_t> m_order;
    // Indexed like m_analyses, not like m_order.
    std::vector<State> m_state;
    std::map<const CQcCompound*, double> m_top;
    CQcEvaluation m_out;
};

} // namespace

bool CQcEvaluation::AnyFailed() const
{
    // NotEvaluated does not count as a failure.
    for (const CQcCalibrationReport& c : calibration)
        if (c.stats.verdict == QcVerdict::Fail)
            return true;
    for (const CQcCheck& c : checks)
        if (c.verdict == QcVerdict::Fail)
            return true;
    return false;
}

double RelativePercentDifference(double a, double b)
{
    double mean = (a + b) / 2.0;
    // Two results of 0 agree, and the division by their mean is avoided.
    return mean == 0 ? 0.0 : 100.0 * std::fabs(a - b) / mean;
}

CQcEvaluation EvaluateQc(
    const std::vector<CQcAnalysis>& analyses, const std::vector<CQcCompound>& compounds, const CQcLimits& limits)
{
    return Evaluator(analyses, compounds, limits).Run();
}
