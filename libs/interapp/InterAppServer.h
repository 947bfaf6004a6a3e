#pragma once
// CInterAppServer: serves one service name on its local socket (see
// InterAppAddress.h) and hands each client's transactions to a handler, on
// the thread that owns the server. The socket is private to its owner. A
// socket file left by a crashed server is found by trying to connect first:
// only when nobody answers is it removed and the name taken over; a live
// server of the same name is never displaced.
//
// Transactions are handled one at a time: while a handler call runs (and
// perhaps asks the user something in a nested event loop) the bytes of every
// client wait, and are handled once it returns.
//
// What a client costs is bounded: its requests are read a chunk at a time
// and only while fewer than kMaxQueuedReplyBytes of its replies wait to be
// sent; a client that sends and never reads is not read from until it reads.
// A connection without a conversation is closed after a while, and when all
// kMaxClients slots are taken the one idle longest gives way to a new client
// (once it has been idle for a moment).

#include "interapp/InterAppHandler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;
class CInterAppSession;

class CInterAppServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 32;
    static constexpr qint64 kMaxQueuedReplyBytes = 1 << 20;
    static constexpr qint64 kReadChunk = 64 * 1024;
    static constexpr int kGiveWayMs = 10000; // idle this long, a client gives way to a new one
    static constexpr int kConnectTimeoutMs = 30000; // without a conversation this long: closed

    // handler must outlive the server.
    explicit CInterAppServer(IInterAppHandler& handler, QObject* parent = nullptr);
    ~CInterAppServer() override;

    // 1 when service is being served; 0 with GetError set (the directory is
    // not private, another server holds the name, the socket cannot be made).
    int Listen(const std::string& service);
    // Ends every conversation and removes the socket.
    void Close();
    bool IsListening() const;
    const std::string& GetError() const { return m_error; }
    const std::string& GetSocketPath() const { return m_path; }
    int GetClientCount() const { return static_cast<int>(m_clients.size()); }
    // Reply bytes waiting to be sent, over all clients.
    qint64 GetQueuedReplyBytes() const;
    // Request bytes read and not yet handled, over all clients.
    size_t GetPendingRequestBytes() const;
    // The idle limits (tests shorten them).
    void SetIdleLimits(int giveWayMs, int connectTimeoutMs);

private:
    struct Client;

    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);
    void ProcessAll();
    void Process(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    void DropIdle();
    bool GiveWay();

    IInterAppHandler& m_handler;
    std::unique_ptr<QLocalServer> m_server;
    std::map<QLocalSocket*, std::unique_ptr<Client>> m_clients;
    QElapsedTimer m_clock;
    QTimer m_idleTimer;
    int m_giveWayMs = kGiveWayMs;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    std::string m_error;
    std::string m_path;
    int m_nextConversation = 1;
    bool m_dispatching = false;
};
