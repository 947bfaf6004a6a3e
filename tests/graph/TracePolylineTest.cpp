#include "graph/TracePolyline.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

QImage Drawn(const QPolygon& line)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPolyline(line);
    return image;
}

QPolygon Shortened(const QPolygon& points)
{
    QPolygon trace;
    for (const QPoint& point : points)
        AppendTracePoint(trace, point);
    return trace;
}

TEST(TracePolyline, RunsDownAndRightBecomeOneSegmentUpwardRunsStay)
{
    struct Case
    {
        QPolygon in;
        QPolygon out;
    };
    const Case cases[] = {
        { QPolygon({ { 5, 7 }, { 5, 8 }, { 5, 9 }, { 5, 12 } }), QPolygon({ { 5, 7 }, { 5, 12 } }) },
        { QPolygon({ { 1, 4 }, { 2, 4 }, { 3, 4 }, { 3, 4 }, { 7, 4 } }), QPolygon({ { 1, 4 }, { 7, 4 } }) },
        { QPolygon({ { 5, 9 }, { 5, 8 }, { 5, 7 } }), QPolygon({ { 5, 9 }, { 5, 8 }, { 5, 7 } }) },
        { QPolygon({ { 5, 7 }, { 5, 9 }, { 5, 8 } }), QPolygon({ { 5, 7 }, { 5, 9 }, { 5, 8 } }) },
        { QPolygon({ { 1, 1 }, { 2, 2 }, { 3, 3 } }), QPolygon({ { 1, 1 }, { 2, 2 }, { 3, 3 } }) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shortened(c.in), c.out) << c.in.size();
}

// Traces of random steps up, down and to the right (columns never decrease,
// as along a time axis): the shortened polyline draws exactly the pixels of
// every point joined in turn, repeats left out.
TEST(TracePolyline, ShortenedTraceDrawsTheSamePixels)
{
    std::mt19937 random(7);
    int shortened = 0;
    for (int round = 0; round < 4000; ++round) {
        QPolygon points; // no point twice in a row
        int x = 2 + static_cast<int>(random() % 5);
        int y = 5 + static_cast<int>(random() % 35);
        const int count = 2 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) {
            if (points.isEmpty() || points.last() != QPoint(x, y))
                points << QPoint(x, y);
            switch (random() % 3) {
            case 0: // within the column
                y = std::clamp(y + static_cast<int>(random() % 11) - 5, 0, 47);
                break;
            case 1: // along the row, or staying put
                x = std::min(47, x + static_cast<int>(random() % 3));
                break;
            default: // to the next column
                x = std::min(47, x + 1);
                y = std::clamp(y + static_cast<int>(random() % 5) - 2, 0, 47);
            }
        }
        const QPolygon trace = Shortened(points);
        shortened += trace.size() < points.size();
        ASSERT_EQ(Drawn(trace), Drawn(points)) << "round " << round;
    }
    EXPECT_GT(shortened, 1000);
}

} // namespace
