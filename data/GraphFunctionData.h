#pragma once
// CGraphFunctionData: draws y = a + b x + c x^2 between a start and a stop.

#include "data/GraphData.h"

class CGraphFunctionData : public CGraphData
{
public:
    void SetData(float start, float stop, float a, float b, float c);

    // The polynomial for start <= x <= stop, else 0.0.
    float GetData(float x) override;
    float GetData(int i) override { return GetData(static_cast<float>(i)); }
    int GetStart() override { return static_cast<int>(m_start); }
    int GetStop() override { return static_cast<int>(m_stop); }
    float GetStartTime() override { return m_start; }
    float GetStopTime() override { return m_stop; }

private:
    float m_start = 0;
    float m_stop = 0;
    float m_a = 0;
    float m_b = 0;
    float m_c = 0;
};
