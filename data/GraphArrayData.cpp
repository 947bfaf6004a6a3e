/*
 * Reads a borrowed float array as a curve, averaging neighbours over the smoothing width.
 */
#include "data/GraphArrayData.h"

void CGraphArrayData::SetData(int count, float* values)
{
    m_count = values ? count : 0;
    m_values = values;
    m_modified = 1;
}

float CGraphArrayData::GetData(float x)
{
    return GetData(static_cast<int>(x * 10.0f));
}

float CGraphArrayData::GetData(int i)
{
    if (i <= 0 || i >= m_count || !m_values)
        return 0.0f;
    int h = m_smoothWidth / 2;
    if (h < 0)
        h = 0;
    // With 5 values and width 3, position 4 averages only positions 3 and 4, so the sum is divided
    // by 2.
    int first = i - h < 0 ? 0 : i - h;
    int last = i + h >= m_count ? m_count - 1 : i + h;
    float sum = 0.0f;
    for (int k = first; k <= last; ++k)
        sum += m_values[k];
    return sum / static_cast<float>(last - first + 1);
}
