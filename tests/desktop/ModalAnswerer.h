#pragma once
// Answers the program's modal windows as a user would: it watches for the
// active modal window and presses a key or clicks a button of a message box,
// or acts on a dialog, with the first answer queued for that window. Every message
// box seen is recorded; one that nothing was queued for is recorded as
// unexpected and closed with Escape, so that a test never hangs on it.

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QDialog;

class ModalAnswerer : public QObject
{
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    // A message box that holds text is answered with key
    // (Qt::Key_Y, Qt::Key_N, Qt::Key_Escape, Qt::Key_Return).
    void Key(const QString& text, int key);
    // The same, answered with a mouse click on button.
    void Click(const QString& text, QMessageBox::StandardButton button);
    // A message box that holds text is handed to act, which need not close it.
    void Box(const QString& text, std::function<void(QMessageBox*)> act);
    // A modal window that is not a message box, found by object name
    // or class name; act must close it.
    void Dialog(const QString& name, std::function<void(QDialog*)> act);
    // The next modal window is pictured (whole screen) before it is answered.
    void PictureNext(const QString& name);

    // Runs the event loop until every queued answer was given or ms passed.
    bool WaitDone(int ms = 30000);
    bool Done() const { return m_steps.empty(); }

    QStringList seen; // the text of every message box, in order
    QStringList unexpected; // what came that was not queued, or not as queued

private:
    struct Step
    {
        QString match; // a box's text part, or a dialog's name
        bool box = true;
        std::function<void(QWidget*)> act;
    };
    void Poll();

    std::deque<Step> m_steps;
    QList<QPointer<QWidget>> m_handled;
    QPointer<QWidget> m_lastHandled; // the window answered last, and since when
    QElapsedTimer m_lastHandledSince;
    QString m_picture;
    QTimer m_timer;
};

// Saves a picture of the whole screen as name.png in the pictures folder.
void SaveScreenPicture(const QString& name);
// The folder the pictures go to.
QString PicturesDir();
