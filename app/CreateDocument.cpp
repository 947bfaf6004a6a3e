#include "CreateDocument.h"

#include "document/DocumentSettingsStore.h"
#include "link/startup/GravikApp.h"
#include "document/GravikDoc.h"
#include "document/QuelIOAssayLink.h"

namespace {

// The document's settings in the program's store; optionally read-only.
class CProgramDocumentSettings : public IDocumentSettings
{
public:
    CProgramDocumentSettings(CSettingsStore& store, bool writable)
        : m_store(store)
        , m_writable(writable)
    { }
    int ReadString(const CString& subkey, const CString& name, CString& value) const override
    {
        return m_store.ReadString(subkey, name, value);
    }
    int WriteString(const CString& subkey, const CString& name, const CString& value) override
    {
        return m_writable ? m_store.WriteString(subkey, name, value) : 0;
    }

private:
    CDocumentSettingsStore m_store;
    bool m_writable;
};

// Holds the settings adapter so that it is made before the document that
// reads it and destroyed after the document has written to it.
struct CDocumentSettingsHolder
{
    CDocumentSettingsHolder(CSettingsStore& store, bool writable)
        : m_heldSettings(store, writable)
    { }
    CProgramDocumentSettings m_heldSettings;
};

class CProgramDocument : private CDocumentSettingsHolder, public CGravikDoc
{
public:
    CProgramDocument(CSettingsStore& store, bool writable)
        : CDocumentSettingsHolder(store, writable)
        , CGravikDoc(&m_heldSettings)
    {
        SetAssayLink(&m_link);
    }
    ~CProgramDocument() override { SetAssayLink(nullptr); }

private:
    // Assays go to the instrument over the serial link.
    CQuelIOAssayLink m_link;
};

} // namespace

std::unique_ptr<IFrameDocument> CreateDocument(CGravikApp& app, bool writeSettings)
{
    return std::make_unique<CProgramDocument>(app.GetSettingsStore(), writeSettings);
}
