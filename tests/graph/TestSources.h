#pragma once
// Small graph data sources for the graph tests.

#include "data/GraphData.h"

#include <functional>

// A source whose signal is a function of time, with settable start, stop and
// maximum times.
class FunctionSource : public CGraphData
{
public:
    FunctionSource(std::function<float(float)> f, float start, float stop, float max)
        : m_f(std::move(f))
        , m_start(start)
        , m_stop(stop)
        , m_max(max)
    { }
    float GetData(float x) override { return m_f(x); }
    float GetData(int i) override { return m_f(static_cast<float>(i)); }
    float GetStartTime() override { return m_start; }
    float GetStopTime() override { return m_stop; }
    float GetMaxTime() override { return m_max; }

private:
    std::function<float(float)> m_f;
    float m_start;
    float m_stop;
    float m_max;
};
