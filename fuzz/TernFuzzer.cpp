// Loads arbitrary bytes as a Tern200 file, with and without the samples, into
// a new chromatogram and into one with content of its own. A refused file
// must leave the chromatogram as it was. A file that loads is used the way the
// program does and written in both foreign formats; what is written in the
// Tern format must load again with the same peaks, samples and notes.

#include "data/Chromatogram.h"
#include "data/QuelMessage.h"
#include "print/PrinterString.h"
#include "quelio/QuelArchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Raw bytes in memory; the value operators are not used by these formats.
class MemoryArchive : public CQuelArchive
{
public:
    MemoryArchive() = default;
    // Takes a copy of the input, so each load starts at position 0 with bytes of its own.
    MemoryArchive(const uint8_t* data, size_t size)
        : m_bytes(data, data + size)
    { }

    CQuelArchive& operator>>(const char*) override { return *this; }
    CQuelArchive& operator>>(CString&) override { return *this; }
    CQuelArchive& operator>>(unsigned char&) override { return *this; }
    CQuelArchive& operator>>(float&) override { return *this; }
    CQuelArchive& operator>>(int&) override { return *this; }
    CQuelArchive& operator<<(const char*) override { return *this; }
    CQuelArchive& operator<<(const CString&) override { return *this; }
    CQuelArchive& operator<<(unsigned char) override { return *this; }
    CQuelArchive& operator<<(const float&) override { return *this; }
    CQuelArchive& operator<<(int) override { return *this; }

    // Hands out what is left when fewer bytes remain than were asked for: with 10 bytes held and 8
    // read, a request for 4 returns 2, and the next one returns 0. The position moves only by what
    // was copied, so it cannot pass the end.
    unsigned Read(void* buffer, unsigned count) override
    {
        size_t left = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
        size_t n = count < left ? count : left;
        if (n)
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return static_cast<unsigned>(n);
    }
    // Appends at the end whatever the read position is. An archive here is therefore either read
    // or written, and WriteBack copies the bytes into a second one to read them.
    void Write(const void* buffer, unsigned count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), p, p + count);
    }
    // This is the reading position; writing does not move it.
    unsigned long GetPosition() override { return m_position; }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "TernFuzzer: %s\n", what);
        std::abort();
    }
}

// Compares the representation and not the value, so a NaN from a damaged file equals its own copy,
// while 0.0 and -0.0 count as different.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameWindow(CChromatogram& a, CChromatogram& b)
{
    const CFRect& x = a.GetWindow();
    const CFRect& y = b.GetWindow();
    return SameBits(x.left, y.left) && SameBits(x.right, y.right) && SameBits(x.top, y.top)
        && SameBits(x.bottom, y.bottom);
}

// The counts have to agree before the loop may use one index for both chromatograms.
bool SamePeaks(const CChromatogram& a, const CChromatogram& b)
{
    if (a.GetPeakCount() != b.GetPeakCount())
        return false;
    for (int i = 0; i < a.GetPeakCount(); ++i) {
        const CPeak& p = *a.PeakAt(i);
        const CPeak& q = *b.PeakAt(i);
        if (p.GetName() != q.GetName() || p.GetStatus() != q.GetStatus() || !SameBits(p.GetArea(), q.GetArea())
            || !SameBits(p.GetConcentration(), q.GetConcentration()) || !SameBits(p.GetHeight(), q.GetHeight())
            || !SameBits(p.GetRetentionTime(), q.GetRetentionTime()))
            return false;
    }
    return true;
}

// Gives the target something recognisable in each part a refused load could disturb: samples,
// window, notes and a peak. The four window values all differ, so even two exchanged sides would
// show.
CChromatogram MakeTarget()
{
    CChromatogram c;
    std::vector<int32_t> samples(40, 1234);
    c.SetData(static_cast<int>(samples.size()), samples.data(), -1);
    c.SetWindow(1.0f, 2.0f, 3.0f, 4.0f);
    c.SetNotes("target");
    CPeak p;
    p.SetName("Old");
    p.SetRetentionTime(1.0f);
    p.SetHeight(1.0f);
    c.AddPeak(p);
    return c;
}

