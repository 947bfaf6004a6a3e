#pragma once
// Help topics from the pages' commands: an action made here carries its topic
// (so that a test can list every topic the menus name), and ShowHelpTopic
// hands a topic to the program's help viewer. Pages use this and never the
// viewer itself.

#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace HelpTopicCommand {

constexpr const char* kTopicProperty = "orvaneHelpTopic";

// Adds an action with text to menu that opens topic.
QAction* AddTopicAction(QMenu* menu, const QString& text, const QString& topic);
// Marks an existing action as opening topic (it connects nothing).
void SetTopic(QAction* action, const QString& topic);
QString TopicOf(const QAction* action);

// Opens topic in the help viewer the program installed; returns false when
// none is installed.
bool ShowHelpTopic(const QString& topic);
// The viewer's entry point; the previous one is returned.
std::function<void(const QString&)> SetHelpHandler(std::function<void(const QString&)> handler);

} // namespace HelpTopicCommand
