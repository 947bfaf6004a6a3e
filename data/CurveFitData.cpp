#include "data/CurveFitData.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Truncates toward zero; values outside the int range (and NaN) are clamped
// rather than converted, since the conversion is undefined for them.
int TruncateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

// Step used to take the slope at the ends of the quadratic.
constexpr double kSlopeStep = 0.1;
} // namespace

CCurveFitData::CCurveFitData()
    : m_x { 0.0f }
    , m_y { 0.0f }
{ }

CCurveFitData::CCurveFitData(float constant, float linear, float quadratic)
    : m_constant(constant)
    , m_linear(linear)
    , m_quadratic(quadratic)
    , m_x { 0.0f }
    , m_y { 0.0f }
{ }

CCurveFitData::CCurveFitData(const CCurveFitData& other)
    : CGraphData(other)
    , m_constant(other.m_constant)
    , m_linear(other.m_linear)
    , m_quadratic(other.m_quadratic)
    , m_x(other.m_x)
    , m_y(other.m_y)
    , m_fitType(other.m_fitType)
{ }

CCurveFitData& CCurveFitData::operator=(const CCurveFitData& other)
{
    CGraphData::operator=(other);
    m_constant = other.m_constant;
    m_linear = other.m_linear;
    m_quadratic = other.m_quadratic;
    m_x = other.m_x;
    m_y = other.m_y;
    m_fitType = other.m_fitType;
    return *this;
}

bool CCurveFitData::operator==(const CCurveFitData& other) const
{
    return m_constant == other.m_constant && m_linear == other.m_linear && m_quadratic == other.m_quadratic
        && m_fitType == other.m_fitType && m_x == other.m_x && m_y == other.m_y;
}

int CCurveFitData::AddFitPoint(float x, float y)
{
    size_t i = 0;
    while (i < m_x.size() && m_x[i] < x)
        ++i;
    if (i != 0 && !(y > m_y[i - 1]))
        return 0;
    m_x.insert(m_x.begin() + static_cast<std::ptrdiff_t>(i), x);
    m_y.insert(m_y.begin() + static_cast<std::ptrdiff_t>(i), y);
    RebuildLines();
    m_modified = 1;
    return 1;
}

int CCurveFitData::RemoveFitPoint(int i)
{
    m_modified = 1;
    if (i < 0 || i >= GetFitCount())
        return 0;
    m_x.erase(m_x.begin() + i);
    m_y.erase(m_y.begin() + i);
    RebuildLines();
    return 1;
}

void CCurveFitData::RemoveAll()
{
    m_x.assign(1, 0.0f);
    m_y.assign(1, 0.0f);
    RemoveAllLines();
    RemoveAllRects();
    m_modified = 1;
}

void CCurveFitData::EmptyFitPoints()
{
    m_x.clear();
    m_y.clear();
    RemoveAllLines();
    m_modified = 1;
}

void CCurveFitData::GetFitPoint(int i, float* x, float* y) const
{
    if (i < 0 || i >= GetFitCount())
        return;
    if (x)
        *x = m_x[static_cast<size_t>(i)];
    if (y)
        *y = m_y[static_cast<size_t>(i)];
}

void CCurveFitData::RebuildLines()
{
    RemoveAllLines();
    for (size_t i = 1; i < m_x.size(); ++i)
        AddLine(CLine(m_x[i - 1], m_y[i - 1], m_x[i], m_y[i], 0));
}

void CCurveFitData::SetFitType(FITTYPE type)
{
    m_fitType = type;
    CalcFit();
}

void CCurveFitData::CalcFit()
{
    if (m_fitType == FitQuadratic)
        CalcFitQuadratic();
    else
        CalcFitLinear();
}

void CCurveFitData::CalcFitLinear()
{
    m_constant = 0.0f;
    m_quadratic = 0.0f;
    // Only the formula text uses this; fit type 0 evaluates point to point.
    m_linear = m_x.size() >= 2 ? m_y[1] / m_x[1] : 1.0f;
}

