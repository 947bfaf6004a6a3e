/*
 * Polls a status callback on a timer and turns the count still queued into text, a bar and a stall
 * warning. Start resets the counters and runs the timer; each OnTimer tick then either updates the
 * display or ends the transfer. Completion, a lost connection and a confirmed stop all go through
 * Finish, which halts the timer, hides the window and emits Finished.
 */
#include "document/editor/TransferPopup.h"

#include "quelio/CString.h"
#include "services/UiServices.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

CTransferPopup::CTransferPopup(std::function<int()> status, std::function<void()> abort, QWidget* parent)
    : QDialog(parent)
    , m_status(std::move(status))
    , m_abort(std::move(abort))
{
    setObjectName(QStringLiteral("TransferPopup"));
    setWindowTitle(QStringLiteral("Orvane"));
    setModal(false);
    m_text = new QLabel(QStringLiteral("Sending assay information!"));
    m_text->setObjectName(QStringLiteral("text"));
    // Reserves room for the longest progress text, so the window does not change width with the
    // digits.
    m_text->setMinimumWidth(
        m_text->fontMetrics().horizontalAdvance(QStringLiteral("Sending Assay. Remaining 100%   ")));
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // The bar fills with the part sent, and says so: beside "Remaining 37%"
    // a bare "63%" reads as a contradiction.
    m_bar->setFormat(QStringLiteral("%p% sent"));
    m_stall = new QLabel;
    m_stall->setObjectName(QStringLiteral("stall"));
    m_stall->setWordWrap(true);
    m_stall->hide();
    m_stop = new QPushButton(QStringLiteral("Stop"));
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->setEnabled(static_cast<bool>(m_abort));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_stall);
    layout->addWidget(m_stop, 0, Qt::AlignRight);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timer%1").arg(kTimerId));
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CTransferPopup::OnTimer);
    connect(m_stop, &QPushButton::clicked, this, &CTransferPopup::OnStop);
}

void CTransferPopup::Start()
{
    m_total = 0;
    // -1 differs from a count of zero or more, so the first such reading does not count as
    // stalled.
    m_last = -1;
    m_stalledTicks = 0;
    show();
    m_timer->start();
}

bool CTransferPopup::IsRunning() const
{
    return m_timer->isActive();
}

QString CTransferPopup::GetText() const
{
    return m_text->text();
}

int CTransferPopup::GetPercentSent() const
{
    return m_bar->value();
}

void CTransferPopup::OnTimer()
{
    // Must come before the status is read: a closed link reports 0 queued, which would otherwise
    // pass for a completed transfer.
    if (m_connected && !m_connected()) {
        Finish(0);
        UiServices().Show("The connection to the instrument was lost while the assay was being sent. Send the assay "
                          "again once the instrument is connected.",
            "Orvane", IUiServices::Exclamation);
        return;
    }
    const int current = m_status ? m_status() : 0;
    // The first non-zero reading fixes the total, so later percentages keep the same base.
    if (m_total == 0 && current != 0)
        m_total = current;
    if (current == 0) {
        m_bar->setValue(100);
        Finish(1);
        return;
    }
    // With a total of 2000 and 500 queued, 25% remains and the bar shows 75. The product is taken
    // in 64 bits because current * 100 overflows an int above about 21 million.
    if (m_total != 0) {
        // A later, larger queue (another sender) must not give a negative part.
        const int remaining
            = static_cast<int>(std::min<long long>(100, static_cast<long long>(current) * 100 / m_total));
        m_text->setText(QString::fromLatin1(QuelFormat("Sending Assay. Remaining %i%%", remaining).c_str()));
        m_bar->setValue(100 - remaining);
    } else {
        m_text->setText(QStringLiteral("Sending Assay. Please wait!"));
    }
    // A change in the count, a rise included, resets the stall counter. At the 20th unchanged tick
    // the warning gives 20 * 1000 / 1000 = 20 seconds, and the figure grows until the count moves.
    m_stalledTicks = current == m_last ? m_stalledTicks + 1 : 0;
    m_last = current;
    if (m_stalledTicks >= kStallTicks) {
        m_stall->setText(QStringLiteral("The instrument has not taken any of the assay for %1 seconds. Check the "
                                        "connection, or stop the transfer and send the assay again.")
                             .arg(m_stalledTicks * kTickMs / 1000));
        m_stall->show();
    } else {
        m_stall->hide();
    }
}

void CTransferPopup::reject()
{
    // Closing the window (or Escape) is a request to stop, never a silent hide
    // that leaves the transfer running unseen.
    OnStop();
}

void CTransferPopup::OnStop()
{
    // Without an abort callback, or once the timer has stopped, a request to close does nothing.
    if (!m_abort || !IsRunning())
        return;
    if (UiServices().Ask("Stop sending the assay? The instrument will hold an incomplete assay until it is sent again.",
            "Orvane", IUiServices::YesNo, IUiServices::Question)
        != IUiServices::IdYes)
        return;
    m_abort();
    Finish(0);
    UiServices().Show("The assay transfer was stopped. Send the assay again before running analyses.", "Orvane",
        IUiServices::Exclamation);
}

void CTransferPopup::Finish(int completed)
{
    m_timer->stop();
    m_total = 0;
    m_last = -1;
    m_stalledTicks = 0;
    hide();
    // Emitted last, so a receiver finds the timer stopped and the total back at 0.
    emit Finished(completed);
}
