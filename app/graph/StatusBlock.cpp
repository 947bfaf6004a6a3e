/*
 * Draws a one-line readout in a white, black-edged box whose size is fixed once, from the font and
 * a template text. The owner places it by its right edge and feeds it text; a changed text
 * schedules a repaint, which draws the whole box from the stored string.
 */
#include "graph/StatusBlock.h"

#include "graph/GraphFonts.h"
#include "qttext/QtText.h"

#include <QFontMetrics>
#include <QPainter>

using QtText::ToQString;

StatusBlock::StatusBlock(QWidget* parent)
    : QWidget(parent)
    , m_font(GraphFonts::Readout())
{
    setObjectName(QStringLiteral("StatusBlock"));
    // Qt no longer clears the background, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The graph underneath keeps getting the mouse (cross-hair, readout, zoom).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    QFontMetrics fm(m_font);
    resize(fm.horizontalAdvance(QString::fromLatin1(kTemplate)) + 1, fm.height() + 2);
}

int StatusBlock::Create(int rightX, int topY, QWidget* parent, int id)
{
    m_id = id;
    setParent(parent);
    hide();
    Move(rightX, topY);
    return 1;
}

void StatusBlock::Move(int rightX, int topY)
{
    // With rightX 500 and a width of 200 the block starts at 299 and its last pixel column is 498.
    move(rightX - 1 - width(), topY);
}

void StatusBlock::SetText(const CString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Only the inside of the outline changes.
    update(1, 1, width() - 2, height() - 2);
}

void StatusBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(Qt::black);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::white);
    // Qt's outline reaches one pixel beyond the given size, so width and height less one fill the
    // widget exactly.
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.setFont(m_font);
    p.drawText(QRect(1, 1, width() - 2, height() - 2), Qt::AlignLeft | Qt::AlignTop, ToQString(m_text));
}
