/*
 * Builds the popup and tells a close by the user from one by the program: Dismiss raises
 * m_dismissing around close(), and closeEvent emits ClosedByUser only while it is down.
 */
#include "link/instrument/PopupWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

PopupWindow::PopupWindow(const QString& caption, bool busy, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setMinimumWidth(320);
    layout->addWidget(m_text);
    if (busy) {
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 0); // how many entries follow is not known
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        m_detail = new QLabel(this);
        layout->addWidget(m_detail);
    }
}

void PopupWindow::SetText(const QString& text)
{
    m_text->setText(text);
}

QString PopupWindow::GetText() const
{
    return m_text->text();
}

void PopupWindow::SetDetail(const QString& detail)
{
    // Without busy there is no detail line, and the text is ignored.
    if (m_detail)
        m_detail->setText(detail);
}

void PopupWindow::Dismiss()
{
    m_dismissing = true;
    // close() runs closeEvent before it returns, so the flag can be lowered right after.
    close();
    m_dismissing = false;
}

void PopupWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_dismissing)
        emit ClosedByUser();
}
