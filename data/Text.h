/*
 * Holds a text and its position as plain values and does no drawing itself. Text and position can
 * be replaced separately, each leaving the other as it was.
 */
#pragma once
// CText: a text label drawn at (time, signal) in graph coordinates.

#include "quelio/CString.h"

class CText
{
public:
    CText() = default;
    CText(float time, float signal, const CString& text) { Set(time, signal, text); }

    void Set(float time, float signal, const CString& text)
    {
        m_time = time;
        m_signal = signal;
        m_text = text;
    }
    void Set(const CString& text) { m_text = text; }
    void SetPosition(float time, float signal)
    {
        m_time = time;
        m_signal = signal;
    }
    const CString& GetText() const { return m_text; }
    float GetSignal() const { return m_signal; }
    float GetTime() const { return m_time; }

    // Exact float comparison without tolerance: positions that differ only by rounding make the
    // labels unequal.
    bool operator==(const CText& o) const { return m_time == o.m_time && m_signal == o.m_signal && m_text == o.m_text; }
    bool operator!=(const CText& o) const { return !(*this == o); }

private:
    CString m_text;
    float m_signal = 0;
    float m_time = 0;
};
