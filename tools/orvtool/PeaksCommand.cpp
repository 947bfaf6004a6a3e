// orvtool peaks FILE|DIR... --csv: one wide table for a spreadsheet, one row
// per analysis and one column per compound (the concentration in ppm; the sum
// when an analysis has two peaks of one compound), every compound named in
// any of the analyses, in name order. Peaks named "Unknown" are left out. A
// file that is not an analysis is named on standard error and left out; the
// exit status says whether all were read.

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/BatchFiles.h"
#include "orvtool/OrvTool.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

struct Row
{
    std::string file;
    std::string date;
    std::string detector;
    std::map<std::string, double> ppm;
};

} // namespace

int OrvPeaks(const std::vector<std::string>& args)
{
    std::vector<std::string> names;
    bool csv = false;
    for (const std::string& a : args) {
        if (a == "--csv")
            csv = true;
        else
            names.push_back(a);
    }
    if (!csv || names.empty()) {
        OrvError("peaks: give files or directories and --csv (usage: orvtool peaks FILE|DIR... --csv)");
        return OrvUsage;
    }
    int failed = 0;
    std::vector<std::string> files = OrvCollectAnalyses(names, failed);
    COrvProgress progress(files.size());
    std::vector<Row> rows;
    std::set<std::string> compounds;
    for (const std::string& file : files) {
        progress.Step(file);
        CChromatogram analysis;
        if (OrvLoadAnalysis(CString(file), analysis) != OrvOk) {
            ++failed;
            continue;
        }
        Row row;
        row.file = file;
        const CQuelTime& t = analysis.GetTime();
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
            t.GetHour(), t.GetMinute(), t.GetSecond());
        row.date = date;
        row.detector = analysis.GetDetector() == 0 ? "ECD" : "PID";
        for (int i = 0; i < analysis.GetPeakCount(); ++i) {
            CPeak peak;
            analysis.GetPeak(i, &peak);
            const std::string name = peak.GetName();
            if (name.empty() || name == "Unknown")
                continue;
            row.ppm[name] += peak.GetConcentration();
            compounds.insert(name);
        }
        rows.push_back(std::move(row));
    }
    std::string header = "File,Date,Detector";
    for (const std::string& c : compounds)
        header += "," + OrvCsvCell(c);
    std::printf("%s\n", header.c_str());
    for (const Row& row : rows) {
        std::string line = OrvCsvCell(row.file) + "," + row.date + "," + row.detector;
        for (const std::string& c : compounds) {
            line += ",";
            auto it = row.ppm.find(c);
            if (it != row.ppm.end())
                line += OrvFloat(static_cast<float>(it->second));
        }
        std::printf("%s\n", line.c_str());
    }
    return failed ? OrvFailed : OrvOk;
}
