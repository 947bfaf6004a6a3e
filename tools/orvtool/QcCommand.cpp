// orvtool qc DIR: the quality-control evaluation of the analyses in DIR
// (calibration statistics, detection limits, check standards, blanks,
// duplicates, second-column confirmations, qualified results). Exits 1 when
// a calibration or check fails, or a file cannot be read.

#include "orvtool/OrvTool.h"

#include "orvtool/AnalysisFile.h"
#include "orvtool/AssayFile.h"

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "document/Assay.h"
#include "document/AssayQcCompounds.h"
#include "qc/DetectionLimit.h"
#include "qc/QcEvaluation.h"
#include "qc/SampleRoles.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Runs one quality-control pass over a folder and prints the report on standard output. The
// command line fills Options; the roles are loaded and, with --role, saved again; the assay's
// limits are overlaid with the --limit values and with MDLs worked out from the --mdl replicates.
// The result goes back into the assay before the compounds are drawn from it, and analyses,
// compounds and limits meet in EvaluateQc. The Print functions only format that evaluation. An
// analysis that cannot be read is counted and passed over, so the report still appears, but the
// exit code then reports a failure.
const char* const kDetectorWords[] = { "ECD", "PID" };
// Indexed by column number 0 to 2; LoadQcAnalysis lowers larger column numbers to 2 so that they
// stay inside this table.
const char* const kColumnWords[] = { "A", "B", "C" };

// The parsed command line. An empty string or list means the option was not given.
struct Options
{
    std::string dir;
    std::string assay;
    std::vector<std::pair<std::string, CSampleRole>> roles;
    // Kept apart from the assay's limits, because these are laid over them only after the assay
    // has been read.
    std::vector<std::pair<std::string, float>> limits;
    std::vector<std::string> mdlFiles;
    bool saveLimits = false;
};

// Ties a --limit name to the CQcLimits member it sets, so that parsing and applying share one
// table.
struct LimitName
{
    const char* name;
    float CQcLimits::*value;
};
// The names are repeated by hand in the --limit error text and in OrvQcDetails, so a new row needs
// both changed as well.
constexpr LimitName kLimitNames[] = { { "r2", &CQcLimits::r2Min }, { "rf-rsd", &CQcLimits::rfRsdMax },
    { "point", &CQcLimits::pointErrorMax }, { "check", &CQcLimits::checkDiffMax },
    { "duplicate", &CQcLimits::duplicateRpdMax }, { "confirm", &CQcLimits::confirmRpdMax },
    { "window", &CQcLimits::confirmWindow }, { "rl-multiple", &CQcLimits::reportingLimitMultiple } };

// Accepts text only when the whole of it is a number of zero or more: "15" passes, while "15%"
// fails because parsing stops before the end. from_chars ignores the locale and takes no leading
// space or plus sign. NaN is refused too, since its comparison with 0 is false.
bool ParseFloat(const std::string& text, float* value)
{
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, *value);
    return result.ec == std::errc() && result.ptr == end && *value >= 0;
}

// A name inside the folder: no directory part, not "." or "..".
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// FILE=ROLE or FILE=duplicate:ORIGINAL.
bool ParseRole(const std::string& text, std::pair<std::string, CSampleRole>* out)
{
    // Splits at the first "=" and then at the first ":" after it. "S2.PID=duplicate:S1.PID" gives
    // file "S2.PID", role "duplicate" and original "S1.PID".
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        return false;
    std::string file = text.substr(0, eq), role = text.substr(eq + 1), original;
    size_t colon = role.find(':');
    if (colon != std::string::npos) {
        original = role.substr(colon + 1);
        role = role.substr(0, colon);
    }
    CSampleRole r;
    if (!IsPlainName(file) || !ParseQcRole(role, &r.role))
        return false;
    // An original must be named exactly when the role is duplicate: both "A.PID=duplicate" and
    // "A.PID=blank:B.PID" are refused. The original must also be a plain name in the folder.
    if ((r.role == QcRole::Duplicate) != !original.empty() || (!original.empty() && !IsPlainName(original)))
        return false;
    r.duplicateOf = original;
    *out = { file, r };
    return true;
}

