/*
 * Builds the list of analysis files in a directory and reads, sorts and exports its entries.
 * Filling makes one pass over the directory, groups the names by extension, sorts each group and
 * adds entries that know only their path and a common time. File contents are read later, when
 * ReadAll, Sort or SaveLogFile needs them. Sorting leaves the entries where they are and
 * rearranges a caller's list of indexes, so such a list is valid only until entries are removed or
 * the listing is filled again.
 */
#include "review/LogListing.h"

#include "quelio/ArchiveFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

void LogListing::RemoveAt(int i)
{
    // Entries behind i move down by one, so indexes held elsewhere that are above i then point to
    // the wrong entry.
    if (i >= 0 && i < GetCount())
        m_entries.erase(m_entries.begin() + i);
}

int LogListing::Find(const CString& path) const
{
    // The comparison is exact, so the path must be spelled as JoinPath or Add stored it, including
    // case and separators.
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].path == path)
            return i;
    return -1;
}

CString LogListing::JoinPath(const CString& directory, const CString& name)
{
    // An empty directory gives the bare name, not "/name", which would point to the root.
    if (directory.empty() || directory.back() == '/' || directory.back() == '\\')
        return directory + name;
    return directory + "/" + name;
}

namespace {

// Sorts names as std::sort with operator< would, comparing the first eight
// bytes as one number first (most names differ there), so that a folder of
// 100,000 names sorts in a few milliseconds.
void SortNames(std::vector<CString>& names)
{
    struct Key
    {
        uint64_t prefix;
        uint32_t index;
    };
    std::vector<Key> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const CString& name = names[i];
        // The first byte ends up highest, so comparing the numbers orders the names as comparing
        // the bytes would. "AB" becomes 0x4142000000000000, and the zero padding puts it before
        // "ABC". The unsigned cast keeps bytes above 127 from turning negative.
        uint64_t prefix = 0;
        for (size_t j = 0; j < 8; ++j)
            prefix = prefix << 8 | (j < name.size() ? static_cast<unsigned char>(name[j]) : 0u);
        keys[i] = { prefix, static_cast<uint32_t>(i) };
    }
    std::sort(keys.begin(), keys.end(), [&names](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Equal prefixes need the full names: "SAMPLE01.PID" and "SAMPLE02.PID" differ in the
        // first eight bytes, but "SAMPLE01.PID" and "SAMPLE01.ECD" do not.
        return names[a.index] < names[b.index];
    });
    // Names are moved only after the sort, because the comparison still reads them through their
    // index.
    std::vector<CString> sorted;
    sorted.reserve(names.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(names[k.index]));
    names = std::move(sorted);
}

} // namespace

std::vector<std::vector<CString>> LogListing::FindFiles(const CString& directory, const std::vector<const char*>& exts)
{
    // Sized before the directory is opened, so a directory that cannot be opened still gives one
    // empty list per extension, and AddFiles can take the front one.
    std::vector<std::vector<CString>> names(exts.size());
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Ends as the index of the first matching extension, or as exts.size() when none matches
        // and the name is skipped.
        size_t which = 0;
        CString text(name);
        while (which < exts.size() && !ReviewHasExtension(text, exts[which]))
            ++which;
        if (which == exts.size())
            continue;
        // A link counts by what it points to; the type is asked only where
        // the directory does not tell it.
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Flags of 0 make fstatat follow links. A link whose target is gone fails the call and
            // is not listed.
            struct stat status = {};
            regular = ::fstatat(dirFd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular)
            names[which].push_back(std::move(text));
    }
    ::closedir(dir);
    for (std::vector<CString>& list : names)
        SortNames(list);
    return names;
}

int LogListing::AddNames(const CString& directory, const std::vector<CString>& names, const Progress& progress)
{
    // One clock reading serves the whole batch, so its unread entries share the same time.
    const CQuelTime now = CQuelTime::GetCurrentTime();
    const int total = static_cast<int>(names.size());
    m_entries.reserve(m_entries.size() + names.size());
    for (int i = 0; i < total; ++i) {
        m_entries.emplace_back(JoinPath(directory, names[static_cast<size_t>(i)]), now);
        // The entry is already added when progress is asked, so a stop at i still counts it:
        // stopping on the third file returns 3.
        if (progress && !progress(i + 1, total))
            return i + 1;
    }
    return total;
}

int LogListing::AddFiles(const CString& directory, const char* ext, const Progress& progress)
{
    return AddNames(directory, FindFiles(directory, { ext }).front(), progress);
}

