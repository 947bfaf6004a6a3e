/*
 * Runs one conversation as a series of blocking transactions. The public calls pass their
 * arguments to Transact, which sends them as one frame, waits for one reply and maps it to a
 * Result. Connect must succeed first; the socket it creates lives until Abort deletes it. After a
 * negative reply the conversation stays open, except in Connect and Disconnect, while other
 * failures close the connection.
 */
#include "interapp/InterAppClient.h"

#include "interapp/InterAppAddress.h"
#include "interapp/InterAppFrameReader.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

CInterAppClient::CInterAppClient(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{ }

CInterAppClient::~CInterAppClient()
{
    // Tells the server that the conversation is over; this can wait for the reply.
    if (IsConnected())
        Disconnect();
    Abort();
}

bool CInterAppClient::IsConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void CInterAppClient::Abort()
{
    if (!m_socket)
        return;
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
}

CInterAppClient::Result CInterAppClient::Fail(Result result, const std::string& message)
{
    m_message = message;
    // After a time-out, a late reply could be taken for the answer to the next request, so the
    // connection goes. A negative reply completes its exchange and leaves the connection usable.
    if (result != Negative)
        Abort();
    return result;
}

CInterAppClient::Result CInterAppClient::Connect(const std::string& service, const std::string& topic)
{
    if (IsConnected())
        Disconnect();
    Abort();
    m_reason.clear();
    m_message.clear();
    std::string path, error;
    if (!InterAppSocketPath(service, path, error))
        return Fail(NoServer, error);
    m_socket = new QLocalSocket;
    m_socket->connectToServer(QString::fromLocal8Bit(path.c_str()));
    if (!m_socket->waitForConnected(m_timeoutMs))
        return Fail(NoServer, "no server for service " + service + " (" + path + ")");
    const Result result = Transact(InterApp::kConnect, &service, &topic, nullptr);
    // Transact keeps the socket on a negative reply, but no conversation was accepted. Abort
    // leaves the reason and message for the caller.
    if (result != Ok)
        Abort();
    return result;
}

CInterAppClient::Result CInterAppClient::Request(const std::string& item, std::string& data)
{
    data.clear();
    return Transact(InterApp::kRequest, &item, nullptr, &data);
}

CInterAppClient::Result CInterAppClient::Poke(const std::string& item, const std::string& data)
{
    return Transact(InterApp::kPoke, &item, &data, nullptr);
}

CInterAppClient::Result CInterAppClient::Execute(const std::string& data)
{
    return Transact(InterApp::kExecute, &data, nullptr, nullptr);
}

CInterAppClient::Result CInterAppClient::Disconnect()
{
    if (!IsConnected()) {
        Abort();
        return Ok;
    }
    const Result result = Transact(InterApp::kDisconnect, nullptr, nullptr, nullptr);
    Abort();
    return result;
}

// A null field1 or field2 is left out of the frame. data also selects the expected reply: non-null
// wants kData, null wants kAck.
CInterAppClient::Result CInterAppClient::Transact(
    uint8_t kind, const std::string* field1, const std::string* field2, std::string* data)
{
    m_reason.clear();
    m_message.clear();
    if (!IsConnected())
        return Fail(Failed, "no conversation is open");
    CInterAppFrame frame { kind, {} };
    if (field1)
        frame.fields.push_back(*field1);
    if (field2)
        frame.fields.push_back(*field2);
    const std::string bytes = EncodeInterAppFrame(frame);
    // A valid frame has at least 5 bytes, so an empty string can only mean too large.
    if (bytes.empty())
        return Fail(Failed, "data too large for one frame (limit 16777216 bytes)");

    // One deadline covers sending and receiving, so each wait gets only what is left: of 2000 ms
    // with 300 spent sending, 1700 remain for the reply.
    QDeadlineTimer deadline(m_timeoutMs);
    m_socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return Fail(deadline.hasExpired() ? TimedOut : Failed, "could not send to the server");
    }
    CInterAppFrameReader reader;
    CInterAppFrame reply;
    for (;;) {
        // Read before waiting, as the reply may already be here; an empty read just leads to
        // NeedMore.
        const QByteArray got = m_socket->readAll();
        reader.Feed(got.constData(), static_cast<size_t>(got.size()));
        const CInterAppFrameReader::Result next = reader.Next(reply);
        if (next == CInterAppFrameReader::Frame)
            break;
        if (next != CInterAppFrameReader::NeedMore)
            return Fail(Failed, "the server's reply is not a valid frame");
        if (deadline.hasExpired())
            return Fail(TimedOut, "no reply within the time-out");
        // A false return with the connection up and time left goes round again.
        if (!WaitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            if (m_socket->state() != QLocalSocket::ConnectedState)
                return Fail(Failed, "the server closed the connection");
            if (deadline.hasExpired())
                return Fail(TimedOut, "no reply within the time-out");
        }
    }
    // Only a kNack with exactly two fields counts as negative; another shape falls through to the
    // failure at the end.
    if (reply.kind == InterApp::kNack && reply.fields.size() == 2) {
        m_reason = reply.fields[0];
        return Fail(Negative, reply.fields[1]);
    }
    if (reply.kind == InterApp::kData && reply.fields.size() == 1 && data) {
        *data = std::move(reply.fields[0]);
        return Ok;
    }
    if (reply.kind == InterApp::kAck && reply.fields.empty() && !data)
        return Ok;
    return Fail(Failed, "unexpected reply from the server");
}

bool CInterAppClient::WaitForReadyRead(int timeoutMs)
{
    if (!m_processEvents)
        return m_socket->waitForReadyRead(timeoutMs);
    // Bytes already buffered may bring no new readyRead, and the loop would then run until the
    // timer.
    if (m_socket->bytesAvailable() > 0)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(m_socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(std::max(timeoutMs, 0));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Whatever ended the loop, only bytes count, so a reply that came just before the disconnect
    // is still read.
    return m_socket->bytesAvailable() > 0;
}
