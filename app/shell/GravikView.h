#pragma once
// CGravikView: the one view of the document, filling the main window: a tab
// control with the four pages ("Assay", "Instrument", "Log Review",
// "Compound Review"). The pages are children of the tab control laid over
// its display area, shown and hidden by the view itself, so a page that
// refuses to be left (CommitPage) stays as it is and only the tab selection
// is put back. The view tells the document which page is active and fits the
// frame to the current page's design size.

#include <QTabWidget>

#include <functional>
#include <vector>

class CQuelFormView;
class ICommandMenus;
class IFrameDocument;

class CGravikView : public QTabWidget
{
    Q_OBJECT
public:
    // Makes the page object of a tab (0 to 3); null when it cannot be made.
    using PageFactory = std::function<CQuelFormView*(int tab)>;

    explicit CGravikView(IFrameDocument* document, QWidget* parent = nullptr);
    ~CGravikView() override;

    // Before OnInitialUpdate. Default: plain CQuelFormView pages.
    void SetPageFactory(PageFactory factory) { m_pageFactory = std::move(factory); }
    // Where the pages put their commands (the main window); may stay null.
    void SetCommandMenus(ICommandMenus* menus) { m_menus = menus; }

    // Creates the pages, makes the first current, tells the document, fits
    // the frame to the available screen. Once; later calls do nothing.
    void OnInitialUpdate();
    bool IsInitialised() const { return m_initialised; }

    CQuelFormView* GetCurrentPage() const { return m_currentPage; }
    int GetCurrentTab() const { return m_currentTab; }
    CQuelFormView* GetPage(int tab) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    IFrameDocument* GetDocument() const { return m_document; }

    // The tab control's client area less the tabs and its frame, in view coordinates.
    QRect GetDisplayArea() const;
    // Resizes the frame (without moving it) to the current page's design
    // size plus the tab control, the frame's menu, status bar and window
    // decorations, limited to screen.
    void FitFrame(const QSize& screen);
    QSize GetFittedFrameSize() const { return m_fittedFrameSize; }

signals:
    // The current page changed (also at the initial update): the frame makes
    // it its active page.
    void ActivePageChanged(CQuelFormView* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnTabChanged(int index);
    void PlaceCurrentPage();

    IFrameDocument* m_document; // not owned
    PageFactory m_pageFactory;
    ICommandMenus* m_menus = nullptr;
    std::vector<CQuelFormView*> m_pages; // children of the view, in tab order
    CQuelFormView* m_currentPage = nullptr;
    int m_currentTab = 0;
    bool m_initialised = false;
    bool m_settingBack = false; // the refused selection is being put back
    QSize m_fittedFrameSize;
};
