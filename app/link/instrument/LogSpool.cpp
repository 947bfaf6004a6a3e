/*
 * Holds kept entries in a deque, oldest at the front, and backs each with a file when a spool
 * directory is set and can be written. Keep adds at the back and SpoolLast writes the file;
 * StoreAll offers entries from the front and forgets one, file included, once the callback returns
 * 1. Both call LoadSpooled first, so entries of an earlier run stand ahead of those of this one.
 */
#include "link/instrument/LogSpool.h"

#include "data/QuelMessage.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    // The size test comes first: without it the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

} // namespace

CString CLogSpool::DefaultDirectory()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data location the result is empty, which as spool directory means memory only.
    if (home.isEmpty())
        return CString();
    return CString(QDir(home).filePath(QStringLiteral("Dovetal/Orvane/log-spool")).toLocal8Bit().toStdString());
}

// Names sort in the order the entries came: the time, then a sequence number.
CString CLogSpool::NextFile(const char* extension)
{
    // Zero padding makes text order equal number order, and the sequence separates entries of one
    // second: second 1700000000 with sequence 3 and ".PID" gives "1700000000-000003.PID".
    char name[64];
    std::snprintf(
        name, sizeof name, "%010lld-%06u%s", static_cast<long long>(std::time(nullptr)), m_sequence++, extension);
    return (fs::path(m_directory.c_str()) / name).string();
}

void CLogSpool::LoadSpooled()
{
    // While no directory is set m_loaded stays false, so one set later is still read.
    if (m_loaded || m_directory.empty())
        return;
    m_loaded = true;
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::directory_iterator it(m_directory.c_str(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        if (EndsWith(path, ".PID") || EndsWith(path, ".ECD") || EndsWith(path, ".VOC"))
            files.push_back(path);
    }
    // Directory iteration promises no order.
    std::sort(files.begin(), files.end());
    CQuelQuietMessages quiet;
    // An earlier run's entries came before this run's: put in front, newest
    // first.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const bool voc = EndsWith(*it, ".VOC");
        m_entries.push_front(Entry { voc, CChromatogram(), CVOCAnalysis(), CString(*it) });
        Entry& entry = m_entries.front();
        const bool read = voc ? entry.tvoc.ArchiveIn(entry.file) == 1 : entry.gc.Load(entry.file, 1) == 1;
        if (!read)
            m_entries.pop_front(); // not an entry: left where it is
    }
}

// The entry just added at the back goes to disk when it can.
int CLogSpool::SpoolLast()
{
    Entry& entry = m_entries.back();
    if (m_directory.empty())
        return 0;
    std::error_code ec;
    fs::create_directories(m_directory.c_str(), ec);
    CQuelQuietMessages quiet;
    const CString file = NextFile(entry.voc ? ".VOC" : (entry.gc.GetDetector() == 1 ? ".PID" : ".ECD"));
    if ((entry.voc ? entry.tvoc.ArchiveOut(file) : entry.gc.Save(file)) != 1)
        return 0;
    entry.file = file;
    return 1;
}

int CLogSpool::Keep(const CChromatogram& gc)
{
    LoadSpooled();
    m_entries.push_back(Entry { false, gc, CVOCAnalysis(), CString() });
    return SpoolLast();
}

int CLogSpool::Keep(const CVOCAnalysis& tvoc)
{
    LoadSpooled();
    m_entries.push_back(Entry { true, CChromatogram(), tvoc, CString() });
    return SpoolLast();
}

int CLogSpool::StoreAll(
    const std::function<int(CChromatogram&)>& storeGc, const std::function<int(CVOCAnalysis&)>& storeVoc)
{
    LoadSpooled();
    int stored = 0;
    while (!m_entries.empty()) {
        Entry& entry = m_entries.front();
        // A refused entry stays at the front with whatever the callback changed in it, and those
        // behind it wait.
        if ((entry.voc ? storeVoc(entry.tvoc) : storeGc(entry.gc)) != 1)
            break;
        // Removed only after the entry is stored, so a program that ends in between still has it
        // on disk.
        if (!entry.file.empty()) {
            std::error_code ec;
            fs::remove(entry.file.c_str(), ec);
        }
        m_entries.pop_front();
        ++stored;
    }
    return stored;
}
