#pragma once
// CReasonDialog: asks why a stored analysis is changed. The reason is typed
// or chosen from the recent ones; while a reason is required OK stays
// disabled until there is one.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;

class CReasonDialog : public QDialog
{
    Q_OBJECT
public:
    CReasonDialog(const QString& prompt, const QStringList& recent, bool required, QWidget* parent = nullptr);

    // The reason as typed, blanks at both ends removed.
    QString GetReason() const;
    QComboBox* GetReasonBox() const { return m_reason; }
    QDialogButtonBox* GetButtons() const { return m_buttons; }

private:
    void UpdateOk();

    bool m_required;
    QLabel* m_prompt = nullptr;
    QComboBox* m_reason = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
