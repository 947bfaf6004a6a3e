/*
 * Paints the instrument's case, column oven and detector panels at one fixed large size, and
 * answers where each text and clickable area lies on that picture. All coordinates are written for
 * the large size; one scaling step derives the small ones, so texts and click areas follow the
 * artwork. Pure green serves as a colour key: painting leaves it wherever nothing should show, and
 * a last pass turns exactly that colour transparent.
 */
#include "link/instrument/InstrumentPicture.h"

#include "link/instrument/StatusPanelTexts.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Geometry of the large picture (380 x 300); the small one is two thirds.
const QRect kColumnPicture(10, 10, 130, 120);
const QRect kPidPicture(236, 8, 66, 214);
const QRect kEcdPicture(306, 8, 66, 214);
constexpr int kTableTop = 44;
constexpr int kRow = 24;
constexpr QColor kGreen(0, 255, 0);

// Row 0 starts at y 44 and row 6 at 44 + 6 * 24 = 188, ending inside the table boxes, which are
// drawn from y 40 with a height of 7 * 24 = 168.
QRect Row(int x, int width, int row)
{
    return QRect(x, kTableTop + row * kRow, width, 18);
}

} // namespace

// The large picture needs a panel of at least 396 x 313: 0.96 * 396 = 380.16 and 0.96 * 313 =
// 300.48. Both directions must fit.
bool InstrumentPicture::UseLarge(const QSize& panel)
{
    return 0.96 * panel.width() >= LargeSize().width() && 0.96 * panel.height() >= LargeSize().height();
}

QRect InstrumentPicture::Scaled(const QRect& r, bool large)
{
    if (large)
        return r;
    // The width ratio 253 / 380 (about 0.666) serves both directions, so the PID picture (236, 8,
    // 66, 214) becomes (157, 5, 44, 142).
    const double f = static_cast<double>(SmallSize().width()) / LargeSize().width();
    return QRect(qRound(r.x() * f), qRound(r.y() * f), qRound(r.width() * f), qRound(r.height() * f));
}

QRect InstrumentPicture::TextPlace(int index, bool large)
{
    using T = CStatusPanelTexts;
    QRect r;
    switch (index) {
    case T::Pressure:
        r = QRect(16, 140, 110, 18);
        break;
    case T::Injection:
        r = QRect(16, 162, 110, 18);
        break;
    case T::ColumnTemp:
        r = QRect(16, 184, 110, 18);
        break;
    case T::Battery:
        r = QRect(16, 246, 110, 18);
        break;
    case T::LabelState:
    case T::LabelSignal:
    case T::LabelOffset:
    case T::LabelTemp:
    case T::LabelTarget:
    case T::LabelTune:
    case T::LabelTuneVolts:
        // The label's distance from LabelState is its table row, so the label indices must stay
        // consecutive and in the order of the rows.
        r = Row(144, 90, index - T::LabelState);
        break;
    case T::PidStatus:
        r = Row(238, 62, 0);
        break;
    case T::PidSignal:
        r = Row(238, 62, 1);
        break;
    case T::PidOffset:
        r = Row(238, 62, 2);
        break;
    case T::PidTemp:
        r = Row(238, 62, 3);
        break;
    case T::TuneTarget:
        r = Row(238, 62, 4);
        break;
    case T::TuneActual:
        r = Row(238, 62, 5);
        break;
    case T::TuneVolts:
        r = Row(238, 62, 6);
        break;
    case T::EcdStatus:
        r = Row(308, 62, 0);
        break;
    case T::EcdSignal:
        r = Row(308, 62, 1);
        break;
    case T::EcdOffset:
        r = Row(308, 62, 2);
        break;
    case T::EcdTemp:
        r = Row(308, 62, 3);
        break;
    // An unknown index leaves the rectangle empty, and scaling keeps it empty.
    default:
        break;
    }
    return Scaled(r, large);
}

