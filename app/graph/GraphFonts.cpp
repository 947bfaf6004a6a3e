/*
 * Builds matching sets of fonts for screen and printer. In each set the label and bold fonts start
 * as copies of the finished axis font and then change only size or weight, so the axis font has to
 * be set up first. Label factor 0 picks a size independent of the view; other factors tie it to
 * the signal span.
 */
#include "graph/GraphFonts.h"

#include <QFontDatabase>

#include <algorithm>

#include <cmath>

namespace {
QFont AxisFace(const char* face)
{
    QFont f(QString::fromLatin1(face));
    f.setStyleHint(QFont::SansSerif);
    f.setFixedPitch(false);
    return f;
}
} // namespace

int GraphFonts::LabelPixelHeight(int factor, int height, const CFRect& view)
{
    double span = static_cast<double>(view.top) - view.bottom;
    // At height 400 and factor 5, a span of 100 gives 20 pixels, while a span of 2 would give 1000
    // and is held to 400.
    double pixels = static_cast<double>(height) * factor / span;
    // Written as a negation so that NaN also ends here, along with the negative result of an
    // inverted view.
    if (!(pixels >= 1))
        return 1;
    if (pixels > height)
        return height < 1 ? 1 : height;
    return static_cast<int>(pixels);
}

GraphFonts GraphFonts::Screen(int factor, int clientHeight, const CFRect& view)
{
    GraphFonts fonts;
    // The face name is the one this graph has always asked for; the platform
    // substitutes its default sans-serif face.
    fonts.axis = AxisFace("MS Sans Sariff");
    fonts.axis.setPointSize(10);
    fonts.axis.setWeight(QFont::Normal);
    fonts.label = fonts.axis;
    if (factor == 0)
        fonts.label.setPointSize(8);
    else
        fonts.label.setPixelSize(LabelPixelHeight(factor, clientHeight, view));
    fonts.bold = fonts.axis;
    fonts.bold.setWeight(QFont::Bold);
    return fonts;
}

GraphFonts GraphFonts::Printer(int factor, int rectHeight, const CFRect& view)
{
    GraphFonts fonts;
    fonts.axis = AxisFace("MS Sans Serif");
    // Sizes follow the rectangle instead of points: 3000 device pixels give 60 for the axis and 50
    // for automatic labels. Qt needs a pixel size above 0.
    fonts.axis.setPixelSize(std::max(rectHeight / 50, 1));
    fonts.axis.setWeight(QFont::Thin);
    fonts.label = fonts.axis;
    if (factor == 0)
        fonts.label.setPixelSize(std::max(rectHeight / 60, 1));
    else
        fonts.label.setPixelSize(LabelPixelHeight(factor, rectHeight, view));
    fonts.bold = fonts.axis;
    fonts.bold.setWeight(QFont::Bold);
    return fonts;
}

QFont GraphFonts::Readout()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(14);
    f.setWeight(QFont::Normal);
    return f;
}