// Fills o and touches no file, so a usage error leaves everything as it was. Each error is
// reported here, and the caller only passes the code on. Options and the directory may come in any
// order.
int ParseOptions(const std::vector<std::string>& args, Options& o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches none of the value branches and ends
        // up in the "unexpected" error.
        bool hasValue = i + 1 < args.size();
        if (a == "--assay" && hasValue) {
            o.assay = args[++i];
        } else if (a == "--role" && hasValue) {
            std::pair<std::string, CSampleRole> role;
            if (!ParseRole(args[++i], &role)) {
                OrvError("qc: --role takes FILE=ROLE or FILE=duplicate:ORIGINAL (file names inside DIR; roles "
                         "sample, blank, check, duplicate, spike, calibration), not \"%s\"",
                    OrvPrintable(args[i]).c_str());
                return OrvUsage;
            }
            o.roles.push_back(role);
        } else if (a == "--limit" && hasValue) {
            const std::string& text = args[++i];
            size_t eq = text.find('=');
            float value = 0;
            const LimitName* found = nullptr;
            // The whole text before "=" must equal a table name. For "rf-rsd=15", eq is 6 and the
            // row for rfRsdMax is found; "rf=15" finds none.
            for (const LimitName& l : kLimitNames)
                if (eq != std::string::npos && text.compare(0, eq, l.name) == 0 && eq == std::string(l.name).size())
                    found = &l;
            // found is set only when there is an "=", so the substr after it is reached with a
            // valid position.
            if (!found || !ParseFloat(text.substr(eq + 1), &value)) {
                OrvError("qc: --limit takes NAME=VALUE (r2, rf-rsd, point, check, duplicate, confirm, window, "
                         "rl-multiple), not \"%s\"",
                    OrvPrintable(text).c_str());
                return OrvUsage;
            }
            o.limits.push_back({ found->name, value });
        } else if (a == "--mdl" && hasValue) {
            const std::string& list = args[++i];
            size_t start = 0;
            // Cuts the list at commas and drops empty pieces: "a.PID,,b.PID" gives two names. When
            // no comma is left, min turns npos into the list's length, and start then moves past
            // it and ends the loop. A repeated --mdl adds to the same list.
            while (start <= list.size()) {
                size_t end = std::min(list.find(',', start), list.size());
                if (end > start)
                    o.mdlFiles.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        } else if (a == "--save-limits") {
            // Needs an assay file to write to; that is checked after the loop because --assay may
            // come later on the line.
            o.saveLimits = true;
        } else if (!a.empty() && a[0] != '-' && o.dir.empty()) {
            // Only the first word without a dash is the directory; a second one is reported as
            // unexpected.
            o.dir = a;
        } else {
            OrvError("qc: unexpected \"%s\" (see orvtool qc --help)", OrvPrintable(a).c_str());
            return OrvUsage;
        }
    }
    if (o.dir.empty()) {
        OrvError("qc: give a directory (see orvtool qc --help)");
        return OrvUsage;
    }
    if (o.saveLimits && o.assay.empty()) {
        OrvError("qc: --save-limits needs --assay FILE");
        return OrvUsage;
    }
    return OrvOk;
}

// Writes the assay back with the ID it was stored with: reading raised it by
// one per library entry, and only the limits change here, so that analyses
// tied to the assay stay tied to it.
int WriteAssay(CAssay& assay, const std::string& path)
{
    // With 12 library entries over all detectors and columns, an assay stored with ID 100 has ID
    // 112 after reading, and 112 - 12 restores 100. The ID is changed in the object itself, so a
    // second call on the same assay would lower it again.
    int entries = 0;
    for (int detector = 0; detector < CAssay::kDetectors; ++detector)
        for (int column = 0; column < CAssay::kColumns; ++column)
            entries += static_cast<int>(assay.GetLibrary(detector, column).size());
    assay.SetAssayID(assay.GetAssayID() - entries);
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite)) {
        OrvError("Could not create file \"%s\"! (%s)", OrvPrintable(path).c_str(),
            QuelFileErrorText(file.GetError()).c_str());
        return OrvFailed;
    }
    assay.ArchiveOut(file);
    // The save counts as done only when Close succeeds too, so its result must not be dropped.
    if (!file.Close()) {
        OrvError(
            "Could not save file \"%s\"! (%s)", OrvPrintable(path).c_str(), QuelFileErrorText(file.GetError()).c_str());
        return OrvFailed;
    }
    return OrvOk;
}

