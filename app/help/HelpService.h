#pragma once
// CHelpService: the program's help window. While it exists, help topics
// handed to HelpTopicCommand::ShowHelpTopic open in one viewer, made when
// first needed, shown and raised at the topic's heading.

#include <QPointer>
#include <QString>

#include <functional>

class CHelpViewer;

class CHelpService
{
public:
    CHelpService();
    ~CHelpService();
    CHelpService(const CHelpService&) = delete;
    CHelpService& operator=(const CHelpService&) = delete;

    // Shows the viewer at topic; an unknown topic shows the contents.
    // Returns false for an unknown topic or a missing guide.
    bool ShowTopic(const QString& topic);
    // The viewer, null until a topic was shown.
    CHelpViewer* Viewer() const { return m_viewer; }

private:
    QPointer<CHelpViewer> m_viewer;
    std::function<void(const QString&)> m_previous;
};
