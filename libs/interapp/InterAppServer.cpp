#include "interapp/InterAppServer.h"

#include "interapp/InterAppAddress.h"
#include "interapp/InterAppSession.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// How long a probe waits for a server that may still hold the socket.
constexpr int kProbeMs = 500;

} // namespace

struct CInterAppServer::Client
{
    std::unique_ptr<CInterAppSession> session;
    qint64 openedMs = 0;
    qint64 activeMs = 0; // the last frame handled
};

CInterAppServer::CInterAppServer(IInterAppHandler& handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
{
    m_clock.start();
    connect(&m_idleTimer, &QTimer::timeout, this, &CInterAppServer::DropIdle);
}

void CInterAppServer::SetIdleLimits(int giveWayMs, int connectTimeoutMs)
{
    m_giveWayMs = giveWayMs;
    m_connectTimeoutMs = connectTimeoutMs;
    if (m_idleTimer.isActive())
        m_idleTimer.start(std::max(10, std::min(m_connectTimeoutMs / 4, 5000)));
}

qint64 CInterAppServer::GetQueuedReplyBytes() const
{
    qint64 bytes = 0;
    for (const auto& entry : m_clients)
        bytes += entry.first->bytesToWrite();
    return bytes;
}

size_t CInterAppServer::GetPendingRequestBytes() const
{
    size_t bytes = 0;
    for (const auto& entry : m_clients)
        bytes += entry.second->session->Pending() + static_cast<size_t>(entry.first->bytesAvailable());
    return bytes;
}

CInterAppServer::~CInterAppServer()
{
    Close();
}

bool CInterAppServer::IsListening() const
{
    return m_server && m_server->isListening();
}

int CInterAppServer::Listen(const std::string& service)
{
    Close();
    m_error.clear();
    std::string path;
    if (!InterAppSocketPath(service, path, m_error))
        return 0;
    const QString name = QString::fromLocal8Bit(path.c_str());

    // Connect first: a server that answers is alive and keeps its name.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kProbeMs)) {
            probe.abort();
            m_error = "service " + service + " is already served by another program (" + path + ")";
            return 0;
        }
    }
    QLocalServer::removeServer(name);

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(kMaxClients);
    if (!server->listen(name)) {
        m_error = "cannot serve " + service + " at " + path + ": " + server->errorString().toStdString();
        return 0;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &CInterAppServer::OnNewConnection);
    m_server = std::move(server);
    m_path = path;
    m_idleTimer.start(std::max(10, std::min(m_connectTimeoutMs / 4, 5000)));
    return 1;
}

void CInterAppServer::Close()
{
    // The sessions end their conversations as they go.
    std::vector<QLocalSocket*> sockets;
    for (auto& entry : m_clients)
        sockets.push_back(entry.first);
    for (QLocalSocket* socket : sockets)
        Drop(socket);
    if (m_server) {
        m_server->close(); // removes the socket file
        m_server.reset();
    }
    m_idleTimer.stop();
    m_path.clear();
}

void CInterAppServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (static_cast<int>(m_clients.size()) >= kMaxClients && !GiveWay()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->session = std::make_unique<CInterAppSession>(m_handler, m_nextConversation++);
        client->openedMs = client->activeMs = m_clock.elapsed();
        m_clients[socket] = std::move(client);
        // What the socket holds for us is bounded too: beyond it the bytes
        // wait in the system, and the client's writes block.
        socket->setReadBufferSize(kReadChunk * 4);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { OnReadyRead(socket); });
        // Replies going out make room: the client's next requests are read
        // (queued: the count of bytes to write is brought up to date first).
        connect(
            socket, &QLocalSocket::bytesWritten, this, [this, socket]() { OnReadyRead(socket); }, Qt::QueuedConnection);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket]() { OnDisconnected(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CInterAppServer::OnReadyRead(QLocalSocket* socket)
{
    // While a handler runs, the bytes wait in the socket.
    if (m_dispatching)
        return;
    Process(socket);
}

void CInterAppServer::OnDisconnected(QLocalSocket* socket)
{
    if (m_dispatching) {
        // Dropped once the running handler has returned.
        QTimer::singleShot(50, this, [this, socket]() { OnDisconnected(socket); });
        return;
    }
    Drop(socket);
}

void CInterAppServer::Process(QLocalSocket* socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client& client = *it->second;
    CInterAppSession& session = *client.session;
    std::string reply;
    for (;;) {
        // Replies the client has not taken yet: nothing more is read from it
        // until it does (bytesWritten brings us back).
        if (socket->bytesToWrite() >= kMaxQueuedReplyBytes)
            break;
        m_dispatching = true;
        const bool replied = session.ProcessNext(reply);
        m_dispatching = false;
        if (m_clients.find(socket) == m_clients.end())
            return;
        if (replied) {
            client.activeMs = m_clock.elapsed();
            socket->write(reply.data(), static_cast<qint64>(reply.size()));
            if (session.MustClose())
                break;
            continue;
        }
        if (session.MustClose())
            break;
        // No whole frame yet: the next chunk of what the client sent.
        const QByteArray bytes = socket->read(kReadChunk);
        if (bytes.isEmpty())
            break;
        session.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    socket->flush();
    if (session.MustClose()) {
        socket->disconnectFromServer();
        return;
    }
    // Clients that sent while the handler ran are served now.
    QTimer::singleShot(0, this, &CInterAppServer::ProcessAll);
}

void CInterAppServer::ProcessAll()
{
    if (m_dispatching)
        return;
    std::vector<QLocalSocket*> waiting;
    for (auto& entry : m_clients)
        if ((entry.first->bytesAvailable() > 0 || entry.second->session->Pending() > 0)
            && entry.first->bytesToWrite() < kMaxQueuedReplyBytes)
            waiting.push_back(entry.first);
    for (QLocalSocket* socket : waiting)
        Process(socket);
}

void CInterAppServer::Drop(QLocalSocket* socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    std::unique_ptr<Client> client = std::move(it->second);
    m_clients.erase(it);
    socket->disconnect(this);
    client->session->Close();
    socket->abort();
    socket->deleteLater();
}

// A connection that never began a conversation is closed after a while.
void CInterAppServer::DropIdle()
{
    if (m_dispatching)
        return;
    const qint64 now = m_clock.elapsed();
    std::vector<QLocalSocket*> idle;
    for (const auto& entry : m_clients)
        if (!entry.second->session->IsConnected() && now - entry.second->activeMs >= m_connectTimeoutMs)
            idle.push_back(entry.first);
    for (QLocalSocket* socket : idle)
        Drop(socket);
}

// All slots taken: the client idle longest makes room, once it has been idle
// for m_giveWayMs. true when a slot was freed.
bool CInterAppServer::GiveWay()
{
    if (m_dispatching)
        return false;
    const qint64 now = m_clock.elapsed();
    QLocalSocket* oldest = nullptr;
    qint64 oldestMs = 0;
    for (const auto& entry : m_clients) {
        if (!oldest || entry.second->activeMs < oldestMs) {
            oldest = entry.first;
            oldestMs = entry.second->activeMs;
        }
    }
    if (!oldest || now - oldestMs < m_giveWayMs)
        return false;
    Drop(oldest);
    return true;
}