bool IsAnalysisName(const fs::path& path)
{
    // Compares the extension without regard to case, so "run1.pid" counts. The cast to unsigned
    // char is needed because toupper is undefined for negative char values.
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".PID" || ext == ".ECD";
}

// The analysis files directly in dir, sorted by name.
std::vector<std::string> AnalysesIn(const std::string& dir, int& failed)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a bad directory from throwing. If the listing breaks off, the
    // names found so far are still returned and failed is raised by one.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && IsAnalysisName(it->path()))
            names.push_back(it->path().filename().string());
    if (ec) {
        OrvError("%s: %s", OrvPrintable(dir).c_str(), ec.message().c_str());
        ++failed;
    }
    // Directory order is unspecified; sorting gives the same sequence of analyses on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Reduces an analysis file to what the evaluation needs. Returns false when the file cannot be
// loaded; the callers then count it as failed. The role is left for OrvQc to set.
bool LoadQcAnalysis(const std::string& path, CQcAnalysis& a)
{
    CChromatogram c;
    if (OrvLoadAnalysis(CString(path), c) != OrvOk)
        return false;
    // The bare name, without its folder, because the roles are looked up by the name inside DIR.
    a.fileName = fs::path(path).filename().string();
    a.time = c.GetTime().GetTotalSeconds();
    a.tag = c.GetTag();
    // Detector and column are brought into the range of the word tables: a detector other than 0
    // becomes 1, and a column above 2 becomes 2.
    a.detector = c.GetDetector() == 0 ? 0 : 1;
    a.column = std::min<int>(c.GetColumn(), 2);
    for (int i = 0; i < c.GetPeakCount(); ++i) {
        const CPeak* peak = c.PeakAt(i);
        if (!peak || peak->GetName().empty() || peak->GetName() == "Unknown")
            continue;
        // Peaks of the same compound are added up: 1.5 and 0.5 ppm give one result of 2.0. Unnamed
        // and "Unknown" peaks were skipped above, as they belong to no compound.
        a.results[peak->GetName()] += peak->GetConcentration();
    }
    return true;
}

// Formats one number for the report. The format must take exactly one double; the default keeps
// four significant digits, so 12.3456 becomes "12.35".
std::string Num(double value, const char* format = "%.4g")
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    // A value that rounds to zero is shown without a sign ("+0.00", not "-0.00").
    if (std::strchr(text, '-') && !std::strpbrk(text, "123456789"))
        std::snprintf(text, sizeof text, format, 0.0);
    return text;
}

// Only Fail is in capitals, so that it stands out in the report. A check that was not evaluated
// does not count towards the failed total in OrvQc.
const char* Verdict(QcVerdict v)
{
    switch (v) {
    case QcVerdict::Pass:
        return "pass";
    case QcVerdict::Fail:
        return "FAIL";
    default:
        return "not evaluated";
    }
}

// Gives, for example, "PID B Benzene" for detector 1 and column 1. Both numbers index the word
// tables directly, so they must be in range.
std::string Label(const CQcCompound& c)
{
    return std::string(kDetectorWords[c.detector]) + " " + kColumnWords[c.column] + " " + OrvPrintable(c.name);
}

// Shows the limits in force for this run, with the --limit values already applied, so that a
// printed report can be read on its own.
void PrintLimits(const CQcLimits& l)
{
    std::printf("Limits: calibration r^2 >= %s or RF %%RSD <= %s %%, each level within +-%s %%; check standard %%D "
                "within +-%s %%; duplicate RPD <= %s %%; second column RPD <= %s %% within %s min; RL %s x MDL\n",
        Num(l.r2Min).c_str(), Num(l.rfRsdMax).c_str(), Num(l.pointErrorMax).c_str(), Num(l.checkDiffMax).c_str(),
        Num(l.duplicateRpdMax).c_str(), Num(l.confirmRpdMax).c_str(), Num(l.confirmWindow).c_str(),
        Num(l.reportingLimitMultiple).c_str());
}

