/*
 * Keeps one program-wide handler for help topics and makes menu actions that call it. The handler
 * is looked up when an action is triggered, so actions may be created before it is installed.
 */
#include "help/HelpTopicCommand.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace HelpTopicCommand {

namespace {

std::function<void(const QString&)>& Handler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

QAction* AddTopicAction(QMenu* menu, const QString& text, const QString& topic)
{
    QAction* action = menu->addAction(text);
    SetTopic(action, topic);
    // The topic is captured by value: a later SetTopic changes the property but not what this
    // action opens.
    QObject::connect(action, &QAction::triggered, action, [topic] { ShowHelpTopic(topic); });
    return action;
}

void SetTopic(QAction* action, const QString& topic)
{
    action->setProperty(kTopicProperty, topic);
}

QString TopicOf(const QAction* action)
{
    return action->property(kTopicProperty).toString();
}

bool ShowHelpTopic(const QString& topic)
{
    if (!Handler())
        return false;
    // The handler returns nothing, so true means that it was called, not that the topic exists.
    Handler()(topic);
    return true;
}

std::function<void(const QString&)> SetHelpHandler(std::function<void(const QString&)> handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace HelpTopicCommand
