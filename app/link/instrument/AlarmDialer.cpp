#include "link/instrument/AlarmDialer.h"

#include "link/instrument/CancellableModemLine.h"
#include "quelio/HayesModem.h"
#include "quelio/PortName.h"
#include "quelio/SerialTransport.h"
#include "quelio/TransportModemLine.h"

#include <QElapsedTimer>

CAlarmDialer::CAlarmDialer()
    : m_dial(&CAlarmDialer::DialThroughModem)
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
    CCancellableModemLine line(serialLine, stop);
    CHayesModem modem(line);
    int done = 0;
    if (modem.Initialize() && modem.Dial(number.c_str())) {
        done = modem.SendText((message + "\r\n").c_str());
        modem.HangUp();
    }
    transport.Close();
    return done;
}

void CAlarmDialer::Dial(const CString& port, const CString& number, const CString& message)
{
    if (number.empty() || m_stop.load())
        return;
    Reap();
    // The thread holds its own copies; a later dial changes nothing of it.
    DialFunction dial = m_dial;
    const double retrySeconds = m_retrySeconds;
    std::unique_ptr<QThread> thread(QThread::create([this, dial, port, number, message, retrySeconds] {
        QElapsedTimer clock;
        clock.start();
        int done = 0;
        while (!m_stop.load()) {
            done = dial(port, number, message, kBaud, m_stop);
            if (done || clock.elapsed() >= retrySeconds * 1000)
                break;
            // A failing port fails at once: do not spin on it.
            QThread::msleep(20);
        }
        (done ? m_done : m_failed).fetch_add(1);
    }));
    thread->start();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back(std::move(thread));
}

void CAlarmDialer::Reap()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_threads, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
}

int CAlarmDialer::GetActiveCount()
{
    Reap();
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void CAlarmDialer::StopAll()
{
    m_stop.store(true);
    std::vector<std::unique_ptr<QThread>> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        t->wait();
}
