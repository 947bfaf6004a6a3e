#include "shell/GravikView.h"

#include "services/FrameDocument.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"

#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

CGravikView::CGravikView(IFrameDocument* document, QWidget* parent)
    : QTabWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("tabControl%1").arg(kTabControlId));
    // Focus given to the view goes on to the current page.
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTabWidget::currentChanged, this, &CGravikView::OnTabChanged);
}

CGravikView::~CGravikView()
{
    // The tabs go with the base class; their removal must not reach the pages.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
    m_initialised = false;
    m_currentPage = nullptr;
}

CQuelFormView* CGravikView::GetPage(int tab) const
{
    return tab >= 0 && tab < GetPageCount() ? m_pages[static_cast<size_t>(tab)] : nullptr;
}

QRect CGravikView::GetDisplayArea() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

void CGravikView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    // The tabs; each tab's own widget stays empty under the pages.
    for (const PageInfo& info : kPages) {
        QWidget* area = new QWidget;
        area->setObjectName(QString::fromLatin1(info.caption));
        addTab(area, QString::fromLatin1(info.caption));
    }
    const QRect area = GetDisplayArea();

    std::vector<CQuelFormView*> created;
    for (size_t tab = 0; tab < kPages.size(); ++tab) {
        const PageInfo& info = kPages[tab];
        CQuelFormView* page = m_pageFactory ? m_pageFactory(static_cast<int>(tab)) : nullptr;
        if (!page && !m_pageFactory)
            page = new CQuelFormView(info.templateId);
        bool made = false;
        if (page) {
            page->SetPageKind(info.kind);
            made = page->Create(this, area, kFirstPageChildId + static_cast<int>(tab), m_document) != 0;
        }
        if (!made) {
            UiServices().Show("Could not create view!", "", IUiServices::NoIcon);
            // The tab stays; a page object stands in so that the tab still has a page.
            if (!page)
                page = new CQuelFormView(info.templateId);
            page->SetPageKind(info.kind);
            page->hide();
            page->setParent(this);
        } else {
            page->SetPageFilter(info.filter);
            if (m_menus)
                page->AddCommands(*m_menus);
            created.push_back(page);
        }
        m_pages.push_back(page);
    }

    m_currentTab = 0;
    m_currentPage = m_pages.front();
    setCurrentIndex(0);
    PlaceCurrentPage();
    m_currentPage->show();
    m_currentPage->raise();
    if (m_document)
        m_document->SetActivePage(m_currentPage);
    m_currentPage->setFocus();
    m_initialised = true;
    if (QWidget* frame = window(); frame && frame->layout())
        frame->layout()->activate();

    QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        FitFrame(screen->availableGeometry().size());
    emit ActivePageChanged(m_currentPage);

    // Each page's own initial update, once all exist.
    for (CQuelFormView* page : created)
        page->OnInitialUpdate();
}

void CGravikView::FitFrame(const QSize& screen)
{
    if (!m_currentPage)
        return;
    QWidget* frame = window();
    if (frame->layout())
        frame->layout()->activate();
    const QSize tabExtra = size() - GetDisplayArea().size();
    const QSize frameExtra = frame == this ? QSize(0, 0) : frame->size() - size();
    const QSize decoration = frame->frameGeometry().size() - frame->geometry().size();
    // Every page is shown in the one frame: the frame takes the largest of
    // the pages' designs, so no page opens smaller than it was laid out for.
    QSize design = m_currentPage->GetDesignSize();
    for (const CQuelFormView* page : m_pages)
        design = design.expandedTo(page->GetDesignSize());
    const QSize needed = design + tabExtra + frameExtra + decoration;
    m_fittedFrameSize = needed.boundedTo(screen);
    frame->resize(m_fittedFrameSize - decoration);
    if (frame->layout())
        frame->layout()->activate();
    PlaceCurrentPage();
}

void CGravikView::OnTabChanged(int index)
{
    if (!m_initialised || m_settingBack)
        return;
    const QRect area = GetDisplayArea();
    if (index < 0 || index >= GetPageCount() || index == m_currentTab)
        return;
    auto selectTab = [this](int tab) {
        m_settingBack = true;
        setCurrentIndex(tab);
        m_settingBack = false;
    };
    if (m_currentPage) {
        // The question may run an event loop (a message box): a tab chosen
        // meanwhile is put back, and the selection is settled afterwards.
        m_settingBack = true;
        const int committed = m_currentPage->CommitPage();
        m_settingBack = false;
        if (!committed) {
            selectTab(m_currentTab);
            return;
        }
        m_currentPage->hide();
    }
    selectTab(index);
    m_currentPage = m_pages[static_cast<size_t>(index)];
    m_currentPage->setGeometry(area);
    m_currentPage->show();
    m_currentPage->raise();
    m_currentPage->repaint();
    if (m_document)
        m_document->SetActivePage(m_currentPage);
    m_currentPage->setFocus();
    m_currentTab = index;
    emit ActivePageChanged(m_currentPage);
}

void CGravikView::PlaceCurrentPage()
{
    if (m_currentPage)
        m_currentPage->setGeometry(GetDisplayArea());
}

void CGravikView::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    PlaceCurrentPage();
}

void CGravikView::focusInEvent(QFocusEvent* event)
{
    QTabWidget::focusInEvent(event);
    if (m_currentPage)
        m_currentPage->setFocus();
}
