#include "quelio/SerialTransport.h"

#include <QDeadlineTimer>
#include <QFileInfo>

CSerialTransport::CSerialTransport(const QString& path, int baud, QObject* parent)
    : CLinkTransport(parent)
    , m_path(path)
    , m_baud(baud > 0 ? baud : 9600)
{
    connect(&m_port, &QSerialPort::readyRead, this, &CLinkTransport::ReadyRead);
}

CSerialTransport::~CSerialTransport()
{
    Close();
}

bool CSerialTransport::Open()
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(m_path);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // A pseudo-terminal takes the settings too, although it ignores the speed.
    m_port.setBaudRate(m_baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void CSerialTransport::Close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool CSerialTransport::IsOpen() const
{
    return m_port.isOpen();
}

bool CSerialTransport::Write(const QByteArray& bytes)
{
    return m_port.isOpen() && m_port.write(bytes) == bytes.size();
}

QByteArray CSerialTransport::ReadAll()
{
    return m_port.readAll();
}

bool CSerialTransport::WaitForReadyRead(int msecs)
{
    if (m_port.bytesAvailable() > 0)
        return true;
    return m_port.isOpen() && m_port.waitForReadyRead(msecs);
}

bool CSerialTransport::WaitForWritten(int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (m_port.isOpen() && m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return m_port.isOpen();
}

// A pseudo-terminal passes bytes on at once, whatever its speed setting.
int CSerialTransport::ByteTimeUs() const
{
    QString device = QFileInfo(m_path).canonicalFilePath();
    if (device.startsWith(QLatin1String("/dev/pts/")))
        return 0;
    return 10'000'000 / m_baud;
}
