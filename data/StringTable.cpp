/*
 * Keeps numbered texts in one process-wide map; a single mutex is held for each store and lookup.
 */
#include "data/StringTable.h"

#include <map>
#include <mutex>

namespace {
std::mutex& TableMutex()
{
    static std::mutex m;
    return m;
}
std::map<unsigned, CString>& Table()
{
    static std::map<unsigned, CString> table;
    return table;
}
} // namespace

void QuelRegisterString(unsigned id, const CString& text)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    Table()[id] = text;
}

CString QuelLoadString(unsigned id)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    auto it = Table().find(id);
    // find adds no entry for an unknown id, as operator[] would.
    return it == Table().end() ? CString() : it->second;
}
