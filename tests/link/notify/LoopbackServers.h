#pragma once
// The real servers the notification tests talk to, on 127.0.0.1: the SMTP
// sink and the HTTPS sink (Python scripts beside this file), and a test
// certificate made by openssl for 127.0.0.1 and localhost.

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <string>
#include <thread>

inline QString TestPython()
{
    return QStringLiteral(ORVANE_TEST_PYTHON);
}

// A self-signed certificate and its key in dir; false when openssl failed.
inline bool MakeTestCertificate(const QString& dir, const QString& name = "server")
{
    QProcess openssl;
    openssl.start("openssl",
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/" + name + "-key.pem", "-out",
            dir + "/" + name + ".pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=IP:127.0.0.1,DNS:localhost" });
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

// One sink process; stopped (its standard input closed) when destroyed.
class SinkServer
{
public:
    // script: "smtp_sink.py" or "https_sink.py"; out: where it records.
    bool Start(const QString& script, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            TestPython(), QStringList { QStringLiteral(ORVANE_NOTIFY_TEST_DIR) + "/" + script } + arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.waitForReadyRead(20000) || m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith("port ")) {
                m_port = line.mid(5).toInt();
                return m_port > 0;
            }
        }
        return false;
    }
    ~SinkServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int Port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// The files named *suffix in dir, sorted.
inline QStringList Recorded(const QString& dir, const QString& suffix)
{
    return QDir(dir).entryList({ "*" + suffix }, QDir::Files, QDir::Name);
}

// Waits up to ms for condition.
template<class Condition> bool WaitUntil(Condition condition, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject ReadJson(const QString& path)
{
    return QJsonDocument::fromJson(ReadAll(path)).object();
}
