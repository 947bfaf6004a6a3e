/*
 * Evaluates a quadratic within inclusive limits; a=1, b=2, c=3 give 17 at x=2, or 0.0 outside
 * them.
 */
#include "data/GraphFunctionData.h"

void CGraphFunctionData::SetData(float start, float stop, float a, float b, float c)
{
    m_start = start;
    m_stop = stop;
    m_a = a;
    m_b = b;
    m_c = c;
    m_modified = 1;
}

float CGraphFunctionData::GetData(float x)
{
    if (x < m_start || x > m_stop)
        return 0.0f;
    return m_a + m_b * x + m_c * x * x;
}
