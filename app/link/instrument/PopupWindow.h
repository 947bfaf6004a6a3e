#pragma once
// PopupWindow: a small modeless window with one line of text (the fault
// popup, the transfer popup). Closing it by hand is reported.

#include <QWidget>

class QLabel;
class QProgressBar;

class PopupWindow : public QWidget
{
    Q_OBJECT
public:
    // busy: a moving bar and a line for the count under the text.
    PopupWindow(const QString& caption, bool busy, QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString GetText() const;
    void SetDetail(const QString& detail);
    // Closes without reporting it as the user's.
    void Dismiss();

signals:
    void ClosedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QLabel* m_detail = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_dismissing = false;
};
