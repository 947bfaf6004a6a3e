#pragma once
// The pictures of the instrument status panel, drawn by the program: one for
// column A, one for column B and one for any other column, each in a large and
// a small size. Pure green (0, 255, 0) is transparent; without an ECD the ECD
// parts are painted green first and so disappear. Also where each panel text
// goes and where the three clickable pictures (PID, ECD, column) lie, in the
// picture's own pixels.

#include <QImage>
#include <QRect>

class InstrumentPicture
{
public:
    enum Kind : int { ColumnA, ColumnB, OtherColumn };
    enum Region : int { NoRegion, PidRegion, EcdRegion, ColumnRegion };

    static QSize LargeSize() { return { 380, 300 }; }
    static QSize SmallSize() { return { 253, 200 }; }
    // The large picture is used when 0.96 times the panel is at least its size.
    static bool UseLarge(const QSize& panel);
    static Kind KindOf(int column) { return column == 0 ? ColumnA : column == 1 ? ColumnB : OtherColumn; }

    // The picture with green where it is transparent (not yet masked).
    static QImage Draw(Kind kind, bool large, bool ecdPresent);
    // The same with the green made transparent.
    static QImage DrawTransparent(Kind kind, bool large, bool ecdPresent);

    // The place of panel text index (CStatusPanelTexts) in a picture of that size.
    static QRect TextPlace(int index, bool large);
    // The clickable picture at point (picture pixels).
    static Region RegionAt(const QPoint& point, bool large, bool ecdPresent);

private:
    static QRect Scaled(const QRect& rect, bool large);
};
