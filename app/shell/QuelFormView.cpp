/*
 * Gives the pages their shared behaviour. A command from an attached graph goes up to the main
 * frame, which offers it to the active page, whose base version hands it to its active graph; 0 on
 * the way means not taken. Status text and caption changes also reach the frame through window(),
 * and do without it when the page stands elsewhere.
 */
#include "shell/QuelFormView.h"

#include "graph/GraphCommands.h"
#include "graph/GraphWindow.h"
#include "link/startup/PumpMessage.h"
#include "services/FrameDocument.h"
#include "shell/MainFrame.h"

#include <QLayout>
#include <QPointer>
#include <QStatusBar>

namespace {
// A count rather than a flag, so that a nested pump (1, 2, back to 1) does not end the dropping
// for the outer one.
int g_droppingCommands = 0;
}

CQuelFormView::CQuelFormView(int templateId, QWidget* parent)
    : QWidget(parent)
    , m_templateId(templateId)
{ }

CQuelFormView::~CQuelFormView() = default;

int CQuelFormView::Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document)
{
    hide();
    setParent(parent);
    setGeometry(rect);
    m_childId = childId;
    m_document = document;
    // The object name follows the child id: 3 gives "page3".
    setObjectName(QStringLiteral("page%1").arg(childId));
    return 1;
}

void CQuelFormView::RedrawPage()
{
    update();
}

void CQuelFormView::ShowStatusMessage(const CString& text)
{
    const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->statusBar()->showMessage(message);
    emit StatusMessage(message);
}

void CQuelFormView::AddCommands(ICommandMenus&) { }

int CQuelFormView::OnCommand(int id)
{
    GraphWindow* graph = GetActiveGraph();
    // Without a graph 0 lets the frame try its own handler.
    return graph ? graph->OnCommand(id) : 0;
}

int CQuelFormView::GetCommandState(int id, int* enabled, int* checked) const
{
    GraphWindow* graph = GetActiveGraph();
    return graph ? graph->GetCommandState(id, enabled, checked) : 0;
}

void CQuelFormView::AttachGraph(GraphWindow* graph)
{
    if (!graph)
        return;
    graph->SetPopupMenu(kGraphPopupMenu);
    // The graph keeps the lambda, so both pointers are guarded: either object may be gone when a
    // command comes.
    QPointer<CQuelFormView> self(this);
    QPointer<GraphWindow> target(graph);
    graph->SetCommandTarget([self, target](int id) {
        if (self) {
            if (CMainFrame* frame = qobject_cast<CMainFrame*>(self->window()))
                return frame->OnCommand(id);
        }
        // Reached when the page is gone or not inside a main frame: the graph then carries out the
        // command itself.
        return target ? target->OnCommand(id) : 0;
    });
}

QSize CQuelFormView::GetDesignSize() const
{
    // An explicit size wins, then a non-empty layout hint, then 760 by 520; a QSize never set is
    // invalid.
    if (m_designSize.isValid())
        return m_designSize;
    if (layout()) {
        const QSize hint = layout()->sizeHint();
        if (hint.isValid() && !hint.isEmpty())
            return hint;
    }
    return kDefaultDesignSize;
}

void CQuelFormView::UpdateDocumentTitle()
{
    // A page in the background must not put its title in the caption.
    if (!m_document || m_document->GetActivePage() != this)
        return;
    // The page is active already; setting it again makes the document take the new title.
    m_document->SetActivePage(this);
    if (CMainFrame* frame = qobject_cast<CMainFrame*>(window()))
        frame->UpdateFrameTitle();
}

int CQuelFormView::PumpMessage()
{
    ++g_droppingCommands;
    // The leading :: picks the global function; without it this method would call itself without
    // end.
    const int pumped = ::PumpMessage();
    --g_droppingCommands;
    return pumped;
}

bool CQuelFormView::IsDroppingCommands()
{
    return g_droppingCommands > 0;
}
