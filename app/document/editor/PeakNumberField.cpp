/*
 * Pairs a text edit with a spin box shown as bare arrows and keeps the two in step. An arrow step
 * writes its number into the edit, while typed text moves the arrows when it is a whole number
 * from 1 to 50.
 */
#include "document/editor/PeakNumberField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

CPeakNumberField::CPeakNumberField(int value, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(QString::number(value)))
    , m_arrows(new QSpinBox)
{
    m_edit->setObjectName(QStringLiteral("peakNumber"));
    // Only the spin box's arrows are shown; the number lives in the edit.
    m_arrows->setRange(1, 50);
    // A value outside 1 to 50, say 75, stays in the edit while the arrows start at 1.
    m_arrows->setValue(value >= 1 && value <= 50 ? value : 1);
    m_arrows->setFixedWidth(m_arrows->sizeHint().height());
    m_arrows->setFocusPolicy(Qt::NoFocus);
    m_arrows->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_arrows->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_arrows);
    setFocusProxy(m_edit);
    connect(m_arrows, &QSpinBox::valueChanged, this, [this](int v) { m_edit->setText(QString::number(v)); });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok && v >= 1 && v <= 50) {
            // Without the block, a typed 07 could be rewritten as 7 at once.
            const QSignalBlocker block(m_arrows);
            m_arrows->setValue(v);
        }
    });
}
