/*
 * Gives the document tests their fakes and builders, so that a test states just the values it
 * depends on. The page and the settings keep what the document hands them in public members, where
 * a test can preset or inspect them. The message recorder takes over the data library's hook for
 * its own lifetime, and the two Make functions fill the remaining compound and peak fields with
 * fixed defaults.
 */
#pragma once
// Helpers of the document tests: a page that records what the document does
// to it, settings held in memory, a recorder of the data library's messages,
// and compact compound and peak builders.

#include "data/Peak.h"
#include "data/QuelMessage.h"
#include "document/DocumentSettings.h"
#include "document/LibraryCompound.h"
#include "services/DocumentPage.h"

#include <map>
#include <utility>
#include <vector>

class FakePage : public IDocumentPage
{
public:
    explicit FakePage(int kind = PageKindAssay)
        : kind(kind)
    { }

    int GetPageKind() const override { return kind; }
    CString GetPagePath() override { return path; }
    void SetPagePath(const CString& p) override { path = p; }
    CString GetPageFilter() const override { return "Assay  (*.APP,*.APM)|*.app;*.apm||"; }
    CString GetPageTitle() override { return title; }
    int CommitPage() override
    {
        ++commits;
        // A test presets this result through accept; the call is counted whatever it returns.
        return accept;
    }
    void RefreshPage() override { ++refreshes; }

    int kind;
    CString path;
    CString title = "Page title";
    int accept = 1;
    int commits = 0;
    int refreshes = 0;
};

class MemorySettings : public IDocumentSettings
{
public:
    int ReadString(const CString& subkey, const CString& name, CString& value) const override
    {
        auto it = values.find({ subkey, name });
        // An absent entry returns 0 and leaves the caller's value as it was.
        if (it == values.end())
            return 0;
        value = it->second;
        return 1;
    }
    int WriteString(const CString& subkey, const CString& name, const CString& value) override
    {
        values[{ subkey, name }] = value;
        return 1;
    }

    std::map<std::pair<CString, CString>, CString> values;
};

// Records the data library's messages ("Could not open file: %s!").
class QuelMessageRecorder
{
public:
    QuelMessageRecorder()
    {
        m_previous = QuelSetMessageHook([this](const CString& text) { texts.push_back(text); });
    }
    // Puts back the hook found at construction, so nested recorders must end in reverse order. The
    // installed lambda captures this, so the object must not move while it records.
    ~QuelMessageRecorder() { QuelSetMessageHook(m_previous); }

    std::vector<CString> texts;

private:
    QuelMessageHook m_previous;
};

inline CLibraryCompound MakeCompound(const CString& name, float retentionTime, float window = 3.0f,
    int calibrateOn = kCalibrateClosest, float alarmLevel = 100.0f)
{
    CLibraryCompound c;
    // The window is a percentage of the retention time: 3 at time 100 accepts peaks between 97 and
    // 103, bounds excluded.
    c.SetFields(name, alarmLevel, retentionTime, 1, 0, 1, 100.0f, window, calibrateOn, 0);
    return c;
}

inline CPeak MakePeak(float retentionTime, float area)
{
    CPeak p;
    p.SetName("Unknown");
    p.SetRetentionTime(retentionTime);
    p.SetStartTime(retentionTime - 1.0f);
    p.SetEndTime(retentionTime + 1.0f);
    p.SetArea(area);
    p.SetHeight(1.0f);
    return p;
}