// Asks for data and tips at 33 evenly spaced times, both ends included: a stop time of 64 gives 0,
// 2, 4 and so on up to 64. The results are dropped, as only a fault or a hang would be of
// interest.
void Use(CChromatogram& c)
{
    float stop = c.GetStopTime();
    for (int i = 0; i <= 32; ++i) {
        float t = stop * static_cast<float>(i) / 32.0f;
        c.GetData(t);
        c.TipHitTest(t, 0);
        c.GetTip(t, 0);
    }
    c.GetMaxTime();
    CPrinterString printer;
    c.Print(&printer, 31);
}

// Needs a chromatogram loaded with its samples, because the second load asks for samples and
// compares them.
void WriteBack(CChromatogram& c)
{
    MemoryArchive tern;
    c.SaveTernFormatFile(tern);
    MemoryArchive again(tern.Bytes().data(), tern.Bytes().size());
    CChromatogram reread;
    Check(reread.LoadTernFormatFile(again, 1) == 1, "our own Tern file is refused");
    Check(reread.GetPeakCount() == c.GetPeakCount(), "peak count changed");
    for (int i = 0; i < c.GetPeakCount(); ++i) {
        const CPeak& p = *c.PeakAt(i);
        const CPeak& q = *reread.PeakAt(i);
        Check(p.GetStatus() == q.GetStatus(), "status changed");
        Check(SameBits(p.GetArea(), q.GetArea()), "area changed");
        Check(SameBits(p.GetConcentration(), q.GetConcentration()), "concentration changed");
    }
    Check(reread.GetRawSamples() == c.GetRawSamples(), "samples changed");
    CString notes = c.GetNotes();
    // The notes come back at a fixed 385 characters, so the expected text is padded with spaces or
    // cut to that length: "target" gains 379 spaces.
    notes.resize(385, ' ');
    Check(reread.GetNotes() == notes, "notes changed");

    MemoryArchive lindquay;
    c.SaveLQ41FormatFile(lindquay);
    // The stop time loses its fraction before it is multiplied. A stop time of 10.9 counts as 10,
    // giving 150 samples and a file of 1524 + 600 + 1824 = 3948 bytes.
    size_t count = 15 * static_cast<size_t>(static_cast<int>(c.GetStopTime()));
    Check(lindquay.Bytes().size() == 1524 + count * 4 + 1824, "Lindquay file size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        QuelSetMessageHook([](const CString&) {});
        return true;
    }();
    (void)quiet;

    // Each round uses a new archive for each load, as a load moves the reading position.
    for (int withRawData : { 0, 1 }) {
        CChromatogram fresh;
        MemoryArchive in(data, size);
        if (fresh.LoadTernFormatFile(in, withRawData)) {
            Use(fresh);
            if (withRawData)
                WriteBack(fresh);
        }

        CChromatogram target = MakeTarget();
        const CChromatogram before = target;
        MemoryArchive again(data, size);
        if (target.LoadTernFormatFile(again, withRawData)) {
            Use(target);
            // A load without raw data has to leave the 40 samples of the target in place even
            // though it succeeds.
            if (!withRawData)
                Check(target.GetRawSamples() == before.GetRawSamples(), "samples read without raw data");
        } else {
            // SameWindow takes references that are not const, so the saved state is copied for it.
            CChromatogram copy = before;
            Check(target.GetRawSamples() == before.GetRawSamples(), "refused file changed the samples");
            Check(SamePeaks(target, before), "refused file changed the peaks");
            Check(target.GetNotes() == before.GetNotes(), "refused file changed the notes");
            Check(SameWindow(target, copy), "refused file changed the window");
        }
    }
    return 0;
}