void PrintCalibration(const CQcEvaluation& e)
{
    std::printf("\nCalibration\n");
    if (e.calibration.empty())
        std::printf("  (no assay)\n");
    for (const CQcCalibrationReport& c : e.calibration) {
        const CCalibrationStats& s = c.stats;
        // Figures the statistics mark as undefined are printed as "-" and not as a misleading
        // number. The strings Num returns live until the printf call ends, so their c_str() may be
        // passed directly but must not be kept.
        std::printf("  %s: %s, %zu levels, r^2 %s, r %s, RF mean %s, RF %%RSD %s: %s\n", Label(c.compound).c_str(),
            s.regression ? "quadratic" : "point to point", s.points.size(),
            s.r2Defined ? Num(s.r2, "%.4f").c_str() : "-", s.r2Defined ? Num(s.r, "%.4f").c_str() : "-",
            s.rfDefined ? Num(s.rfMean).c_str() : "-", s.rfDefined ? Num(s.rfRsd, "%.2f").c_str() : "-",
            Verdict(s.verdict));
        for (const CCalibrationPoint& p : s.points)
            std::printf("    area %s  conc %s  back-calc %s  residual %s  error %s %%%s\n", Num(p.area).c_str(),
                Num(p.concentration).c_str(), Num(p.backCalculated).c_str(), Num(p.residual, "%+.4g").c_str(),
                Num(p.errorPercent, "%+.2f").c_str(), p.outside ? "  OUTSIDE" : "");
    }
}

void PrintDetectionLimits(const std::vector<CQcCompound>& compounds, const CQcLimits& limits)
{
    // The heading is printed with the first compound that has a limit, so the section is absent
    // when none has.
    bool any = false;
    for (const CQcCompound& c : compounds) {
        const CQcCompoundLimits* entry = limits.Find(c.detector, c.column, c.name);
        // A compound without an entry, or with neither an MDL nor a reporting limit of its own,
        // has nothing to show here.
        if (!entry || (entry->mdl <= 0 && entry->reportingLimit <= 0))
            continue;
        if (!any)
            std::printf("\nDetection limits\n");
        any = true;
        std::string line = "  " + Label(c) + ": MDL " + (entry->mdl > 0 ? Num(entry->mdl) + " ppm" : "-");
        if (!entry->replicates.empty()) {
            // The MDL itself comes from the entry; count, mean, s and t are not taken from it but
            // worked out again from its replicate values.
            CDetectionLimit d = MethodDetectionLimit(entry->replicates);
            line += " from " + std::to_string(d.count) + " replicates (mean " + Num(d.mean) + ", s " + Num(d.stdDev)
                + ", t " + Num(d.t, "%.3f") + ")";
        }
        // The RL shown is the compound's; "(typed)" marks that the entry carries its own reporting
        // limit above zero.
        line += ", RL " + Num(c.reportingLimit) + " ppm" + (entry->reportingLimit > 0 ? " (typed)" : "");
        std::printf("%s\n", line.c_str());
    }
}

