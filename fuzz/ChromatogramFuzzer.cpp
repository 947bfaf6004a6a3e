// Loads arbitrary bytes as an analysis file, with and without the samples,
// and as an analysis record in a string archive; then uses what was read the
// way the program does (drawing, tips, report, writing it back).

#include "FuzzFiles.h"
#include "data/Chromatogram.h"
#include "data/QuelMessage.h"
#include "print/PrinterString.h"
#include "quelio/ArchiveString.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void Use(CChromatogram& c)
{
    float stop = c.GetStopTime();
    for (int i = 0; i <= 64; ++i) {
        float t = stop * static_cast<float>(i) / 64.0f;
        c.GetData(t);
        c.TipHitTest(t, 0);
        c.GetTip(t, 0);
    }
    c.GetMaxTime();
    c.GetRawData(c.GetRawStop() / 2);
    if (c.GetPeakCount() > 0) {
        CPeak peak;
        c.GetPeak(0, &peak);
        c.FindPeak(peak.GetName());
        c.FindPeak(peak.GetRetentionTime(), 5.0f, 1, 0);
        c.SetPeak(0, peak);
    }
    c.SetPeakLabelMode(kLabelNumber);
    CPrinterString printer;
    c.Print(&printer, 31);
    CChromatogram copy;
    copy = c;
    CArchiveString out;
    copy.ArchiveOut(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        QuelSetMessageHook([](const CString&) {});
        return true;
    }();
    (void)quiet;

    CString bytes(reinterpret_cast<const char*>(data), size);
    for (int withRawData : { 0, 1 }) {
        CArchiveString text(bytes);
        CChromatogram c;
        c.ArchiveIn(text, withRawData);
        Use(c);
    }

    static const std::string path = FuzzTempPath();
    if (FuzzWriteFile(path, data, size)) {
        for (int withRawData : { 0, 1 }) {
            CChromatogram c;
            if (c.Load(CString(path), withRawData))
                Use(c);
        }
    }
    return 0;
}
