#include "interapp/InterAppServer.h"

#include "interapp/InterAppAddress.h"
#include "interapp/InterAppSession.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <vector>

namespace {

// How long a probe waits for a server that may still hold the socket.
constexpr int kProbeMs = 500;

} // namespace

CInterAppServer::CInterAppServer(IInterAppHandler& handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
{ }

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
    m_path.clear();
}

void CInterAppServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (static_cast<int>(m_clients.size()) >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_clients[socket] = std::make_unique<CInterAppSession>(m_handler, m_nextConversation++);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { OnReadyRead(socket); });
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
    CInterAppSession& session = *it->second;
    const QByteArray bytes = socket->readAll();
    session.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
    std::string reply;
    for (;;) {
        m_dispatching = true;
        const bool replied = session.ProcessNext(reply);
        m_dispatching = false;
        if (!replied)
            break;
        socket->write(reply.data(), static_cast<qint64>(reply.size()));
        if (m_clients.find(socket) == m_clients.end())
            return;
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
        if (entry.first->bytesAvailable() > 0)
            waiting.push_back(entry.first);
    for (QLocalSocket* socket : waiting)
        Process(socket);
}

void CInterAppServer::Drop(QLocalSocket* socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    std::unique_ptr<CInterAppSession> session = std::move(it->second);
    m_clients.erase(it);
    socket->disconnect(this);
    session->Close();
    socket->abort();
    socket->deleteLater();
}