void PrintChecks(const CQcEvaluation& e)
{
    std::printf("\nChecks\n");
    if (e.checks.empty())
        std::printf("  (none)\n");
    // The meaning of a line's value and reference depends on the kind: measured and nominal for a
    // check standard, result and reporting limit for a blank, the two concentrations for a
    // duplicate or second-column pair. A new kind needs its own case, or only its note would be
    // printed.
    for (const CQcCheck& c : e.checks) {
        std::string file = OrvPrintable(c.fileName), other = OrvPrintable(c.otherFile);
        switch (c.kind) {
        case QcCheckKind::CheckStandard:
            std::printf("  Check standard %s: %s (%%D within +-%s %%)\n", file.c_str(), Verdict(c.verdict),
                Num(c.limit).c_str());
            for (const CQcCheckLine& l : c.lines)
                std::printf("    %-16s measured %s  nominal %s  %%D %s  %s\n", OrvPrintable(l.compound).c_str(),
                    Num(l.value).c_str(), Num(l.reference).c_str(), Num(l.figure, "%+.2f").c_str(),
                    l.pass ? "pass" : "FAIL");
            break;
        case QcCheckKind::Blank:
            std::printf(
                "  Blank %s: %s (every compound below its reporting limit)\n", file.c_str(), Verdict(c.verdict));
            // A reference of 0 means the compound has no reporting limit, and the line says that
            // any detection counts.
            for (const CQcCheckLine& l : c.lines)
                std::printf("    %-16s %s ppm  RL %s  %s\n", OrvPrintable(l.compound).c_str(), Num(l.value).c_str(),
                    l.reference > 0 ? Num(l.reference).c_str() : "- (any detection)", l.pass ? "pass" : "FAIL");
            break;
        case QcCheckKind::Duplicate:
        case QcCheckKind::Confirmation:
            std::printf("  %s %s %s %s: %s (RPD <= %s %%)\n",
                c.kind == QcCheckKind::Duplicate ? "Duplicate" : "Second column", file.c_str(),
                c.kind == QcCheckKind::Duplicate ? "of" : "with", other.c_str(), Verdict(c.verdict),
                Num(c.limit).c_str());
            // Only a second-column pair adds the reported value, which is the lower of the two:
            // 4.2 / 3.9 ppm ends in ", reported 3.9".
            for (const CQcCheckLine& l : c.lines)
                std::printf("    %-16s %s / %s ppm  RPD %s %%  %s%s\n", OrvPrintable(l.compound).c_str(),
                    Num(l.value).c_str(), Num(l.reference).c_str(), Num(l.figure, "%.2f").c_str(),
                    l.pass ? "pass" : "FAIL",
                    c.kind == QcCheckKind::Confirmation ? (", reported " + Num(std::min(l.value, l.reference))).c_str()
                                                        : "");
            break;
        }
        if (!c.note.empty())
            std::printf("    %s\n", OrvPrintable(c.note).c_str());
    }
}

void PrintControlCharts(const CQcEvaluation& e)
{
    bool any = false;
    for (const CQcControlChart& c : e.controlCharts) {
        // Charts marked undefined are skipped, and the heading waits for the first one that is
        // defined.
        if (!c.chart.defined)
            continue;
        if (!any)
            std::printf("\nControl charts (check standards)\n");
        any = true;
        const CControlChart& k = c.chart;
        std::string beyond;
        // beyond3 holds positions, not values. They index both files and values, so those two must
        // stay in step.
        for (size_t i : k.beyond3)
            beyond += (beyond.empty() ? "" : ", ") + OrvPrintable(c.files[i]) + " (" + Num(c.values[i]) + ")";
        std::printf("  %s %s %s: %zu checks, mean %s, s %s, +-2s %s..%s, +-3s %s..%s; beyond 3 s: %s\n",
            kDetectorWords[c.detector], kColumnWords[c.column], OrvPrintable(c.compound).c_str(), c.values.size(),
            Num(k.mean).c_str(), Num(k.s).c_str(), Num(k.lower2).c_str(), Num(k.upper2).c_str(), Num(k.lower3).c_str(),
            Num(k.upper3).c_str(), beyond.empty() ? "none" : beyond.c_str());
    }
}

void PrintResults(const CQcEvaluation& e)
{
    std::printf("\nResults\n");
    for (const CQcAnalysisReport& a : e.analyses) {
        std::string role = QcRoleName(a.role.role);
        if (a.role.role == QcRole::Duplicate)
            role += " of " + OrvPrintable(a.role.duplicateOf);
        std::printf("  %s (%s)\n", OrvPrintable(a.fileName).c_str(), role.c_str());
        // The reported text is printed as the evaluation made it. Results without qualifiers are
        // printed without padding, so their lines have no trailing spaces.
        for (const CQcResult& r : a.results) {
            if (r.qualifiers.empty())
                std::printf("    %-16s %s\n", OrvPrintable(r.compound).c_str(), r.reported.c_str());
            else
                std::printf(
                    "    %-16s %-10s %s\n", OrvPrintable(r.compound).c_str(), r.reported.c_str(), r.qualifiers.c_str());
        }
    }
    // Joins the counts into one line such as "J 3, U 5".
    std::string counts;
    for (const auto& [q, n] : e.qualifierCounts)
        counts += (counts.empty() ? "" : ", ") + q + " " + std::to_string(n);
    std::printf("\nQualifiers: %s\n", counts.empty() ? "none" : counts.c_str());
}

