#pragma once
// CGraphArrayData: draws an array of floats that its owner keeps alive (the
// pointer is stored, not the values). Ten array positions make one x unit.

#include "data/GraphData.h"

class CGraphArrayData : public CGraphData
{
public:
    void SetData(int count, float* values);

    float GetData(float x) override;
    // 0.0 outside 1..count-1; else the mean over i - h .. i + h clipped to the
    // array (h = smoothing width / 2).
    float GetData(int i) override;
    int GetStart() override { return 0; }
    int GetStop() override { return m_count; }

private:
    int m_count = 0;
    float* m_values = nullptr; // not owned
};
