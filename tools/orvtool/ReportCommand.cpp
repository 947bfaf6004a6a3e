// orvtool report FILE|DIR...: prints each file's record as text. The record
// type is chosen by the file's extension (any case). A directory stands for
// the records below it; a file that cannot be read is named and the others
// are done.

#include "orvtool/BatchFiles.h"
#include "orvtool/OrvTool.h"
#include "orvtool/Report.h"

#include <cstdio>

namespace {

struct ReportKind
{
    const char* extension; // upper case, with the dot
    const char* what;
    int (*report)(const CString& path); // null: not supported yet
};

const ReportKind kKinds[] = {
    { ".VOC", "TVOC record", ReportVoc },
    { ".PID", "analysis", ReportAnalysis },
    { ".ECD", "analysis", ReportAnalysis },
};

const ReportKind* KindOf(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    CString extension(path.substr(dot));
    extension.MakeUpper();
    for (const ReportKind& kind : kKinds)
        if (extension == kind.extension)
            return &kind;
    return nullptr;
}

} // namespace

int OrvReport(const std::vector<std::string>& args)
{
    if (args.empty()) {
        OrvError("report: no file given (usage: orvtool report FILE...)");
        return OrvUsage;
    }
    int failed = 0;
    std::vector<std::string> extensions;
    for (const ReportKind& kind : kKinds)
        extensions.push_back(kind.extension);
    const std::vector<std::string> files = OrvExpandDirectories(args, extensions, failed);
    int result = failed ? OrvFailed : OrvOk;
    COrvProgress progress(files.size());
    bool first = true;
    for (const std::string& path : files) {
        progress.Step(path);
        const ReportKind* kind = KindOf(path);
        if (!kind) {
            OrvError("%s: unknown file type (reports read .VOC, .PID and .ECD files)", OrvPrintable(path).c_str());
            result = OrvFailed;
            continue;
        }
        if (!kind->report) {
            OrvError("%s: reports of %s files (%s) are not supported yet", OrvPrintable(path).c_str(), kind->what,
                kind->extension);
            result = OrvFailed;
            continue;
        }
        OrvClearProgressLine();
        if (!first)
            std::fputs("\n", stdout);
        first = false;
        if (kind->report(CString(path)) != OrvOk)
            result = OrvFailed;
    }
    return result;
}
