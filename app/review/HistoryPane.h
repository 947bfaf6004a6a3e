#pragma once
// CHistoryPane: the record kept for the analysis shown in Log Review: its
// state against the recorded digest ("changed outside Orvane"), one row per
// change (when, who, what, why, the version kept) with what changed under
// it, and a command that restores the version of the selected row.

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

class CHistoryPane : public QWidget
{
    Q_OBJECT
public:
    explicit CHistoryPane(QWidget* parent = nullptr);

    // Reads the history of the analysis at path (empty: none shown).
    void ShowHistory(const std::string& path);
    // The version of the selected row, 0 when it has none.
    int GetSelectedVersion() const;

    QLabel* GetStateLabel() const { return m_state; }
    QTreeWidget* GetTree() const { return m_tree; }
    QPushButton* GetRestoreButton() const { return m_restore; }

signals:
    void RestoreRequested(int version);

private:
    QLabel* m_state = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_restore = nullptr;
};
