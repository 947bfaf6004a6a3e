#include "link/startup/PumpMessage.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QThread>

int PumpMessage()
{
    // One pass of the thread's dispatcher: posted events and the window
    // system's pending events, no waiting.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return 0;
    return dispatcher->processEvents(QEventLoop::AllEvents) ? 1 : 0;
}
