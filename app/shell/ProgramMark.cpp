/*
 * Paints the mark on a transparent pixmap, scaling every measure by size so that it keeps its
 * proportions.
 */
#include "shell/ProgramMark.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QPixmap ProgramMark(int size)
{
    QPixmap mark(size, size);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x73));
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
    // Three Gaussian peaks on a flat baseline: position, height, width (fractions of the mark).
    const double peaks[][3] = { { 0.3, 0.35, 0.05 }, { 0.52, 0.6, 0.04 }, { 0.72, 0.25, 0.05 } };
    const double base = size * 0.78;
    QPainterPath trace;
    trace.moveTo(size * 0.1, base);
    for (int i = 0; i <= 80; ++i) {
        const double x = 0.1 + 0.8 * i / 80.0;
        double y = 0;
        for (const auto& peak : peaks)
            y += peak[1] * std::exp(-0.5 * (x - peak[0]) * (x - peak[0]) / (peak[2] * peak[2]));
        // Pixmap y grows downwards, so heights are subtracted: at size 100 the base is 78 and the
        // middle peak, 0.6 high at x 52, reaches about y 18.
        trace.lineTo(size * x, base - size * y);
    }
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), size * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the rounded square's brush would also fill the area under the trace.
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    return mark;
}
