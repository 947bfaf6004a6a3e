/*
 * Draws the instrument picture and its texts into an image, and finds which part of the picture
 * lies under the pointer. Drawing and hit testing both pick the picture size with UseLarge and its
 * place with PictureOrigin, so the two must change together. All content is read from the
 * controller at the moment of drawing; the panel keeps no copy.
 */
#include "link/instrument/StatusPanel.h"

#include "link/instrument/RealTimeController.h"
#include "link/instrument/StatusPanelTexts.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

StatusPanel::StatusPanel(CRealTimeController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("InstrumentStatus"));
    // Without tracking, move events come only while a button is held and the hand pointer would
    // not appear on hovering.
    setMouseTracking(true);
    setMinimumSize(InstrumentPicture::SmallSize());
}

QFont StatusPanel::PanelFont()
{
    QFont font(QStringLiteral("MS Sans Sariff"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(false);
    return font;
}

QPoint StatusPanel::PictureOrigin(const QSize& size, bool large) const
{
    const QSize picture = large ? InstrumentPicture::LargeSize() : InstrumentPicture::SmallSize();
    // Centres the picture across and leaves at most 4 pixels above it. A 300 pixel wide panel with
    // a 200 pixel picture gives x = 50; a spare height of 10 gives y = 4, of 2 gives 2. A panel
    // smaller than the picture gives 0, so the right or bottom is cut, not the top left.
    return QPoint(
        std::max(0, (size.width() - picture.width()) / 2), std::min(4, std::max(0, size.height() - picture.height())));
}

QImage StatusPanel::Render(const QSize& size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().window().color());
    QPainter p(&image);
    const bool large = InstrumentPicture::UseLarge(size);
    const bool ecd = m_controller.IsEcdPresent();
    const QPoint origin = PictureOrigin(size, large);
    p.drawImage(origin,
        InstrumentPicture::DrawTransparent(InstrumentPicture::KindOf(m_controller.GetPicturedColumn()), large, ecd));
    QFont font = PanelFont();
    // Takes the 8 point font to 6.8 points for the small picture.
    if (!large)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    p.setFont(font);
    p.setPen(Qt::black);
    const CStatusPanelTexts& texts = m_controller.GetTexts();
    for (int i = 0; i < CStatusPanelTexts::kCount; ++i) {
        if (CStatusPanelTexts::IsEcdText(i) && !ecd)
            continue;
        const CString& text = texts.Get(i);
        int flags = Qt::AlignVCenter;
        // Aligned by the raw text, because DrawnText below removes the leading "^" that marks
        // centring.
        switch (CStatusPanelTexts::AlignmentOf(text)) {
        case CStatusPanelTexts::AlignRight:
            flags |= Qt::AlignRight;
            break;
        case CStatusPanelTexts::AlignCentre:
            flags |= Qt::AlignHCenter;
            break;
        default:
            flags |= Qt::AlignLeft;
            break;
        }
        // The place is relative to the picture, so it is moved by the origin, then narrowed by 3
        // pixels on each side.
        const QRect place = InstrumentPicture::TextPlace(i, large).translated(origin).adjusted(3, 0, -3, 0);
        const QString drawn = QString::fromStdString(CStatusPanelTexts::DrawnText(text));
        // A value wider than its box (a signal such as "25.6480" in the small
        // picture) is drawn smaller rather than cut at the box's edge.
        const qreal advance = QFontMetricsF(font).horizontalAdvance(drawn);
        if (advance > place.width() && advance > 0) {
            QFont fitted = font;
            // Scales by the width ratio with 2% to spare: 50 pixels of text in a 40 pixel place
            // takes 8 points to about 6.27. The floor of 1 keeps the size valid for very narrow
            // places.
            fitted.setPointSizeF(std::max(1.0, font.pointSizeF() * place.width() / advance * 0.98));
            p.setFont(fitted);
            p.drawText(place, flags, drawn);
            // Restores the common font, so one shrunk text does not affect the next.
            p.setFont(font);
        } else {
            p.drawText(place, flags, drawn);
        }
    }
    return image;
}

InstrumentPicture::Region StatusPanel::RegionAt(const QPoint& point) const
{
    const bool large = InstrumentPicture::UseLarge(size());
    // Undoes the shift used in Render, since the regions are measured from the picture's corner.
    return InstrumentPicture::RegionAt(point - PictureOrigin(size(), large), large, m_controller.IsEcdPresent());
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image has the widget's exact size and an opaque palette background where that colour is
    // opaque, so one copy covers the panel.
    p.drawImage(0, 0, Render(size()));
}

void StatusPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    if (const int region = RegionAt(event->position().toPoint()); region != InstrumentPicture::NoRegion)
        emit PictureMenuRequested(region, event->globalPosition().toPoint());
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const int region = RegionAt(event->position().toPoint()); region != InstrumentPicture::NoRegion)
        emit PictureMenuRequested(region, event->globalPosition().toPoint());
}

void StatusPanel::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(RegionAt(event->position().toPoint()) != InstrumentPicture::NoRegion ? Qt::PointingHandCursor
                                                                                   : Qt::ArrowCursor);
}
