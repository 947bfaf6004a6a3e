// orvtool report FILE...: prints each file's record as text. The record type
// is chosen by the file's extension (any case).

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
    int result = OrvOk;
    bool first = true;
    for (const std::string& path : args) {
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
        if (!first)
            std::fputs("\n", stdout);
        first = false;
        if (kind->report(CString(path)) != OrvOk)
            result = OrvFailed;
    }
    return result;
}
