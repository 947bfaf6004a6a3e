#pragma once
// CSerialTransport: a serial port (or pseudo-terminal) as link transport, 8 data
// bits, no parity, one stop bit, no flow control.

#include "quelio/LinkTransport.h"

#include <QSerialPort>
#include <QString>

class CSerialTransport : public CLinkTransport
{
    Q_OBJECT
public:
    // path: a device path such as /dev/ttyS1 or /dev/pts/4.
    CSerialTransport(const QString& path, int baud, QObject* parent = nullptr);
    ~CSerialTransport() override;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(const QByteArray& bytes) override;
    QByteArray ReadAll() override;
    bool WaitForReadyRead(int msecs) override;
    bool WaitForWritten(int msecs) override;
    int ByteTimeUs() const override;

    QString ErrorString() const { return m_port.errorString(); }

private:
    QSerialPort m_port;
    QString m_path;
    int m_baud; // bits per second
};