// Works out the MDL of each assay compound from the replicate analyses'
// results (a compound not found in a replicate counts as 0 ppm).
int ApplyMdl(const Options& o, CAssay& assay, CQcLimits& limits)
{
    // The replicates are loaded once and then sorted out per detector and column in the loops
    // below. A file that fails is left out, and the MDLs are worked out from the others.
    std::vector<CQcAnalysis> replicates;
    int failed = 0;
    for (const std::string& name : o.mdlFiles) {
        // A name that exists relative to the current directory wins over one of the same name in
        // DIR.
        std::string path = fs::path(name).is_absolute() || fs::exists(name) ? name : o.dir + "/" + name;
        CQcAnalysis a;
        if (LoadQcAnalysis(path, a))
            replicates.push_back(a);
        else
            ++failed;
    }
    for (int detector = 0; detector < CAssay::kDetectors; ++detector) {
        for (int column = 0; column < CAssay::kColumns; ++column) {
            for (const CLibraryCompound& compound : assay.GetLibrary(detector, column)) {
                std::vector<float> values;
                for (const CQcAnalysis& r : replicates) {
                    if (r.detector != detector || r.column != column)
                        continue;
                    auto it = r.results.find(compound.GetName());
                    // The 0 keeps the replicate in the count, so values is empty only when no
                    // replicate was run on this detector and column. Such compounds are passed
                    // over without an error.
                    values.push_back(it == r.results.end() ? 0.0f : it->second);
                }
                if (values.empty())
                    continue;
                CDetectionLimit d = MethodDetectionLimit(values);
                // Too few replicates is an error for this compound alone; its earlier limits stay
                // as they were and the loop goes on.
                if (!d.valid) {
                    OrvError("qc: %s: %d replicates, an MDL needs at least %d",
                        OrvPrintable(compound.GetName()).c_str(), d.count, kMdlMinReplicates);
                    ++failed;
                    continue;
                }
                // The replicate values are kept beside the MDL, because PrintDetectionLimits needs
                // them to show the mean, s and t.
                CQcCompoundLimits& entry = limits.Edit(detector, column, compound.GetName());
                entry.replicates = values;
                entry.mdl = static_cast<float>(d.mdl);
            }
        }
    }
    return failed ? OrvFailed : OrvOk;
}

} // namespace

