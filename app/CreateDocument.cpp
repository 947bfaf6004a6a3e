#include "CreateDocument.h"

#include "document/DocumentSettingsStore.h"
#include "document/GravikDoc.h"
#include "document/server/DocumentServer.h"
#include "link/startup/GravikApp.h"
#include "quelio/AfxInstrumentLink.h"
#include "shell/ProgramEnd.h"

#include <QTimer>

#include <cstdio>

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
    CProgramDocument(CSettingsStore& store, bool writable, const CString& port)
        : CDocumentSettingsHolder(store, writable)
        , CGravikDoc(&m_heldSettings)
        , m_server(*this, &m_link, port)
    {
        SetAssayLink(&m_link);
        // Other programs reach the document while it exists (not for pictures).
        if (writable) {
            // After the reply to the command has gone out.
            m_server.SetQuitHandler([]() { QTimer::singleShot(0, [] { ProgramEnd::Request(); }); });
            if (!m_server.Start())
                std::fprintf(
                    stderr, "Orvsys: inter-application service not available: %s\n", m_server.GetError().c_str());
        }
    }
    ~CProgramDocument() override
    {
        m_server.Stop();
        SetAssayLink(nullptr);
    }

private:
    // Assays and the inter-application server's commands go to the
    // instrument over the serial link.
    CAfxInstrumentLink m_link;
    CDocumentServer m_server;
};

} // namespace

std::unique_ptr<IFrameDocument> CreateDocument(CGravikApp& app, bool writeSettings)
{
    return std::make_unique<CProgramDocument>(app.GetSettingsStore(), writeSettings, app.GetPort());
}