// The point must be in the pixels of the size named by large. Without an ECD its area answers
// NoRegion, matching the erased part of the picture.
InstrumentPicture::Region InstrumentPicture::RegionAt(const QPoint& p, bool large, bool ecdPresent)
{
    if (Scaled(kPidPicture, large).contains(p))
        return PidRegion;
    if (ecdPresent && Scaled(kEcdPicture, large).contains(p))
        return EcdRegion;
    if (Scaled(kColumnPicture, large).contains(p))
        return ColumnRegion;
    return NoRegion;
}

QImage InstrumentPicture::Draw(Kind kind, bool large, bool ecdPresent)
{
    // Painting is done at the large size even when the small one is wanted. Antialiasing stays
    // off, so no edge pixel is a blend with the green key.
    QImage image(LargeSize(), QImage::Format_RGB32);
    image.fill(kGreen);
    QPainter p(&image);

    // The case.
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 4, 372, 292), 14, 14);
    p.fillPath(body, QColor(0xC8, 0xCC, 0xC4));
    p.setPen(QPen(QColor(0x50, 0x55, 0x50), 2));
    p.drawPath(body);

    // The oven with its column, coiled as on the instrument's lid.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    p.setBrush(QColor(0xE8, 0xE4, 0xD8));
    p.drawRoundedRect(kColumnPicture, 8, 8);
    const QColor coil = kind == ColumnA ? QColor(0x1F, 0x5F, 0xB0)
        : kind == ColumnB               ? QColor(0xB0, 0x4A, 0x1F)
                                        : QColor(0x5A, 0x5A, 0x5A);
    p.setPen(QPen(coil, 4));
    p.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 3; ++ring)
        p.drawEllipse(QPoint(52, 70), 32 - ring * 9, 32 - ring * 9);
    QFont letter(QStringLiteral("DejaVu Sans"));
    letter.setPixelSize(40);
    letter.setBold(true);
    p.setFont(letter);
    p.setPen(coil);
    const QString name = kind == ColumnA ? QStringLiteral("A")
        : kind == ColumnB                ? QStringLiteral("B")
                                         : QStringLiteral("C/V");
    p.drawText(QRect(88, 30, 50, 80), Qt::AlignCenter, name);

    // The read-out window under the oven and the battery.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0xF4, 0xF6, 0xF0));
    p.drawRect(12, 136, 126, 70);
    p.drawRect(12, 242, 126, 26);
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRect(138, 250, 5, 10);

    // The table of detector values.
    p.setBrush(QColor(0xF4, 0xF6, 0xF0));
    p.drawRect(142, 40, 90, 7 * kRow);
    auto detector = [&](const QRect& r, const QColor& colour, const char* label) {
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        p.setBrush(colour);
        p.drawRoundedRect(QRect(r.x(), r.y(), r.width(), 28), 5, 5);
        p.setBrush(QColor(0xF4, 0xF6, 0xF0));
        // The value box starts at y 40 like the label table, not relative to r, so that values and
        // labels share the same rows.
        p.drawRect(QRect(r.x() + 2, 40, r.width() - 4, 7 * kRow));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(r.x(), r.y(), r.width(), 28), Qt::AlignCenter, QString::fromLatin1(label));
    };
    detector(kPidPicture, QColor(0x2E, 0x7D, 0x32), "PID");
    detector(kEcdPicture, QColor(0x6A, 0x1B, 0x9A), "ECD");
    if (!ecdPresent) {
        // The ECD parts go green first, so that they disappear.
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // One pixel more on each side also covers the outline, whose pen reaches beyond the
        // rectangle.
        p.drawRect(kEcdPicture.adjusted(-1, -1, 1, 1));
    }
    p.end();
    if (large)
        return image;
    // Fast scaling picks existing pixels; smooth scaling would mix green into its neighbours, and
    // those would escape the exact colour match and stay as a fringe.
    return image.scaled(SmallSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage InstrumentPicture::DrawTransparent(Kind kind, bool large, bool ecdPresent)
{
    // The 32-bit format with alpha lets each pixel be read as one QRgb. The alpha byte is left out
    // of the comparison, and writing 0 clears colour and alpha together.
    QImage picture = Draw(kind, large, ecdPresent).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x0000FF00)
                line[x] = 0;
    }
    return picture;
}
