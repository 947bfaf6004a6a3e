// Opens arbitrary bytes as an assay file and reads them as an assay record
// from a string archive. Whatever was read must keep the assay's invariants
// (libraries sorted by retention time, no name twice in a list, no ECD
// tables without ECD support) and must come back with the same tables after
// it is written and read again. The assay is then used the way the program
// uses it: identification of its samples, the analysis check, instrument
// records and copying to the reference libraries.

#include "FuzzFiles.h"
#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "quelio/ArchiveString.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "assay invariant broken: %s\n", what);
        std::abort();
    }
}

// A private directory, on a memory file system when there is one: saving
// syncs every file it writes.
std::string WorkDirectory()
{
    static const FuzzScratch scratch(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "");
    return scratch.Path().empty() ? FuzzScratchDirectory().string() : scratch.Path().string();
}

void CheckList(const std::vector<CLibraryCompound>& list, bool sorted)
{
    std::set<CString> names;
    float previous = -INFINITY;
    for (const CLibraryCompound& c : list) {
        Check(c.GetName().size() <= static_cast<size_t>(CLibraryCompound::kNameLength), "name length");
        Check(names.insert(c.GetName()).second, "name listed twice");
        float rt = c.GetRetentionTime();
        if (sorted && !std::isnan(rt)) {
            Check(!(rt < previous), "library order");
            previous = rt;
        }
    }
}

void CheckInvariants(CGravikDoc& doc)
{
    for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
        for (int col = 0; col < CGravikDoc::kColumns; ++col) {
            CheckList(doc.GetLibrary(det, col), true);
            CheckList(doc.GetRefLibrary(det, col), false);
            if (det == CGravikDoc::kDetectorECD && !doc.GetECDSupport()) {
                Check(doc.GetLibrary(det, col).empty(), "ECD library without ECD support");
                Check(doc.GetRefLibrary(det, col).empty(), "ECD reference library without ECD support");
                Check(doc.GetMethod(col).GetECDState() == 0, "ECD state without ECD support");
            }
        }
    }
    Check(doc.IsModified() == 0, "modified after reading");
}

void CheckSameTables(const CGravikDoc& a, const CGravikDoc& b)
{
    Check(a.GetECDSupport() == b.GetECDSupport(), "ECD support after round trip");
    for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
        for (int col = 0; col < CGravikDoc::kColumns; ++col) {
            Check(a.GetLibrary(det, col).size() == b.GetLibrary(det, col).size(), "library after round trip");
            Check(a.GetRefLibrary(det, col).size() == b.GetRefLibrary(det, col).size(),
                "reference library after round trip");
        }
    }
    Check(a.GetNotes() == b.GetNotes(), "notes after round trip");
    Check(a.GetSerialNumber() == b.GetSerialNumber(), "serial number after round trip");
    // Compared as written, so that NaN limits compare equal.
    CArchiveString limitsA, limitsB;
    a.GetAssay().GetQcLimits().ArchiveOut(limitsA);
    b.GetAssay().GetQcLimits().ArchiveOut(limitsB);
    Check(limitsA.GetString() == limitsB.GetString(), "quality-control limits after round trip");
}

void Use(CGravikDoc& doc)
{
    uint8_t record[CLibraryCompound::kRecordSize];
    for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
        for (int col = 0; col < CGravikDoc::kColumns; ++col) {
            doc.SetDetector(det);
            doc.SetColumn(col);
            for (const CLibraryCompound& c : doc.GetLibrary(det, col))
                c.PackRecord(record);
            CChromatogram sample = doc.GetSample(det);
            if (doc.CheckAnalysis(sample, 1))
                doc.Identify(sample);
            if (doc.GetCompoundCount() > 0 && sample.GetPeakCount() > 0) {
                CLibraryCompound c = doc.GetCompound(0);
                CPeak peak;
                sample.GetPeak(0, &peak);
                c.Calibrate(peak);
                c.GetConcentration(peak.GetArea(), 1);
                doc.UpdateCompound(0, c);
            }
        }
    }
    doc.CopyLibToRefLib();
    CheckList(doc.GetLibrary(1, 0), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = [] {
        QuelSetMessageHook([](const CString&) {});
        return WorkDirectory();
    }();
    static const CString input(dir + "/input.APP");
    static const CString output(dir + "/output.APP");

    CString bytes(reinterpret_cast<const char*>(data), size);
    {
        CArchiveString text(bytes);
        CGravikDoc doc;
        doc.ArchiveIn(text);
        CheckInvariants(doc);
        CArchiveString out;
        doc.ArchiveOut(out);
        CArchiveString again(out.GetString());
        CGravikDoc back;
        back.ArchiveIn(again);
        CheckSameTables(doc, back);
    }

    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
        CGravikDoc doc;
        if (doc.OpenAssay(input)) {
            CheckInvariants(doc);
            if (doc.SaveAssay(output)) {
                CGravikDoc back;
                Check(back.OpenAssay(output) == 1, "reopening the saved assay");
                CheckSameTables(doc, back);
                for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
                    Check(doc.GetSample(det).GetRawSamples() == back.GetSample(det).GetRawSamples(),
                        "sample data after round trip");
                    Check(doc.GetSample(det).GetPeakCount() == back.GetSample(det).GetPeakCount(),
                        "sample peaks after round trip");
                }
            }
            Use(doc);
        }
    }
    return 0;
}
