/*
 * Keeps the table of foreign chromatogram formats and answers the questions asked of it: which
 * format a file name stands for, and which entries the file dialogs list. The static adapters at
 * the top give the CChromatogram members and the Andi functions one signature, so a row can hold
 * them as plain function pointers. Lookup, filter text, adding and removing all work on the one
 * vector that Table returns, so a change to it shows in the next call.
 */
#include "data/ChromatogramFormats.h"

#include "data/AndiFormat.h"
#include "data/Chromatogram.h"

#include <algorithm>
#include <cctype>

namespace {

int ReadTern(CChromatogram& c, const CString& path, unsigned char detector, std::string* reason)
{
    return c.ImportTernFormatFile(path.c_str(), detector, reason);
}

int WriteTern(CChromatogram& c, const CString& path, std::string* reason)
{
    return c.SaveTernFormatFile(path.c_str(), reason);
}

int WriteLindquay(CChromatogram& c, const CString& path, std::string* reason)
{
    return c.SaveLQ41FormatFile(path.c_str(), reason);
}

// The detector argument is left unnamed because it is not passed on; ReadTern does pass it, since
// a Tern200 file does not hold the detector.
int ReadAndi(CChromatogram& c, const CString& path, unsigned char, std::string* reason)
{
    return Andi::LoadAndiFile(c, path, reason);
}

int WriteAndi(CChromatogram& c, const CString& path, std::string* reason)
{
    return Andi::SaveAndiFile(c, path, reason);
}

std::vector<CChromatogramFormat>& Table()
{
    using F = CChromatogramFormat;
    // Built on the first call, so the table is ready even for a caller that runs during static
    // initialization.
    static std::vector<CChromatogramFormat> table = {
        // name, noun, dialog text, extension, match, read, write, through Linkway,
        // takes other names, library messages, dialog position, keeps
        { "Tern200", "Tern200 file", "Tern200 Analysis", ".GC", F::Contains, ReadTern, WriteTern, false, false, true, 1,
            "samples (packed), peaks, notes, date, temperatures, integration method" },
        { "Lindquay", "Lindquay raw file", "Lindquay Raw file", ".RAW", F::Contains, nullptr, WriteLindquay, true, true,
            true, 0, "samples only (15 per whole second, microvolts), date, stop time" },
        { "ANDI", "ANDI/AIA chromatography file (netCDF)", "ANDI Chromatogram", ".cdf", F::EndsInAnyCase, ReadAndi,
            WriteAndi, false, false, false, 2, "the whole analysis, sample for sample" },
    };
    return table;
}

CString Lower(CString text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

CString Upper(CString text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool Names(const CChromatogramFormat& format, const CString& path)
{
    const CString extension(format.extension);
    // The length test must come first: for a shorter path the unsigned subtraction would wrap and
    // substr would throw.
    if (format.match == CChromatogramFormat::EndsInAnyCase)
        return path.size() >= extension.size()
            && Lower(path.substr(path.size() - extension.size())) == Lower(extension);
    // Searches the whole path, not just its end: "run.GC.bak" matches ".GC", but "run.Gc" does
    // not.
    return path.find(Upper(extension)) != CString::npos || path.find(Lower(extension)) != CString::npos;
}

} // namespace

const std::vector<CChromatogramFormat>& ChromatogramFormats()
{
    return Table();
}

void AddChromatogramFormat(const CChromatogramFormat& format)
{
    // The old row goes first, so a replaced format moves to the end of the table.
    RemoveChromatogramFormat(format.name);
    Table().push_back(format);
}

void RemoveChromatogramFormat(const CString& name)
{
    std::erase_if(Table(), [&name](const CChromatogramFormat& format) { return name == format.name; });
}

const CChromatogramFormat* ChromatogramFormatOfName(const CString& path, bool orOtherNames)
{
    // Two passes let an ending win over a contained extension whatever the row order: "a.GC.cdf"
    // gives ANDI although Tern200 stands earlier.
    for (CChromatogramFormat::NameMatch match : { CChromatogramFormat::EndsInAnyCase, CChromatogramFormat::Contains })
        for (const CChromatogramFormat& format : Table())
            if (format.match == match && Names(format, path))
                return &format;
    if (orOtherNames)
        for (const CChromatogramFormat& format : Table())
            if (format.takesOtherNames)
                return &format;
    return nullptr;
}

unsigned char CChromatogram::DetectorOfFileName(const CString& path)
{
    if (path.size() < 4)
        return 1;
    CString end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return end == ".ECD" ? 0 : 1;
}

CString ChromatogramFormatFailureText(const CString& name, bool reading, const CString& path)
{
    return QuelFormat("Could not %s (%s) file: %s!", reading ? "import" : "export", name.c_str(), path.c_str());
}

CString ChromatogramFormatFilter(bool forOpening)
{
    std::vector<const CChromatogramFormat*> listed;
    // Lindquay has no reader but is still listed for opening, through its throughLinkway flag.
    for (const CChromatogramFormat& format : Table())
        if (forOpening ? format.read || format.throughLinkway : format.write != nullptr)
            listed.push_back(&format);
    // Stable, so formats with equal positions keep their table order.
    std::stable_sort(listed.begin(), listed.end(),
        [](const auto* a, const auto* b) { return a->dialogPosition < b->dialogPosition; });
    CString filter;
    for (const CChromatogramFormat* format : listed) {
        const CString extension(format->extension);
        filter += QuelFormat("%s (*%s)|*%s|", format->dialogText, Upper(extension).c_str(),
            (forOpening ? Lower(extension) : Upper(extension)).c_str());
    }
    // Each entry already ends in a bar; this second one closes the filter list.
    return filter + "|";
}
