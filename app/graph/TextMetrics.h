#pragma once
// TextMetrics: how wide a text is and how tall a line is in one font, in
// pixels. Lets the label placement be worked out without a paint device.

#include "quelio/CString.h"

#include <functional>

struct TextMetrics
{
    std::function<int(const CString&)> width;
    int height = 0;

    int Width(const CString& text) const { return width ? width(text) : 0; }
};
