#pragma once
// The notifications a graph window posts to its owner, numbered from the
// first user event: 1 when the left button is double-clicked (first: mouse
// key state, second: time in whole seconds), 2 when the left button is
// released (first: index of the dragged line or -1).

#include <QEvent>

constexpr int kGraphMsgTimeDoubleClicked = 1;
constexpr int kGraphMsgLineReleased = 2;

// Mouse key state bits of the first parameter of message 1.
constexpr int kMouseKeyLeft = 0x0001;
constexpr int kMouseKeyRight = 0x0002;
constexpr int kMouseKeyShift = 0x0004;
constexpr int kMouseKeyControl = 0x0008;
constexpr int kMouseKeyMiddle = 0x0010;

class GraphMessageEvent : public QEvent
{
public:
    GraphMessageEvent(int message, long long first, long long second)
        : QEvent(TypeOf(message))
        , m_message(message)
        , m_first(first)
        , m_second(second)
    { }

    static QEvent::Type TypeOf(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }

    int Message() const { return m_message; }
    long long First() const { return m_first; }
    long long Second() const { return m_second; }

private:
    int m_message;
    long long m_first;
    long long m_second;
};
