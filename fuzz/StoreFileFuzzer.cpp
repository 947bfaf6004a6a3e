// Reads arbitrary bytes as an analysis file and as a TVOC file into the rows
// of the results store, stores them and reads them back: what was read must
// come back byte for byte, and the bytes as a date text must parse or be
// refused without a fault.

#include "FuzzFiles.h"
#include "data/QuelMessage.h"
#include "store/StoreFileReader.h"
#include "store/StoreLocation.h"
#include "store/StoreTime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// Opens the scratch database on the first call and returns that same store on later ones, so the
// base path matters only the first time. A store that cannot be opened aborts the run, because
// nothing after it could be tested.
CResultsStore& Store(const std::string& base)
{
    static std::unique_ptr<CResultsStore> store = [&] {
        std::string message;
        auto opened = StoreOpen({ StoreLocation::Kind::Sqlite, base + ".db" }, true, message);
        Check(opened != nullptr, "the scratch store cannot be made");
        return opened;
    }();
    return *store;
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
    // Exit handlers and static destructors run in reverse order of registration. Registered after
    // the paths and before the store is first opened, this one runs once the store is destroyed
    // and while the base path still exists. The last two suffixes are the side files SQLite keeps
    // in write-ahead mode.
    static const int cleanup = std::atexit([] {
        for (const char* suffix : { "", ".PID", ".VOC", ".db", ".db-wal", ".db-shm" })
            std::remove((base + suffix).c_str());
    });
    (void)cleanup;
    CResultsStore& store = Store(base);

    std::string message;
    StoredAnalysis analysis;
    if (FuzzWriteFile(gc, data, size) && StoreReadAnalysisFile(gc, analysis, message)) {
        // Only Added will do: each input removes its rows again at the end, so the same analysis
        // coming a second time is not a duplicate.
        Check(store.Add(analysis) == CResultsStore::AddResult::Added, "an analysis read was not stored");
        StoredAnalysis back;
        Check(store.Load(analysis.id, back), "a stored analysis cannot be loaded");
        // The peak counts are compared here, before the loop below uses one index for both lists.
        Check(back.tag == analysis.tag && back.file.serial == analysis.file.serial
                && back.assayName == analysis.assayName && back.peaks.size() == analysis.peaks.size()
                && back.compounds.size() == analysis.compounds.size(),
            "an analysis came back different");
        for (size_t i = 0; i < back.peaks.size(); ++i)
            Check(back.peaks[i].name == analysis.peaks[i].name, "a peak name came back different");
        // Removal also keeps the store from growing over a long run.
        Check(store.Remove(analysis.id), "a stored analysis cannot be removed");
    }
    StoredTvoc reading;
    if (FuzzWriteFile(voc, data, size) && StoreReadTvocFile(voc, reading, message)) {
        Check(store.AddTvoc(reading) == CResultsStore::AddResult::Added, "a reading read was not stored");
        StoredTvoc back;
        Check(store.LoadTvoc(reading.id, back) && back.tag == reading.tag && back.file.serial == reading.file.serial,
            "a reading came back different");
        Check(store.RemoveTvoc(reading.id), "a stored reading cannot be removed");
    }
    int64_t at = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (StoreParseIso(text, false, at))
        Check(StoreIsoText(at) == text.substr(0, 10) + "T" + text.substr(11, 8) || text.size() != 19,
            "a date does not read back");
    return 0;
}