// Problems with the directory, the roles file or the assay file end the run at once; unreadable
// analyses and failed MDLs are counted, and the run goes on.
int OrvQc(const std::vector<std::string>& args)
{
    Options o;
    int parsed = ParseOptions(args, o);
    if (parsed != OrvOk)
        return parsed;
    std::error_code ec;
    if (!fs::is_directory(o.dir, ec)) {
        OrvError("qc: %s is not a directory", OrvPrintable(o.dir).c_str());
        return OrvFailed;
    }
    // Counts files and MDLs that could not be handled. Failed checks are counted apart, in
    // failedChecks.
    int failed = 0;

    CSampleRoles roles;
    int error = 0;
    if (!roles.Load(o.dir, &error)) {
        OrvError("Could not open file \"%s/%s\"! (%s)", OrvPrintable(o.dir).c_str(), CSampleRoles::kFileName,
            QuelFileErrorText(error).c_str());
        return OrvFailed;
    }
    if (!o.roles.empty()) {
        // New roles are saved before the analyses are read, so they stay set even if the
        // evaluation fails.
        for (const auto& [file, role] : o.roles)
            roles.Set(CString(file), role);
        if (!roles.Save(o.dir, &error)) {
            OrvError("Could not save file \"%s/%s\"! (%s)", OrvPrintable(o.dir).c_str(), CSampleRoles::kFileName,
                QuelFileErrorText(error).c_str());
            return OrvFailed;
        }
    }

    CAssay assay;
    if (!o.assay.empty() && OrvReadAssayFile(assay, o.assay) != OrvOk)
        return OrvFailed;
    // A working copy. When --limit names the same limit twice, the later value wins, as the list
    // is applied in order.
    CQcLimits limits = assay.GetQcLimits();
    for (const auto& [name, value] : o.limits)
        for (const LimitName& l : kLimitNames)
            if (name == l.name)
                limits.*(l.value) = value;
    // A failure here does not stop the run; the MDLs that could be worked out are used and, with
    // --save-limits, stored.
    if (!o.mdlFiles.empty() && ApplyMdl(o, assay, limits) != OrvOk)
        ++failed;
    // Must come before both WriteAssay and QcCompoundsOf, which see only the assay and not the
    // working copy. It also means that --save-limits stores the --limit values of this run.
    assay.SetQcLimits(limits);
    if (o.saveLimits && WriteAssay(assay, o.assay) != OrvOk)
        return OrvFailed;

    std::vector<CQcAnalysis> analyses;
    // AnalysesIn raises failed itself when the folder cannot be listed.
    for (const std::string& name : AnalysesIn(o.dir, failed)) {
        CQcAnalysis a;
        if (!LoadQcAnalysis(o.dir + "/" + name, a)) {
            ++failed;
            continue;
        }
        a.role = roles.Get(a.fileName);
        analyses.push_back(a);
    }
    std::vector<CQcCompound> compounds = QcCompoundsOf(assay);
    CQcEvaluation evaluation = EvaluateQc(analyses, compounds, limits);

    std::printf("QC evaluation of %s: %zu analyses, assay %s\n", OrvPrintable(o.dir).c_str(), analyses.size(),
        o.assay.empty() ? "none" : OrvPrintable(o.assay).c_str());
    PrintLimits(limits);
    PrintCalibration(evaluation);
    PrintDetectionLimits(compounds, limits);
    PrintChecks(evaluation);
    PrintControlCharts(evaluation);
    PrintResults(evaluation);
    // Both failed calibrations and failed checks count; a verdict of not evaluated does not.
    int failedChecks = 0;
    for (const CQcCalibrationReport& c : evaluation.calibration)
        failedChecks += c.stats.verdict == QcVerdict::Fail;
    for (const CQcCheck& c : evaluation.checks)
        failedChecks += c.verdict == QcVerdict::Fail;
    // This line speaks of the checks alone. With an unreadable file and no failed check it says
    // "pass", while the exit status is still 1.
    std::printf("\nQC: %s\n", failedChecks ? ("FAIL (" + std::to_string(failedChecks) + " failed)").c_str() : "pass");
    return failedChecks || failed ? OrvFailed : OrvOk;
}

// The text holds bare percent signs, such as "%RSD", so it must be printed as plain text and not
// used as a printf format.
const char* OrvQcDetails()
{
    return "Reads the analyses (.PID, .ECD) directly in DIR and their roles from\n"
           "DIR/ROLES.QC (an analysis not named there is a Sample), and prints:\n"
           "  the calibration of every compound of the assay: r^2, r, response-factor\n"
           "  mean and %RSD, each level's back-calculated concentration, residual and\n"
           "  %error; the MDL and reporting limit of each compound that has them;\n"
           "  every check standard (%D per compound against its nominal, the\n"
           "  calibration concentration unless typed), blank (every compound below\n"
           "  its reporting limit), duplicate (RPD) and second-column pair (same tag\n"
           "  on two columns within the window; RPD, the lower value reported);\n"
           "  each Sample, Duplicate and Spike with its results and qualifiers\n"
           "  (U below the MDL, shown \"< RL\"; J between MDL and RL; B held by the\n"
           "  period's blank; E above the top calibration level; CHK after a failing\n"
           "  check standard, DUP, CONF), and the qualifier counts; per compound\n"
           "  the control chart of the check standards (mean, +-2 s, +-3 s, the\n"
           "  checks beyond 3 s).\n"
           "Limits are the assay's (defaults without them). Options:\n"
           "  --role FILE=ROLE        sets the role of FILE (a name in DIR) and saves\n"
           "                          ROLES.QC: sample, blank, check, duplicate:ORIGINAL,\n"
           "                          spike, calibration\n"
           "  --limit NAME=VALUE      overrides a limit for this run: r2, rf-rsd, point,\n"
           "                          check, duplicate, confirm (percent), window\n"
           "                          (minutes), rl-multiple\n"
           "  --mdl FILE,...          works out each compound's MDL from these replicate\n"
           "                          analyses (at least 7; names in DIR or paths)\n"
           "  --save-limits           stores the limits and MDLs in the assay file\n"
           "The exit status is 1 when a calibration or check fails or a file cannot\n"
           "be read, 2 for a wrong command line.\n";
}
