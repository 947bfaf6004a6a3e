#pragma once
// ReviewDirectory: the directory label and directory list of the review
// pages. The list holds ".." (except at a root), the subdirectories by name
// and one "[-" volume "-]" entry per mounted volume; a double-click enters
// the chosen directory.

#include "quelio/CString.h"

#include <QObject>

class QLabel;
class QListWidget;

class ReviewDirectory : public QObject
{
    Q_OBJECT
public:
    ReviewDirectory(QLabel* label, QListWidget* list, QObject* parent = nullptr);

    // Shows directory in the label (shortened to fit) and refills the list.
    void Fill(const CString& directory);
    // The directory an entry of the list leads to from directory ("" when it
    // cannot be entered).
    static CString Resolve(const CString& directory, const CString& entry);
    // The entries of a directory, in list order.
    static QStringList Entries(const CString& directory);

signals:
    void DirectoryChosen(const QString& entry);

protected:
    // The label is shortened again when its width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLabel();

    QLabel* m_label;
    QListWidget* m_list;
    CString m_directory;
};
