#pragma once
// PixelRect: a rectangle of device pixels with an exclusive right and bottom
// edge (right - left is the width). The graph layout is stated in these terms.

#include <QRect>

struct PixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // True when (x, y) lies inside: left <= x < right and top <= y < bottom.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static PixelRect FromQRect(const QRect& r)
    {
        return { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    }
    bool operator==(const PixelRect& o) const = default;
};
