/*
 * Turns an entry's column, detector and date into a file name and its instrument's serial number
 * into a directory. GcPath and VocPath build the stem, EntryDirectory finds or makes the
 * directory, and FreePath adds the counter until a name is not taken. Only the serial directory is
 * created here; writing the entry file is left to the caller, and each counter keeps its position
 * between calls.
 */
#include "link/instrument/LogStore.h"

#include "data/Chromatogram.h"
#include "data/QuelTime.h"
#include "data/VOCAnalysis.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsDirectory(const CString& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path.c_str()), ec);
}

bool Exists(const CString& path)
{
    std::error_code ec;
    // Links are not followed, so a dangling link also counts as a taken name.
    return fs::exists(fs::symlink_status(fs::path(path.c_str()), ec));
}

CString CurrentDirectory()
{
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? CString(".") : CString(here.string());
}

CString Join(const CString& directory, const CString& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '/' || directory.back() == '\\')
        return directory + name;
    return directory + "/" + name;
}

// A directory of one level under parent; false when it cannot be made.
bool MakeLevel(const CString& path)
{
    if (IsDirectory(path))
        return true;
    std::error_code ec;
    fs::create_directory(fs::path(path.c_str()), ec);
    // Tested again because create_directory also returns false when the directory has been made by
    // others meanwhile.
    return IsDirectory(path);
}

} // namespace

CString CLogStore::SafeDirectoryName(const CString& serial)
{
    CString safe;
    bool onlyDots = true;
    for (unsigned char c : serial) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' '
            || c == '-' || c == '_' || c == '.';
        safe += kept ? static_cast<char>(c) : '_';
        if (c != '.')
            onlyDots = false;
    }
    // Dots alone would name the data directory or its parent: ".." becomes "__". An empty name has
    // nothing to replace and stays empty.
    if (onlyDots)
        for (char& c : safe)
            c = '_';
    return safe;
}

CString CLogStore::DateDigits(const CQuelTime& time)
{
    // 15 March 2024 gives "240315", cut to "40315"; the same day of 2014 gives the same digits, so
    // the counter has to tell them apart.
    const CString all = time.Format("%y%m%d");
    return all.size() > 5 ? all.Right(5) : all;
}

CString CLogStore::DateDigits(std::time_t time)
{
    std::tm parts {};
    localtime_r(&time, &parts);
    return DateDigits(
        CQuelTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec));
}

CString CLogStore::EntryDirectory(const CString& serial, bool skipSerialWhenMissing) const
{
    CString base = m_dataDirectory;
    if (!IsDirectory(base)) {
        base = CurrentDirectory();
        if (skipSerialWhenMissing)
            return base;
    }
    const CString level = SafeDirectoryName(serial);
    if (level.empty())
        return base;
    const CString directory = Join(base, level);
    return MakeLevel(directory) ? directory : CurrentDirectory();
}

CString CLogStore::FreePath(const CString& directory, const CString& stem, const char* extension, uint8_t& counter)
{
    // The 8-bit counter wraps from 255 to 0, so 256 tries test each number once wherever it
    // starts: from 254 come 254, 255, 0, 1.
    for (int tries = 0; tries < 256; ++tries) {
        const CString path = Join(directory, QuelFormat("%s%02i%s", stem.c_str(), counter, extension));
        // The counter moves on past every name it gives, so entries of one
        // day get ascending numbers whatever their column.
        ++counter;
        if (!Exists(path))
            return path;
    }
    return CString();
}

CString CLogStore::GcPath(const CChromatogram& chromatogram, const CString& serial, const CString& nextName)
{
    // A name set by the document takes no counter value and makes no directory.
    if (!nextName.empty())
        return nextName;
    const char* extension = chromatogram.GetDetector() == 1 ? ".PID" : ".ECD";
    // A column byte beyond "Z" would not stay a letter.
    const int column = chromatogram.GetColumn();
    const char letter = column < 26 ? static_cast<char>('A' + column) : '_';
    // Column 2 on 15 March 2024 gives "C40315"; with counter 7 and detector 1 the file is
    // "C4031507.PID".
    const CString stem = QuelFormat("%c%s", letter, DateDigits(chromatogram.GetTime()).c_str());
    return FreePath(EntryDirectory(serial, true), stem, extension, m_gcCounter);
}

CString CLogStore::VocPath(const CVOCAnalysis& voc, const CString& serial)
{
    const CString stem = "V" + DateDigits(voc.GetTime());
    return FreePath(EntryDirectory(serial, false), stem, ".VOC", m_vocCounter);
}
