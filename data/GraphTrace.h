#pragma once
// CGraphTrace: one more trace drawn over a graph's own data source: its
// source, its colour, a vertical offset and its legend text.

#include "quelio/CString.h"

class CGraphData;

struct CGraphTrace
{
    CGraphData* source = nullptr; // not owned
    unsigned int colour = 0; // 0xRRGGBB
    float offset = 0.0f; // added to every signal value, in the source's signal unit (mV)
    CString legend;
};
