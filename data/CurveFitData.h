#pragma once
// CCurveFitData: a calibration curve through the origin. It holds the
// calibration points (ascending x), a fit type and the coefficients of the
// fit, and evaluates the curve forward (x to y) and in reverse (y to x). As a
// graph data source it shows the points joined by lines.
//
// Library compounds use x = peak area (mV.s) and y = concentration (ppm), so
// the forward evaluation turns an area into a concentration.

#include "data/GraphData.h"

#include <cstdint>
#include <vector>

// 0 joins the points ("Linear"); any other value is evaluated as the quadratic.
enum FITTYPE : std::int32_t { FitLinear = 0, FitQuadratic = 1 };

class CCurveFitData : public CGraphData
{
public:
    // A new curve holds the origin only and fit type 0.
    CCurveFitData();
    // Also sets the coefficients of y = constant + linear x + quadratic x^2.
    CCurveFitData(float constant, float linear, float quadratic);
    // Copies the graph data part, the coefficients, the points and the fit type.
    CCurveFitData(const CCurveFitData& other);
    CCurveFitData& operator=(const CCurveFitData& other);
    ~CCurveFitData() override = default;

    // Coefficients, fit type, point counts and every point equal.
    bool operator==(const CCurveFitData& other) const;
    bool operator!=(const CCurveFitData& other) const { return !(*this == other); }

    // Inserts the point before the first point whose x is not less than x.
    // Refused (0) when that is not the first position and y is not greater
    // than the y of the point before it. Does not recalculate the fit.
    int AddFitPoint(float x, float y);
    // Removes point i (the origin included); 0 when there is no point i.
    int RemoveFitPoint(int i);
    // Leaves only the origin; also empties the lines and rectangles.
    void RemoveAll();
    int GetFitCount() const { return static_cast<int>(m_x.size()); }
    // Leaves x and y unchanged when there is no point i.
    void GetFitPoint(int i, float* x, float* y) const;

    // Stores the type and recalculates (quadratic for 1, linear otherwise).
    void SetFitType(FITTYPE type);
    FITTYPE GetFitType() const { return m_fitType; }
    void CalcFit();
    void CalcFitLinear();
    void CalcFitQuadratic();
    void SetData(float constant, float linear, float quadratic);
    float GetConstant() const { return m_constant; }
    float GetLinear() const { return m_linear; }
    float GetQuadratic() const { return m_quadratic; }

    // Forward evaluation by the fit type: quadratic for a type other than 0,
    // point-to-point for 0.
    float GetData(float x) override;
    float GetData(int x) override { return GetData(static_cast<float>(x)); }
    float GetReverseData(float y) const;
    float GetReverseData(int y) const { return GetReverseData(static_cast<float>(y)); }
    float GetDataLinear(float x) const;
    float GetDataLinear(int x) const { return GetDataLinear(static_cast<float>(x)); }
    float GetDataQuadratic(float x) const;
    float GetDataQuadratic(int x) const { return GetDataQuadratic(static_cast<float>(x)); }
    float GetReverseDataLinear(float y) const;
    float GetReverseDataLinear(int y) const { return GetReverseDataLinear(static_cast<float>(y)); }
    float GetReverseDataQuadratic(float y) const;
    float GetReverseDataQuadratic(int y) const { return GetReverseDataQuadratic(static_cast<float>(y)); }

    // Makes the formula text of the fit, keeps it and returns it.
    CString& GetFormulaString();

    // Graph range: the first x to 1.5 times the last x.
    int GetStart() override;
    int GetStop() override;
    float GetStartTime() override;
    float GetStopTime() override;

protected:
    // Empties both point arrays and the lines without putting the origin back,
    // for readers that rebuild the points from a record with AddFitPoint.
    void EmptyFitPoints();
    // One fixed line from each point to the next.
    void RebuildLines();
    // Value of the quadratic at x.
    double Quadratic(double x) const;

    float m_constant = 0; // a of y = a + b x + c x^2
    float m_linear = 0; // b
    float m_quadratic = 0; // c
    std::vector<float> m_x; // calibration points, ascending
    std::vector<float> m_y; // same length as m_x
    FITTYPE m_fitType = FitLinear;
    CString m_formula; // last text made by GetFormulaString
};
