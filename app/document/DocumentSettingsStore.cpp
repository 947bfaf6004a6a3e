/*
 * Forwards string settings to the settings store, after turning the subkey into the name its
 * backend expects.
 */
#include "document/DocumentSettingsStore.h"

CString CDocumentSettingsStore::KeyPath(const CString& subkey) const
{
    // The profile file has one section per key: "Setup" for the main key.
    if (m_store.GetBackend() == CSettingsStore::Backend::ProfileFile)
        return subkey.empty() ? CString(CSettingsStore::ProfileSection) : subkey;
    // Here subkeys nest: "Recent File List" gives the root key, a backslash and that name; an
    // empty subkey gives the root key alone.
    CString key(CSettingsStore::RootKey);
    if (!subkey.empty())
        key += "\\" + subkey;
    return key;
}

int CDocumentSettingsStore::ReadString(const CString& subkey, const CString& name, CString& value) const
{
    return m_store.ReadString(KeyPath(subkey), name, value);
}

int CDocumentSettingsStore::WriteString(const CString& subkey, const CString& name, const CString& value)
{
    return m_store.WriteString(KeyPath(subkey), name, value);
}
