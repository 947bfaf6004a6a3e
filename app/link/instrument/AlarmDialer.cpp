/*
 * Places automatic phone calls from worker jobs. Dial hands m_jobs a loop that calls the dial
 * function until it reports success, the retry time is used up or stop is raised. The default
 * function, DialThroughModem, opens the serial port, stacks the modem line layers on it and runs
 * one complete call. Jobs add their outcome to atomic counters, which the getters read from other
 * threads.
 */
#include "link/instrument/AlarmDialer.h"

#include "link/instrument/CancellableModemLine.h"
#include "link/instrument/InstrumentLog.h"
#include "quelio/HayesModem.h"
#include "quelio/PortName.h"
#include "quelio/SerialTransport.h"
#include "quelio/TransportModemLine.h"

#include <QElapsedTimer>
#include <QThread>

CAlarmDialer::CAlarmDialer()
    : m_dial(&CAlarmDialer::DialThroughModem)
    , m_jobs(lcInstrument)
{ }

CAlarmDialer::~CAlarmDialer()
{
    StopAll();
}

int CAlarmDialer::DialThroughModem(
    const CString& port, const CString& number, const CString& message, int baud, const std::atomic<bool>& stop)
{
    const std::string path = MapSerialPortName(port);
    if (path.empty() || !CHayesModem::IsDialable(number.c_str()))
        return 0;
    // Everything is local to this attempt: its own port on this thread.
    CSerialTransport transport(QString::fromStdString(path), baud);
    if (!transport.Open())
        return 0;
    CTransportModemLine serialLine(transport);
    // The modem talks through this wrapper so that raising stop ends its waits; on serialLine
    // alone they would run to their own timeouts.
    CCancellableModemLine line(serialLine, stop);
    CHayesModem modem(line);
    int done = 0;
    if (modem.Initialize() && modem.Dial(number.c_str())) {
        // Only the result of sending the text decides done: after a failed send the modem still
        // hangs up, and 0 makes the caller dial again.
        done = modem.SendText((message + "\r\n").c_str());
        modem.HangUp();
    }
    transport.Close();
    return done;
}

void CAlarmDialer::Dial(const CString& port, const CString& number, const CString& message)
{
    if (number.empty() || m_jobs.IsStopped())
        return;
    // The job holds its own copies; a later dial changes nothing of it.
    DialFunction dial = m_dial;
    const double retrySeconds = m_retrySeconds;
    std::atomic<int>* done = &m_done;
    std::atomic<int>* failed = &m_failed;
    m_jobs.Run([dial, port, number, message, retrySeconds, done, failed](const std::atomic<bool>& stop) {
        QElapsedTimer clock;
        clock.start();
        int dialled = 0;
        while (!stop.load()) {
            dialled = dial(port, number, message, kBaud, stop);
            // The time is looked at only after an attempt, so with 15 seconds an attempt that
            // fails at 14.9 is followed by another, which may end well past the limit.
            if (dialled || clock.elapsed() >= retrySeconds * 1000)
                break;
            // A failing port fails at once: do not spin on it.
            QThread::msleep(20);
        }
        (dialled ? done : failed)->fetch_add(1);
        // A dial ended by stop adds to m_failed like one given up, but returns no message.
        if (dialled || stop.load())
            return CString();
        return QuelFormat("the dial to %s on %s was given up", number.c_str(), port.c_str());
    });
}

void CAlarmDialer::StopAll()
{
    m_jobs.StopAll();
}
