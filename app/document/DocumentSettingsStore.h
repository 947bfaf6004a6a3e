#pragma once
// CDocumentSettingsStore: the document's settings kept in the program's
// settings store: under "SOFTWARE\Dovetal\Orvane" and its subkeys, or in the
// profile file's section "Setup" and one section per subkey.

#include "document/DocumentSettings.h"
#include "link/startup/SettingsStore.h"

class CDocumentSettingsStore : public IDocumentSettings
{
public:
    // store must outlive this object.
    explicit CDocumentSettingsStore(CSettingsStore& store)
        : m_store(store)
    { }

    int ReadString(const CString& subkey, const CString& name, CString& value) const override;
    int WriteString(const CString& subkey, const CString& name, const CString& value) override;

private:
    CString KeyPath(const CString& subkey) const;

    CSettingsStore& m_store;
};
