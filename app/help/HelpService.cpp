#include "help/HelpService.h"

#include "help/HelpTopicCommand.h"
#include "help/HelpViewer.h"

CHelpService::CHelpService()
{
    m_previous = HelpTopicCommand::SetHelpHandler([this](const QString& topic) { ShowTopic(topic); });
}

CHelpService::~CHelpService()
{
    HelpTopicCommand::SetHelpHandler(std::move(m_previous));
    delete m_viewer.data();
}

bool CHelpService::ShowTopic(const QString& topic)
{
    // A window of its own, not owned by the main window, so that it stays
    // open beside it and can be moved to another screen.
    if (!m_viewer)
        m_viewer = new CHelpViewer;
    // Shown first: the place of a heading is known once the text is laid
    // out at the window's width.
    m_viewer->show();
    const bool found = m_viewer->OpenTopic(topic);
    if (!found)
        m_viewer->OpenTopic(QStringLiteral("Contents"));
    m_viewer->raise();
    m_viewer->activateWindow();
    return found;
}
