// The document's settings through the program's settings store: the
// registry-style keys and the profile file's sections.

#include "document/DocumentSettingsStore.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

// Passes document settings through the program's settings store and back, with both backends for
// whole documents and with hand-written texts for the two dial flags. A CGravikDoc gets a
// CDocumentSettingsStore built on a CSettingsStore; the tests then look at the raw strings in the
// store or at a second document built on the same settings. The configuration roots are shared
// static state, so they point into the temporary directory before a test body runs and are reset
// before that directory goes away.
class DocumentSettingsStore : public ::testing::Test
{
protected:
    void SetUp() override { CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system")); }
    void TearDown() override { CSettingsStore::ResetConfigRoots(); }

    TempDir dir;
    ScriptedUiServices ui;
};

TEST_F(DocumentSettingsStore, DocumentValuesAndRecentFilesRoundTrip)
{
    for (CSettingsStore::Backend backend :
        { CSettingsStore::Backend::Registry, CSettingsStore::Backend::ProfileFile }) {
        CSettingsStore store(backend);
        CDocumentSettingsStore settings(store);
        {
            // The inner scope destroys this document before the store is examined, so the second
            // document can take its values from the settings alone.
            CGravikDoc doc(&settings);
            doc.SetAssayName("/field/BTEX.APP");
            doc.SetDialOnAlarm(true);
            doc.AddToRecentFileList("/field/BTEX.APP");
            doc.AddToRecentFileList("/field/RUN (1).PID");
        }
        CString value;
        const CString mainKey = backend == CSettingsStore::Backend::Registry ? CString(CSettingsStore::RootKey)
                                                                             : CString(CSettingsStore::ProfileSection);
        ASSERT_EQ(store.ReadString(mainKey, "DialOnAlarm", value), 1);
        EXPECT_EQ(value, "TRUE "); // the trailing blank is kept

        CGravikDoc again(&settings);
        EXPECT_EQ(again.GetAssayName(), "/field/BTEX.APP");
        EXPECT_TRUE(again.GetDialOnAlarm());
        // The name added last comes first.
        EXPECT_EQ(again.GetRecentFiles(), (std::vector<CString> { "/field/RUN (1).PID", "/field/BTEX.APP" }));
    }
}

TEST_F(DocumentSettingsStore, DialFlagsReadTheFirstCharacterOfTheStoredText)
{
    struct Case
    {
        const char* stored;
        bool set;
    };
    CSettingsStore store;
    CDocumentSettingsStore settings(store);
    // A capital T is what counts: "True" and "TRUE " are set, while "t" and an empty text read as
    // cleared.
    for (const Case& c : { Case { "True", true }, Case { "false", false }, Case { "TRUE ", true },
             Case { "FALSE", false }, Case { "t", false }, Case { "", false } }) {
        ASSERT_EQ(store.WriteString(CSettingsStore::RootKey, "DialOnAlarm", c.stored), 1);
        ASSERT_EQ(store.WriteString(CSettingsStore::RootKey, "DialOnFault", c.set ? "false" : "True"), 1);
        CGravikDoc read(&settings);
        EXPECT_EQ(read.GetDialOnAlarm(), c.set) << c.stored;
        EXPECT_EQ(read.GetDialOnFault(), !c.set) << "the two flags are independent";
    }
    // The last document wrote them back in their five-character forms.
    CString value;
    // The last case is the empty text with c.set false, so the alarm flag comes back cleared and
    // the fault flag set.
    ASSERT_EQ(store.ReadString(CSettingsStore::RootKey, "DialOnAlarm", value), 1);
    EXPECT_EQ(value, "FALSE");
    ASSERT_EQ(store.ReadString(CSettingsStore::RootKey, "DialOnFault", value), 1);
    EXPECT_EQ(value, "TRUE ");
}
