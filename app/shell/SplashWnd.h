#pragma once
// CSplashWnd: the start-up splash: a borderless top-most window titled
// "TestData", centred on the desktop, showing the program's picture (drawn
// here); it closes itself two seconds after it is shown.

#include <QPixmap>
#include <QWidget>

class CSplashWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTimerId = 100; // the splash timer of the program's design
    static constexpr int kShowMs = 2000;
    static constexpr int kWidth = 480; // the picture's size
    static constexpr int kHeight = 300;

    explicit CSplashWnd(QWidget* parent = nullptr);

    // Shows the splash centred on the primary screen, paints it at once and
    // starts its timer; the window deletes itself when the time is up.
    static CSplashWnd* ShowSplashScreen();

    // The picture the splash shows.
    static QPixmap Picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};
