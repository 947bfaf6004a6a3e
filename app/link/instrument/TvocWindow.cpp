/*
 * Paints a reading and its unit right-aligned in a bordered box; the layout is worked out afresh
 * at each paint from the widget's size and the stored text, so SetText only has to store the
 * string and request a repaint.
 */
#include "link/instrument/TvocWindow.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
QFont ThinFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Thin);
    return font;
}
} // namespace

TvocWindow::TvocWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VOCAnalysis"));
}

void TvocWindow::SetText(const QString& text)
{
    m_text = text;
    update();
}

void TvocWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QFont big = ThinFont(80);
    const QFont small = ThinFont(40);
    const QFontMetrics bigMetrics(big);
    const QFontMetrics smallMetrics(small);
    const QString unit = QStringLiteral("PPM");
    // Both widths are needed before drawing because the texts are placed from the right: in a
    // widget 400 wide, right is 390 and the number starts at 390 less both widths.
    const int textWidth = bigMetrics.horizontalAdvance(m_text);
    const int unitWidth = smallMetrics.horizontalAdvance(unit);
    const int right = width() - 10;
    const int height = bigMetrics.height();
    const int top = (this->height() - height) / 2;
    p.setPen(Qt::black);
    p.setBrush(QColor(0xD3, 0xD3, 0xD3));
    p.drawRect(QRect(10, top - 10, std::max(0, width() - 20), height + 20));
    // drawText takes y as the baseline, so sharing one value lines the small unit up with the foot
    // of the number.
    const int baseline = top + bigMetrics.ascent();
    p.setFont(big);
    p.drawText(right - unitWidth - textWidth, baseline, m_text);
    p.setFont(small);
    p.drawText(right - unitWidth, baseline, unit);
}
