/*
 * A 20 ms timer looks for the active modal window, picks the first queued step that fits it and
 * runs that step's action from a separate zero-delay timer. Tests queue their answers before they
 * trigger whatever opens the window, since the polling goes on inside the window's own event loop.
 * A step leaves the queue just before its action runs, so an empty queue means the answers were
 * handed out, not that the windows have closed.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#ifndef ORVANE_DESKTOP_PICTURES_DIR
#define ORVANE_DESKTOP_PICTURES_DIR "."
#endif

QString PicturesDir()
{
    const QString dir = QStringLiteral(ORVANE_DESKTOP_PICTURES_DIR);
    QDir().mkpath(dir);
    return dir;
}

void SaveScreenPicture(const QString& name)
{
    // Pending paint events are handled first, so the picture shows the windows as they are now.
    QApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(PicturesDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::Key(const QString& text, int key)
{
    m_steps.push_back({ text, true, [key](QWidget* box) { QTest::keyClick(box, static_cast<Qt::Key>(key)); } });
}

void ModalAnswerer::Click(const QString& text, QMessageBox::StandardButton button)
{
    m_steps.push_back({ text, true, [button](QWidget* box) {
                           // When the box has no such button the step is still used up, and the
                           // box stays open until Poll escapes it.
                           if (QAbstractButton* b = static_cast<QMessageBox*>(box)->button(button))
                               QTest::mouseClick(b, Qt::LeftButton);
                       } });
}

void ModalAnswerer::Box(const QString& text, std::function<void(QMessageBox*)> act)
{
    m_steps.push_back({ text, true, [act](QWidget* box) { act(static_cast<QMessageBox*>(box)); } });
}

void ModalAnswerer::Dialog(const QString& name, std::function<void(QDialog*)> act)
{
    // The cast is unchecked, so name must belong to a QDialog; Poll only makes sure that it is not
    // a message box.
    m_steps.push_back({ name, false, [act](QWidget* w) { act(static_cast<QDialog*>(w)); } });
}

void ModalAnswerer::PictureNext(const QString& name)
{
    // One name is held at a time: a second call before a window was answered replaces the first.
    m_picture = name;
}

bool ModalAnswerer::WaitDone(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!Done() && !deadline.hasExpired())
        QTest::qWait(10);
    return Done();
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A window is answered once for as long as its object lives. A list is kept because an answer
    // can open a second window over the first, which becomes active again later.
    for (const QPointer<QWidget>& done : m_handled) {
        if (done != modal)
            continue;
        // Answered; its button is still being pressed. One that the answer
        // did not close is noted and escaped, so a test fails instead of hanging.
        if (modal == m_lastHandled && m_lastHandledSince.hasExpired(15000)) {
            unexpected << QStringLiteral("still open after its answer: ") + modal->objectName() + QLatin1Char('/')
                    + QString::fromLatin1(modal->metaObject()->className());
            // Restarting the clock spaces the Escapes, and the notes in unexpected, at least 15 s
            // apart.
            m_lastHandledSince.restart();
            QTest::keyClick(modal, Qt::Key_Escape);
        }
        return;
    }
    // A QPointer turns null when its window is destroyed, so closed windows drop out here.
    m_handled.removeAll(nullptr);
    m_handled.append(modal);
    m_lastHandled = modal;
    m_lastHandledSince.start();

    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box)
        seen << box->text();
    const QString what = box ? box->text() : modal->objectName() + QLatin1Char('/') + modal->metaObject()->className();
    // The first answer queued for this window: boxes by a part of their
    // text, dialogs by object or class name.
    auto step = m_steps.begin();
    for (; step != m_steps.end(); ++step) {
        // A box cannot use up a step meant for a dialog, nor the reverse, so the two kinds may be
        // queued in a mixed order.
        if (step->box != (box != nullptr))
            continue;
        if (box ? box->text().contains(step->match)
                : modal->objectName() == step->match
                    || QString::fromLatin1(modal->metaObject()->className()) == step->match)
            break;
    }
    if (step == m_steps.end()) {
        unexpected << what;
        QTest::keyClick(modal, Qt::Key_Escape);
        return;
    }
    // An unexpected window has returned above, so the picture name waits for the next window that
    // has an answer.
    if (!m_picture.isEmpty()) {
        SaveScreenPicture(m_picture);
        m_picture.clear();
    }
    // Copied out first, because erase destroys the step that holds it.
    const std::function<void(QWidget*)> act = step->act;
    m_steps.erase(step);
    // Not from inside the timer's slot: the answer may start a loop of its own.
    QTimer::singleShot(0, modal, [act, modal]() { act(modal); });
}
