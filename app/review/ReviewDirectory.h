#pragma once
// ReviewDirectory: the directory label and directory list of the review
// pages. The list holds ".." (except at a root), the subdirectories by name
// and one "[-" volume "-]" entry per mounted volume; a double-click enters
// the chosen directory.

#include "quelio/CString.h"

#include <QByteArray>
#include <QObject>

#include <vector>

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
    // The entries of a directory, in list order, as bytes (a subdirectory's
    // name that is not UTF-8 stays as it is; the list shows it as best it can).
    static std::vector<CString> Entries(const CString& directory);

    // The process's current directory and changing it, byte for byte (a name
    // that is not UTF-8 is kept as it is, as the data directory is).
    static CString Current();
    static bool SetCurrent(const CString& directory);
    static bool IsDirectory(const CString& directory);

signals:
    // An entry was double-clicked: its bytes, for Resolve.
    void DirectoryChosen(const QByteArray& entry);

protected:
    // The label is shortened again when its width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLabel();

    QLabel* m_label;
    QListWidget* m_list;
    CString m_directory;
};
