/*
 * Cuts a client rectangle into plot and label areas, with margins taken from the reference text's
 * size.
 */
#include "graph/GraphLayout.h"

GraphLayout GraphLayout::Compute(const PixelRect& client, int w, int h)
{
    GraphLayout l;
    l.client = client;
    l.refWidth = w;
    l.refHeight = h;
    l.plot.left = client.left + w + 2;
    l.plot.top = client.top + h / 2 + 1;
    l.plot.right = client.right - 10;
    // One and a half text heights stay free below: 18 pixels for a height of 12.
    l.plot.bottom = client.bottom - (15 * h) / 10;
    l.yLabel = { client.left, client.top, l.plot.left - 2, l.plot.bottom };
    l.xLabel = { client.left, l.plot.bottom + 1, client.right - 1, l.plot.bottom + h + 2 };
    return l;
}