void CCurveFitData::CalcFitQuadratic()
{
    // y = b x + c x^2 through the origin (point 0). With r(k) = y(k) / x(k),
    // c is the mean slope of r between neighbouring points and b the mean of
    // r(k) - c x(k).
    m_constant = 0.0f;
    size_t m = m_x.size();
    if (m < 2) {
        m_linear = 1.0f;
        m_quadratic = 0.0f;
        return;
    }
    if (m == 2) {
        m_linear = m_y[1] / m_x[1];
        m_quadratic = 0.0f;
        return;
    }
    auto ratio = [this](size_t k) { return static_cast<double>(m_y[k]) / m_x[k]; };
    double sumC = 0;
    for (size_t k = 2; k < m; ++k)
        sumC += (ratio(k) - ratio(k - 1)) / (static_cast<double>(m_x[k]) - m_x[k - 1]);
    double c = sumC / static_cast<double>(m - 2);
    double sumB = 0;
    for (size_t k = 1; k < m; ++k)
        sumB += ratio(k) - c * m_x[k];
    m_linear = static_cast<float>(sumB / static_cast<double>(m - 1));
    m_quadratic = static_cast<float>(c);
}

void CCurveFitData::SetData(float constant, float linear, float quadratic)
{
    m_constant = constant;
    m_linear = linear;
    m_quadratic = quadratic;
}

float CCurveFitData::GetData(float x)
{
    return m_fitType != FitLinear ? GetDataQuadratic(x) : GetDataLinear(x);
}

float CCurveFitData::GetReverseData(float y) const
{
    return m_fitType != FitLinear ? GetReverseDataQuadratic(y) : GetReverseDataLinear(y);
}

float CCurveFitData::GetDataLinear(float x) const
{
    // Without a segment (the origin alone, or no point at all) the curve is
    // y = x. Below the first and above the last point the end segments go on.
    size_t m = m_x.size();
    if (m < 2)
        return x;
    size_t i = 1;
    while (i < m - 1 && x > m_x[i])
        ++i;
    double x0 = m_x[i - 1], y0 = m_y[i - 1];
    double slope = (static_cast<double>(m_y[i]) - y0) / (static_cast<double>(m_x[i]) - x0);
    return static_cast<float>(y0 + slope * (x - x0));
}

float CCurveFitData::GetReverseDataLinear(float y) const
{
    size_t m = m_x.size();
    if (m < 2)
        return y;
    size_t i = 1;
    while (i < m - 1 && y > m_y[i])
        ++i;
    double x0 = m_x[i - 1], y0 = m_y[i - 1];
    double slope = (static_cast<double>(m_y[i]) - y0) / (static_cast<double>(m_x[i]) - x0);
    return static_cast<float>(x0 + (y - y0) / slope);
}

double CCurveFitData::Quadratic(double x) const
{
    return (m_quadratic * x + m_linear) * x + m_constant;
}

float CCurveFitData::GetDataQuadratic(float x) const
{
    // A downward parabola would turn back beyond its vertex; there the curve
    // goes on from the last point with the slope at the vertex.
    size_t m = m_x.size();
    double c = m_quadratic;
    if (m >= 2 && c < 0) {
        double vertex = -m_linear / (2 * c);
        if (x > vertex) {
            double slope = (Quadratic(vertex) - Quadratic(vertex - kSlopeStep)) / kSlopeStep;
            return static_cast<float>(slope * (x - m_x[m - 1]) + m_y[m - 1]);
        }
    }
    return static_cast<float>(Quadratic(x));
}

float CCurveFitData::GetReverseDataQuadratic(float y) const
{
    double c = m_quadratic, b = m_linear;
    size_t m = m_x.size();
    // Beyond the last calibration point the curve goes on straight with the
    // slope it has at that point.
    if (m >= 2 && y > m_y[m - 1]) {
        double u = m_x[m - 1];
        double slope = (Quadratic(u) - Quadratic(u - kSlopeStep)) / kSlopeStep;
        return static_cast<float>((y - m_y[m - 1]) / slope + u);
    }
    if (c <= 0)
        return static_cast<float>(y / b);
    return static_cast<float>((std::sqrt(4 * c * (y - m_constant) + b * b) - b) / (2 * c));
}

CString& CCurveFitData::GetFormulaString()
{
    if (m_fitType != FitLinear)
        m_formula.Format("Y= %1.0f+%.3f*X+%.4f*X^2", m_constant, m_linear, m_quadratic);
    else if (m_x.size() > 1)
        m_formula.Format("Y = %6.4f*X", m_y[1] / m_x[1]);
    else
        m_formula = "Y = X";
    return m_formula;
}

float CCurveFitData::GetStartTime()
{
    return m_x.empty() ? 0.0f : m_x.front();
}

float CCurveFitData::GetStopTime()
{
    return m_x.empty() ? 0.0f : m_x.back() * 1.5f;
}

int CCurveFitData::GetStart()
{
    return TruncateToInt(CCurveFitData::GetStartTime());
}

int CCurveFitData::GetStop()
{
    return TruncateToInt(CCurveFitData::GetStopTime());
}
