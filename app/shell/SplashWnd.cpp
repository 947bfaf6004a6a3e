/*
 * Draws the start-up picture in code and shows it in a window of the same size. The constructor
 * keeps the pixmap that Picture returns, and paintEvent copies it, so a repaint draws nothing
 * anew. The window frees itself when closed, so a caller must not use the pointer from
 * ShowSplashScreen after that.
 */
#include "shell/SplashWnd.h"

#include "link/startup/GravikApp.h"
#include "shell/ProgramMark.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <cmath>

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(Picture())
{
    setWindowTitle(QStringLiteral("TestData"));
    setObjectName(QStringLiteral("TestData"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_picture.size());
}

CSplashWnd* CSplashWnd::ShowSplashScreen()
{
    auto* splash = new CSplashWnd;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = splash->rect();
        frame.moveCenter(screen->geometry().center());
        splash->move(frame.topLeft());
    }
    splash->show();
    // show leaves the painting to the event loop; repaint draws at once, so the picture is there
    // even while start-up keeps the loop waiting.
    splash->repaint();
    // With the splash as context object, the call is dropped if the window is destroyed before the
    // time is up.
    QTimer::singleShot(kShowMs, splash, &QWidget::close);
    return splash;
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

QPixmap CSplashWnd::Picture()
{
    QPixmap picture(kWidth, kHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x12, 0x3a, 0x47));
    sky.setColorAt(1, QColor(0x0a, 0x1f, 0x27));
    p.fillRect(picture.rect(), sky);

    // A faint chromatogram across the lower part.
    QPainterPath trace;
    const double base = kHeight - 46;
    trace.moveTo(0, base);
    // Centre, height and standard deviation of the peaks, in pixels. At x = 118 the second one
    // adds its full 95, so the line, drawn upwards from base 254, reaches about y = 160.
    const double peaks[][3] = { { 60, 40, 5 }, { 118, 95, 6 }, { 181, 28, 5 }, { 204, 70, 6 }, { 262, 44, 7 },
        { 330, 18, 8 }, { 410, 82, 9 } };
    for (int x = 0; x <= kWidth; ++x) {
        double y = 2.0 * std::sin(x * 0.03);
        for (const auto& peak : peaks)
            y += peak[1] * std::exp(-0.5 * (x - peak[0]) * (x - peak[0]) / (peak[2] * peak[2]));
        trace.lineTo(x, base - y);
    }
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e, 150), 2));
    p.drawPath(trace);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.drawLine(0, static_cast<int>(base) + 1, kWidth, static_cast<int>(base) + 1);

    p.drawPixmap(32, 36, ProgramMark(72));
    QFont title = p.font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(124, 30, kWidth - 140, 56), Qt::AlignLeft | Qt::AlignVCenter,
        QString::fromLatin1(CGravikApp::kProductName));
    QFont line = p.font();
    line.setPixelSize(15);
    line.setBold(false);
    p.setFont(line);
    p.setPen(QColor(0xc8, 0xdc, 0xe2));
    p.drawText(QRect(126, 84, kWidth - 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Desktop companion of the Peregrix"));
    p.drawText(QRect(32, kHeight - 34, kWidth - 64, 24), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("Version %1").arg(QString::fromLatin1(CGravikApp::kVersion)));
    return picture;
}
