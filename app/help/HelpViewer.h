#pragma once
// CHelpViewer: the user guide in the program, with its contents, back and
// forward, and a search through every chapter.

#include <QWidget>

class CGuideBrowser;
class QLineEdit;
class QListWidget;
class QToolButton;

class CHelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit CHelpViewer(QWidget* parent = nullptr);

    // Shows the named topic ("Instrument Graph Help"); false when the topic
    // is unknown or the guide is missing (the viewer then says so).
    bool OpenTopic(const QString& topic);
    // Shows a chapter, at the heading with that slug when given.
    bool OpenChapter(const QString& chapter, const QString& anchor = QString());
    // Finds text from the current place on, through the following chapters;
    // false when no chapter holds it.
    bool Find(const QString& text);

    CGuideBrowser* Browser() const { return m_browser; }
    QListWidget* Contents() const { return m_contents; }
    QLineEdit* SearchEdit() const { return m_search; }
    QString CurrentChapter() const;

private:
    QString m_directory;
    QStringList m_chapters;
    CGuideBrowser* m_browser = nullptr;
    QListWidget* m_contents = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
};
