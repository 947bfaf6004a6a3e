// Reads arbitrary bytes as a TVOC file. A record that reads is written back
// and read again: the second reading must give the same values bit for bit.

#include "FuzzFiles.h"
#include "data/QuelMessage.h"
#include "data/VOCAnalysis.h"
#include "quelio/ArchiveFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// A bitwise comparison lets a NaN match itself and tells 0.0 from -0.0, which the == operator
// would not.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The text names only the value that differed; the message supplies the rest of the sentence.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "round trip changed %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once, on the first input, so the time zone is set before any file time is converted.
    static const std::string input = [] {
        // Local time without daylight saving, so that times round-trip.
        setenv("TZ", "UTC", 1);
        tzset();
        QuelSetMessageHook([](const CString&) {});
        return FuzzTempPath();
    }();
    // A path of its own keeps the written record from replacing the input file.
    static const std::string output = FuzzTempPath();

    FuzzWriteFile(input, data, size);
    CVOCAnalysis first;
    CArchiveFile file;
    if (!file.Open(input.c_str(), 0))
        return 0;
    int read = first.ArchiveIn(file);
    file.Close();
    // Called before the result is looked at, so that the text is also made from a record that was
    // refused part way.
    first.GetConc();
    if (!read)
        return 0;

    // A record that cannot be written ends the run without a finding; only one that was written
    // has to read back.
    if (!first.ArchiveOut(CString(output)))
        return 0;
    CVOCAnalysis second;
    Check(second.ArchiveIn(CString(output)) == 1, "the result");
    Check(second.GetTime() == first.GetTime(), "the time");
    Check(second.GetAnalysisNumber() == first.GetAnalysisNumber(), "the result number");
    Check(SameBits(second.GetTemperature1(), first.GetTemperature1()), "temperature 1");
    Check(SameBits(second.GetTemperature2(), first.GetTemperature2()), "temperature 2");
    Check(SameBits(second.GetConcentration(), first.GetConcentration()), "the concentration");
    Check(SameBits(second.GetArea(), first.GetArea()), "the area");
    Check(second.GetTag() == first.GetTag(), "the tag");
    Check(second.GetStatus() == first.GetStatus(), "the status");
    Check(second.GetInstrument() == first.GetInstrument(), "the instrument");
    Check(second.GetConc() == first.GetConc(), "the concentration text");
    return 0;
}
