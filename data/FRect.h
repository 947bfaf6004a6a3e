#pragma once
// CFRect: a rectangle of floats (graph coordinates) and a flag byte.

class CFRect
{
public:
    CFRect() = default;
    CFRect(float l, float t, float r, float b, unsigned char f = 0) { Set(l, t, r, b, f); }

    void Set(float l, float t, float r, float b, unsigned char f = 0)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        flag = f;
    }

    // Compares the four coordinates exactly; the flag is not compared.
    bool operator==(const CFRect& o) const
    {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
    bool operator!=(const CFRect& o) const { return !(*this == o); }

    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    unsigned char flag = 0;
};
