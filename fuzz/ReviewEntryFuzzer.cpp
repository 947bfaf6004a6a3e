// Reads arbitrary bytes as a listed analysis file and as a listed TVOC file:
// the summary, every cell text, the log-file line and the compound history
// must come out without a fault, and a read entry is never left unread.

#include "FuzzFiles.h"
#include "data/QuelMessage.h"
#include "review/CompoundHistory.h"
#include "review/LogListing.h"
#include "services/UiServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void ReadAs(const std::string& path)
{
    std::vector<LogListEntry> entries(1, LogListEntry(path));
    LogListEntry& entry = entries.front();
    std::vector<CString> fields;
    for (int col = 0; col < LogListEntry::kColumnCount; ++col) {
        CString text = entry.GetColumnText(col);
        if (col > 0)
            fields.push_back(text);
    }
    Check(entry.IsRead(), "entry left unread");
    const CString line = LogListing::LogFileLine(fields);
    Check(!line.empty() && line.back() == '\n', "log line not ended");
    entry.selected = 1;
    for (const CString& name : CompoundHistory::CompoundNames(entries))
        for (const CompoundHistoryRow& row : CompoundHistory::Build(entries, name))
            for (int col = 0; col < CompoundHistoryRow::kColumnCount; ++col)
                (void)row.GetColumnText(col);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string base = [] {
        QuelSetMessageHook([](const CString&) {});
        return FuzzTempPath();
    }();
    static const std::string gc = base + ".PID";
    static const std::string voc = base + ".VOC";
    static const int cleanup = std::atexit([] {
        std::remove(base.c_str());
        std::remove(gc.c_str());
        std::remove(voc.c_str());
    });
    (void)cleanup;
    if (FuzzWriteFile(gc, data, size))
        ReadAs(gc);
    if (FuzzWriteFile(voc, data, size))
        ReadAs(voc);
    return 0;
}
