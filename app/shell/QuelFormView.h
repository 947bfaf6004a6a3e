#pragma once
// CQuelFormView: the base of the four pages of the main window's tabbed view.
// A page is built from its dialog template (its id given at construction),
// created by the view as a hidden child in the tab control's display area,
// and carries the state the document acts on: page kind, file path, file
// filter and title.
//
// How a page plugs in:
// - contents: build the controls in the constructor or in OnInitialUpdate
//   (called once, after all pages exist); GetDesignSize is the size the frame
//   is fitted to (default: the layout's size hint);
// - menus: override AddCommands to put commands into the main menu, and
//   OnCommand / GetCommandState to carry them out and give their state while
//   the page is active;
// - graph: return the graph that takes the View menu's graph commands from
//   GetActiveGraph; the base offers every command to it first. AttachGraph
//   sets the graph's popup menu and sends its commands to the main window;
// - timers and packets: a page is a QObject; use QTimer or startTimer, and
//   register the page as receiver of link packets (events in customEvent);
// - the caption: call UpdateDocumentTitle when GetPageTitle changes.

#include "services/DocumentPage.h"

#include <QSize>
#include <QWidget>

class GraphWindow;
class ICommandMenus;
class IFrameDocument;

class CQuelFormView : public QWidget, public IDocumentPage
{
    Q_OBJECT
public:
    explicit CQuelFormView(int templateId, QWidget* parent = nullptr);
    ~CQuelFormView() override;

    int GetTemplateId() const { return m_templateId; }
    // Makes the page a hidden child of parent at rect with the child id,
    // working on document. 1 when created.
    virtual int Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document);
    int GetChildId() const { return m_childId; }
    IFrameDocument* GetDocument() const { return m_document; }
    // Once, after the view has created all pages.
    virtual void OnInitialUpdate() { }

    // The page's state.
    virtual void SetPageKind(int kind) { m_pageKind = kind; }
    int GetPageKind() const override { return m_pageKind; }
    virtual void SetPagePath(const CString& path) override { m_pagePath = path; }
    CString GetPagePath() override { return m_pagePath; }
    virtual void SetPageTitle(const CString& title) { m_pageTitle = title; }
    CString GetPageTitle() override { return m_pageTitle; }
    virtual void SetPageFilter(const CString& filter) { m_pageFilter = filter; }
    CString GetPageFilter() const override { return m_pageFilter; }
    // Asked before the page is left or its file is saved; 0 keeps the user
    // on the page. The base always accepts.
    int CommitPage() override { return 1; }
    // Repaints the whole page (without erasing it first).
    virtual void RedrawPage();
    // After a file command: the base redraws.
    void RefreshPage() override { RedrawPage(); }

    // Commands. AddCommands is called once, when the page is created.
    virtual void AddCommands(ICommandMenus& menus);
    // 1 when the page (or its graph) carried out id.
    virtual int OnCommand(int id);
    // 1 when the page (or its graph) knows id; enabled and checked then hold its state.
    virtual int GetCommandState(int id, int* enabled, int* checked) const;
    virtual GraphWindow* GetActiveGraph() const { return nullptr; }
    // Popup menu 159 for graph, its commands routed through the main window.
    void AttachGraph(GraphWindow* graph);

    // The size the page was designed for; the frame is fitted to it.
    virtual QSize GetDesignSize() const;
    void SetDesignSize(const QSize& size) { m_designSize = size; }

    // While the active page: renews the document's title and the caption.
    void UpdateDocumentTitle();
    // Tells the user in the main window's status bar (a failed print, say),
    // whichever page is active.
    void ShowStatusMessage(const CString& text);

    // For long print loops: hands the pending events to their receivers;
    // commands chosen meanwhile are dropped, not carried out.
    static int PumpMessage();
    // True during PumpMessage: the main window drops commands.
    static bool IsDroppingCommands();

    static constexpr QSize kDefaultDesignSize { 760, 520 };

signals:
    // Text for the main window's status bar.
    void StatusMessage(const QString& text);

private:
    int m_templateId;
    int m_childId = 0;
    IFrameDocument* m_document = nullptr; // not owned
    int m_pageKind = PageKindAssay;
    CString m_pagePath;
    CString m_pageTitle;
    CString m_pageFilter;
    QSize m_designSize;
};
