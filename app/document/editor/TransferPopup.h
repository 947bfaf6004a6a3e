#pragma once
// CTransferPopup: the window shown while an assay goes to the instrument.
// Once a second it reads the bytes still queued: the first non-zero reading
// is the total, and while both are non-zero the text gives the part left and
// the bar the part sent; at 0 the popup closes. The user may stop the
// transfer, and a transfer that makes no progress for a while says so.

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class CTransferPopup : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kTickMs = 1000;
    // Ticks without a change of the queued bytes before the popup warns.
    static constexpr int kStallTicks = 20;

    // status: the bytes still queued (AfxGetSendStatus); abort: drops the
    // queued transfer (may be empty: then the popup cannot stop it).
    CTransferPopup(std::function<int()> status, std::function<void()> abort, QWidget* parent = nullptr);
    // Whether the link is still open; a link closed during the transfer ends
    // it as failed (a closed link reports nothing queued).
    void SetConnectionTest(std::function<bool()> connected) { m_connected = std::move(connected); }

    // Shows the popup and starts the timer.
    void Start();
    // One timer tick (public for tests that do not want to wait a second).
    void OnTimer();

    QString GetText() const;
    int GetPercentSent() const;
    int GetTotal() const { return m_total; }
    bool IsRunning() const;

    void reject() override;

signals:
    // The transfer ended: completed (1), or stopped by the user or by a lost
    // connection (0).
    void Finished(int completed);

private:
    void OnStop();
    void Finish(int completed);

    std::function<int()> m_status;
    std::function<void()> m_abort;
    std::function<bool()> m_connected;
    int m_total = 0;
    int m_last = -1;
    int m_stalledTicks = 0;
    QTimer* m_timer;
    QLabel* m_text;
    QLabel* m_stall;
    QProgressBar* m_bar;
    QPushButton* m_stop;
};
