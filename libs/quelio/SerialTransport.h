#pragma once
// CSerialTransport: a serial port (or pseudo-terminal) as link transport, 8 data
// bits, no parity, one stop bit, no flow control. A device that goes away under
// the open port (a USB adapter unplugged, the far end of a pseudo-terminal
// closed) is noticed on the port's first error: the port is closed, so that a
// dead descriptor is never polled, and Lost is emitted.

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
    qint64 BytesToWrite() const override { return m_port.bytesToWrite(); }
    int ByteTimeUs() const override;
    CString ErrorText() const override { return m_errorText; }
    CString Name() const override;

private:
    void OnError(QSerialPort::SerialPortError error);
    // The descriptor reports a hang-up (or is no longer valid).
    bool HungUp() const;
    void SetErrorText(const QString& text);
    // Closes the port of a device that went away and emits Lost.
    void CloseLost();

    QSerialPort m_port;
    QString m_path;
    int m_baud; // bits per second
    CString m_errorText;
    bool m_closing = false; // a close for a lost device is queued
    unsigned m_opened = 0; // opens so far
};
