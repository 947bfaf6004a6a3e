#include "quelio/SerialTransport.h"

#include "quelio/LinkLog.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <poll.h>

CSerialTransport::CSerialTransport(const QString& path, int baud, QObject* parent)
    : CLinkTransport(parent)
    , m_path(path)
    , m_baud(baud > 0 ? baud : 9600)
{
    connect(&m_port, &QSerialPort::readyRead, this, &CLinkTransport::ReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CSerialTransport::OnError);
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
    if (!m_port.open(QIODevice::ReadWrite)) {
        SetErrorText(m_port.errorString());
        qCInfo(lcLink) << "cannot open" << m_path << ":" << m_port.errorString();
        return false;
    }
    ++m_opened;
    m_errorText.Empty();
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
    m_closing = false;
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
    if (!m_port.isOpen())
        return false;
    if (m_port.waitForReadyRead(msecs))
        return true;
    // A modem dialogue waits here outside the event loop: a device gone away
    // under it is closed now, so the dialogue ends instead of spinning.
    if (m_closing || HungUp()) {
        if (!m_closing)
            SetErrorText(QStringLiteral("the device hung up"));
        CloseLost();
    }
    return false;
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

CString CSerialTransport::Name() const
{
    const QByteArray bytes = m_path.toUtf8();
    return CString(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CSerialTransport::SetErrorText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    m_errorText = CString(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool CSerialTransport::HungUp() const
{
    const int fd = static_cast<int>(m_port.handle());
    if (fd < 0)
        return false;
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// A device that went away shows as a resource error (an unplugged adapter:
// reads fail with EIO), or as a read error on a descriptor that has hung up
// (the far end of a pseudo-terminal closed: poll says POLLHUP and read returns
// 0). The port keeps polling such a descriptor for ever, so it is closed here.
void CSerialTransport::OnError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !m_port.isOpen())
        return;
    const bool resource = error == QSerialPort::ResourceError;
    const bool hungUp = !resource && (error == QSerialPort::ReadError || error == QSerialPort::WriteError) && HungUp();
    if (!resource && !hungUp) {
        qCInfo(lcLink) << m_path << "error" << error << m_port.errorString();
        return;
    }
    if (m_closing)
        return;
    SetErrorText(resource ? m_port.errorString() : QStringLiteral("the device hung up"));
    qCInfo(lcLink) << m_path << "lost:" << m_errorText.c_str();
    // Closed from the event loop, not inside the port's own notification.
    m_closing = true;
    QMetaObject::invokeMethod(
        this,
        [this, opened = m_opened] {
            if (opened == m_opened)
                CloseLost(); // unless closed, or opened again, meanwhile
        },
        Qt::QueuedConnection);
}

void CSerialTransport::CloseLost()
{
    m_closing = false;
    if (!m_port.isOpen())
        return;
    m_port.clearError();
    m_port.close();
    emit Lost();
}

// A pseudo-terminal passes bytes on at once, whatever its speed setting.
int CSerialTransport::ByteTimeUs() const
{
    QString device = QFileInfo(m_path).canonicalFilePath();
    if (device.startsWith(QLatin1String("/dev/pts/")))
        return 0;
    return 10'000'000 / m_baud;
}
