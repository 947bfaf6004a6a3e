#pragma once
// GraphFonts: the fonts of a graph on the screen and on a printer, and the
// readout font of the status block.

#include "data/FRect.h"

#include <QFont>

struct GraphFonts
{
    QFont axis; // axis labels and units
    QFont label; // text overlays (peak labels); drawn rotated to run upward
    QFont bold; // title box

    // Screen fonts. factor: label size factor (0 Automatic); clientHeight in
    // pixels; view: the view window (its signal span sizes the label font).
    static GraphFonts Screen(int factor, int clientHeight, const CFRect& view);
    // Printer fonts for a rectangle rectHeight device pixels high.
    static GraphFonts Printer(int factor, int rectHeight, const CFRect& view);
    static QFont Readout();

    // Label font height in pixels for a factor other than 0:
    // (height x factor) / (top - bottom), truncated, at least 1. Held at most at
    // height so that a tiny signal span cannot ask for a huge font.
    static int LabelPixelHeight(int factor, int height, const CFRect& view);
};
