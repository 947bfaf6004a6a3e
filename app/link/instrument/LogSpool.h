#pragma once
// CLogSpool: received log entries that could not be stored where they belong
// (the data directory read-only or full, the instrument not yet identified),
// kept until they can be. Each is written at once to the spool directory in
// the user's data area, so that it survives the program; when even that
// fails it stays in memory. StoreAll hands them back, oldest first, and
// forgets those stored. A received entry is never dropped.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "quelio/CString.h"

#include <deque>
#include <functional>

class CLogSpool
{
public:
    // The spool directory; empty: in memory only. Created when first needed.
    void SetDirectory(const CString& directory) { m_directory = directory; }
    const CString& GetDirectory() const { return m_directory; }
    // The user's data area: <data home>/Dovetal/Orvane/log-spool.
    static CString DefaultDirectory();

    // Keeps an entry; 1 when it is on disk in the spool, 0 when in memory only.
    int Keep(const CChromatogram& entry);
    int Keep(const CVOCAnalysis& entry);

    // Offers every kept entry, oldest first (those spooled by an earlier run
    // too), to the store functions, which return 1 when they stored it; those
    // stored are forgotten. Stops at the first that is not stored, so that
    // entries keep their order. Returns how many were stored.
    int StoreAll(const std::function<int(CChromatogram&)>& storeGc, const std::function<int(CVOCAnalysis&)>& storeVoc);

    // Entries kept now (in memory, and on disk once StoreAll or Keep has
    // looked there).
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    // Made by copying (a chromatogram's assignment keeps the target's assay
    // name), and never assigned: a deque only adds and removes at its ends.
    struct Entry
    {
        bool voc = false;
        CChromatogram gc;
        CVOCAnalysis tvoc;
        CString file; // in the spool directory; empty when in memory only
    };
    void LoadSpooled();
    CString NextFile(const char* extension);
    int SpoolLast();

    CString m_directory;
    bool m_loaded = false; // entries of an earlier run read from the directory
    unsigned m_sequence = 0;
    std::deque<Entry> m_entries;
};
