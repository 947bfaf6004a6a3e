/*
 * Writes the quality-control limits as one block of an archive and reads them back. A block holds
 * a "Limits" line with eight numbers in a fixed order, then "Compound" lines for the entries, with
 * detector and column as words. Reading first resets the object to defaults, so a value the block
 * lacks keeps its default. The lookups identify an entry by detector, column and name together.
 */
#include "qc/QcLimits.h"

#include "data/AbsentValue.h"
#include "quelio/QuelArchive.h"

namespace {

// The position of a word in these tables is the index held in an entry, so reordering them changes
// the meaning of blocks already written.
const char* const kDetectorWords[] = { "ECD", "PID" };
const char* const kColumnWords[] = { "A", "B", "C" };

// Far above any real study; a damaged count or line stops here.
constexpr int kMaxReplicates = 1000;
constexpr int kMaxLines = 100000;

int WordIndex(const CString& word, const char* const* words, int count)
{
    for (int i = 0; i < count; ++i)
        if (word == words[i])
            return i;
    return -1;
}

// Leaves value as it was when the archive yields the absent value, so a short "Limits" line keeps
// defaults for the numbers it lacks.
void ReadFloat(CQuelArchive& ar, float& value)
{
    float read = AbsentValue();
    ar >> read;
    if (!IsAbsent(read))
        value = read;
}

} // namespace

bool CQcLimits::IsSet() const
{
    // An entry added by Edit already counts as a difference, even while all its values are zero.
    return !(*this == CQcLimits());
}

const CQcCompoundLimits* CQcLimits::Find(int detector, int column, const CString& name) const
{
    for (const CQcCompoundLimits& c : compounds)
        if (c.detector == detector && c.column == column && c.name == name)
            return &c;
    return nullptr;
}

// The returned reference points into the compounds vector, so adding another entry may invalidate
// it.
CQcCompoundLimits& CQcLimits::Edit(int detector, int column, const CString& name)
{
    for (CQcCompoundLimits& c : compounds)
        if (c.detector == detector && c.column == column && c.name == name)
            return c;
    CQcCompoundLimits entry;
    entry.detector = detector;
    entry.column = column;
    entry.name = name;
    compounds.push_back(entry);
    return compounds.back();
}

// With a multiple of 3, an MDL of 0.5 ppm gives 1.5 ppm; a typed limit of 2 ppm would win over it.
float CQcLimits::ReportingLimit(const CQcCompoundLimits& entry) const
{
    if (entry.reportingLimit > 0)
        return entry.reportingLimit;
    if (entry.mdl > 0)
        return entry.mdl * reportingLimitMultiple;
    return 0;
}

void CQcLimits::ArchiveOut(CQuelArchive& ar) const
{
    ar.WriteBlockName(kBlockName);
    ar << "Limits" << r2Min << rfRsdMax << pointErrorMax << checkDiffMax << duplicateRpdMax << confirmRpdMax
       << confirmWindow << reportingLimitMultiple << "\r\n";
    for (const CQcCompoundLimits& c : compounds) {
        // Indices outside the word tables have no word to write, so such an entry is passed over.
        if (c.detector < 0 || c.detector > 1 || c.column < 0 || c.column > 2)
            continue;
        // The replicate count goes before the replicates because ArchiveIn needs it to know how
        // many numbers follow.
        ar << "Compound" << CString(kDetectorWords[c.detector]) << CString(kColumnWords[c.column]) << c.name
           << c.nominal << c.reportingLimit << c.mdl << static_cast<int>(c.replicates.size());
        for (float r : c.replicates)
            ar << r;
        ar << "\r\n";
    }
}

void CQcLimits::ArchiveIn(CQuelArchive& ar)
{
    *this = CQcLimits();
    for (int line = 0; line < kMaxLines; ++line) {
        CString label;
        ar >> label;
        if (label.empty())
            break; // the next block name, raw data or the end
        if (label == "Limits") {
            // This order must match the one in which ArchiveOut writes the numbers, since they
            // carry no labels.
            for (float* value : { &r2Min, &rfRsdMax, &pointErrorMax, &checkDiffMax, &duplicateRpdMax, &confirmRpdMax,
                     &confirmWindow, &reportingLimitMultiple })
                ReadFloat(ar, *value);
        } else if (label == "Compound") {
            CString detectorWord, columnWord;
            CQcCompoundLimits c;
            int count = 0;
            ar >> detectorWord >> columnWord >> c.name;
            ReadFloat(ar, c.nominal);
            ReadFloat(ar, c.reportingLimit);
            ReadFloat(ar, c.mdl);
            ar >> count;
            for (int i = 0; i < count && i < kMaxReplicates; ++i) {
                float r = AbsentValue();
                ar >> r;
                if (IsAbsent(r))
                    break;
                c.replicates.push_back(r);
            }
            c.detector = WordIndex(detectorWord, kDetectorWords, 2);
            c.column = WordIndex(columnWord, kColumnWords, 3);
            // An unknown detector or column word gave -1 above and drops the line. Of two lines
            // for the same compound, the first is kept.
            if (c.detector >= 0 && c.column >= 0 && !c.name.empty() && !Find(c.detector, c.column, c.name))
                compounds.push_back(c);
        }
        ar >> "\r\n";
    }
}
