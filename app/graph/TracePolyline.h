#pragma once
// TracePolyline: the points of a trace as a polyline for a 1-pixel cosmetic
// pen, with as few points as draw the same pixels. Points come in with
// columns that never decrease. A repeated point adds nothing; a point that
// carries on a run straight down or straight to the right moves the run's
// end instead of adding a segment. (Runs upward are kept point by point: a
// long upward segment does not end on the same pixels as its short pieces.)

#include <QPoint>
#include <QPolygon>

inline void AppendTracePoint(QPolygon& trace, const QPoint& point)
{
    const qsizetype n = trace.size();
    if (n == 0) {
        trace << point;
        return;
    }
    const QPoint last = trace.at(n - 1);
    if (point == last)
        return;
    if (n >= 2) {
        const QPoint& before = trace.at(n - 2);
        const bool down
            = before.x() == last.x() && last.x() == point.x() && last.y() > before.y() && point.y() > last.y();
        const bool right
            = before.y() == last.y() && last.y() == point.y() && last.x() > before.x() && point.x() > last.x();
        if (down || right) {
            trace.last() = point;
            return;
        }
    }
    trace << point;
}