void LogListing::Fill(const CString& directory, const CString& displayMode, const Progress& progress)
{
    // The old listing goes even when the mode names no known kind; the result is then empty.
    RemoveAll();
    std::vector<const char*> exts;
    // The two tests are independent: a mode containing both "GC" and "TVOC" lists .PID, .ECD and
    // .VOC files, in that order.
    if (displayMode.Find("GC") >= 0) {
        exts.push_back(".PID");
        exts.push_back(".ECD");
    }
    if (displayMode.Find("TVOC") >= 0)
        exts.push_back(".VOC");
    if (exts.empty())
        return;
    // One pass over the directory; each extension's files then in name order.
    const std::vector<std::vector<CString>> found = FindFiles(directory, exts);
    size_t total = 0;
    for (const std::vector<CString>& names : found)
        total += names.size();
    // Reserving for all extensions together saves moving the entries again when the next group is
    // added.
    m_entries.reserve(total);
    for (const std::vector<CString>& names : found)
        AddNames(directory, names, progress);
}

bool LogListing::ReadAll(const std::vector<int>& order, const Progress& progress)
{
    // An empty order stands for the whole listing, so a list of all indexes is made and used in
    // its place.
    std::vector<int> all;
    const std::vector<int>* which = &order;
    if (order.empty()) {
        all.resize(m_entries.size());
        std::iota(all.begin(), all.end(), 0);
        which = &all;
    }
    // Counted beforehand so that progress gets a fixed total, which leaves out entries already
    // read and indexes outside the listing.
    int unread = 0;
    for (int i : *which)
        if (i >= 0 && i < GetCount() && !At(i).IsRead())
            ++unread;
    int done = 0;
    for (int i : *which) {
        if (i < 0 || i >= GetCount() || At(i).IsRead())
            continue;
        At(i).Read();
        ++done;
        // The entry just read stays read after a stop, so a later call goes on with the remaining
        // ones.
        if (progress && !progress(done, unread))
            return false;
    }
    return true;
}

bool LogListing::Sort(std::vector<int>& order, int column, const Progress& progress)
{
    // All reading happens before order is touched, so a stop leaves it as it was, and making the
    // keys below opens no more files.
    if (!ReadAll(order, progress))
        return false;
    // Each key is made once; the comparisons then only compare texts.
    std::vector<CString> keys(m_entries.size());
    for (int i : order)
        if (i >= 0 && i < GetCount())
            keys[static_cast<size_t>(i)] = At(i).GetColumnText(column);
    auto less = [&](int a, int b) {
        // Indexes outside the listing compare equal to everything.
        if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount())
            return false;
        // The order is that of the texts, so the padding matters: peak counts 9 and 12 are "   9 "
        // and "  12 ", and the blank sorts before the digit, which puts 9 first.
        int c = keys[static_cast<size_t>(a)].CompareNoCase(keys[static_cast<size_t>(b)].c_str());
        if (c == 0)
            c = At(a).path.CompareNoCase(At(b).path.c_str());
        return c < 0;
    };
    // Entries whose texts and paths differ at most in case keep the order they had.
    std::stable_sort(order.begin(), order.end(), less);
    return true;
}

CString LogListing::LogFileLine(const std::vector<CString>& fields)
{
    CString line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += ',';
        const CString& f = fields[i];
        // Only a field holding a separator, quote or line break is quoted; others go out as they
        // are, padding blanks included. For example, 5" tube, old becomes "5"" tube, old".
        if (f.find_first_of(",\"\r\n") == CString::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += '\n';
    return line;
}

int LogListing::SaveLogFile(const CString& path, std::vector<LogListEntry>& entries, const std::vector<int>& order)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite))
        return 0;
    auto writeEntry = [&](LogListEntry& entry) {
        std::vector<CString> fields;
        // Starts at 1, so the file name in column 0 is not written. Asking for the texts reads
        // entries that are still unread; a file that cannot be opened shows its message and is
        // written as a line of "?" fields.
        for (int col = 1; col < LogListEntry::kColumnCount; ++col)
            fields.push_back(entry.GetColumnText(col));
        CString line = LogFileLine(fields);
        file.Write(line.data(), static_cast<unsigned>(line.size()));
    };
    // An empty order writes every entry in listing order; otherwise only the listed ones are
    // written, in that order, and indexes outside the entries are skipped.
    if (order.empty()) {
        for (LogListEntry& entry : entries)
            writeEntry(entry);
    } else {
        for (int i : order)
            if (i >= 0 && i < static_cast<int>(entries.size()))
                writeEntry(entries[static_cast<size_t>(i)]);
    }
    return file.Close();
}
