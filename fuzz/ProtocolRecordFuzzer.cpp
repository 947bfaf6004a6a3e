// Every instrument record decoder on arbitrary bytes of any length: none may
// read past the length it is given (the input buffer is exactly that long)
// or misbehave on damaged values. Records whose every byte is a field or
// padding must be stable: decoding what was encoded from a decoded record
// gives the same bytes again.

#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/DisplayImage.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/PeakRecord.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/StatusRecord.h"
#include "link/protocol/VocRecord.h"

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Both encodings have the same type, and the length compared is that of the first. A difference
// ends in abort, which is what the fuzzer records as a finding.
template<class A> void SameBytes(const A& a, const A& b)
{
    if (std::memcmp(a.data(), b.data(), a.size()) != 0)
        std::abort();
}

} // namespace

// The same bytes go to each decoder in turn, each with a new object of its own. Nothing here asks
// whether a decoder accepted the input: whatever it leaves behind, even from zero bytes, has to be
// usable by the calls that follow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStatusRecord status;
    CStatusRecord::Decode(data, size, status);
    {
        // The input itself is not the reference, since it may have any length and hold values that
        // decoding changes. The first encoding is, and decoding and encoding that once more has to
        // reproduce it.
        auto once = status.Encode();
        CStatusRecord again;
        CStatusRecord::Decode(once.data(), once.size(), again);
        SameBytes(once, again.Encode());
    }

    CSampleRecord live, log;
    CSampleRecord::DecodeLive(data, size, live);
    CSampleRecord::DecodeLog(data, size, log);
    // For the same input the log form may yield fewer samples than the live form, but not more.
    if (live.samples.size() > kMaxSamples || log.samples.size() > live.samples.size())
        std::abort();
    CChromatogram fromSamples;
    log.ApplyTo(fromSamples);

    CChromatogram analysis;
    DecodeAnalysisRecord(data, size, analysis);
    if (analysis.GetPeakCount() > static_cast<int>(kMaxPeakRecords))
        std::abort();
    (void)IsLogEntryWaiting(data, size);
    (void)EncodeAnalysisRecord(analysis, true);

    CMethod method;
    DecodeMethodRecord(data, size, method);
    {
        auto once = EncodeMethodRecord(method);
        CMethod again;
        DecodeMethodRecord(once.data(), once.size(), again);
        SameBytes(once, EncodeMethodRecord(again));
    }
    CIntMethod intMethod;
    DecodeIntMethodRecord(data, size, intMethod);
    {
        auto once = EncodeIntMethodRecord(intMethod);
        CIntMethod again;
        DecodeIntMethodRecord(once.data(), once.size(), again);
        SameBytes(once, EncodeIntMethodRecord(again));
    }
    CPeak peak;
    // The peak and TVOC records are encoded only to run the writing side on damaged values; their
    // bytes are not compared.
    DecodePeakRecord(data, size, peak);
    (void)EncodePeakRecord(peak);

    CVOCAnalysis voc;
    DecodeVocRecord(data, size, voc);
    (void)EncodeVocRecord(voc);

    CString serial = DecodeIdentifyReply(data, size);
    if (serial.size() > kSerialNumberSize)
        std::abort();

    CSetupRecord setup;
    CSetupRecord::Decode(data, size, setup);
    (void)setup.GetClock().Format("%Y-%m-%d %H:%M:%S");
    // The setters get what the record itself decoded, so a damaged tag or clock also passes
    // through the code that prepares a reply.
    setup.SetTag(setup.GetTag());
    setup.PrepareReply(setup.GetClock());

    CDisplayImage image;
    CDisplayImage::Decode(data, size, image);
    (void)image.ToPanelBitmap();

    CAssayHeaderRecord header;
    CAssayHeaderRecord::Decode(data, size, header);
    (void)header.Encode();
    CCompoundRecord compound;
    CCompoundRecord::Decode(data, size, compound);
    {
        auto once = compound.Encode();
        CCompoundRecord again;
        CCompoundRecord::Decode(once.data(), once.size(), again);
        SameBytes(once, again.Encode());
    }
    return 0;
}
