#pragma once
// CLine: a line overlay from (x1, y1) to (x2, y2) in graph coordinates. A
// moveable line can be dragged by the user within its limits.

class CLine
{
public:
    CLine() = default;
    CLine(float ax1, float ay1, float ax2, float ay2, int moveable) { Set(ax1, ay1, ax2, ay2, moveable); }
    // A moveable vertical line at x, limited to positions between left and right.
    CLine(float x, float left, float right)
    {
        Set(x, 1e11f, x, -1e11f, 1);
        m_left = left;
        m_right = right;
    }

    void Set(float ax1, float ay1, float ax2, float ay2, int moveable)
    {
        x1 = ax1;
        y1 = ay1;
        x2 = ax2;
        y2 = ay2;
        m_moveable = moveable;
    }
    // Sets the bounds for moving the line and makes it moveable.
    void SetLimits(float left, float top, float right, float bottom)
    {
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
        m_moveable = 1;
    }
    void SetMoveable(int moveable) { m_moveable = moveable; }
    int IsMoveable() const { return m_moveable; }
    float Width() const { return x2 - x1; }
    float Height() const { return y2 - y1; }
    float GetLeftLimit() const { return m_left; }
    float GetRightLimit() const { return m_right; }
    float GetTopLimit() const { return m_top; }
    float GetBottomLimit() const { return m_bottom; }

    // Compares the end points exactly, not the limits or the moveable flag.
    bool operator==(const CLine& o) const { return x1 == o.x1 && x2 == o.x2 && y1 == o.y1 && y2 == o.y2; }
    bool operator!=(const CLine& o) const { return !(*this == o); }

    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;

private:
    float m_left = 0;
    float m_right = 0;
    float m_top = 0;
    float m_bottom = 0;
    int m_moveable = 0;
};
