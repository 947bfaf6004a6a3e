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

#include "interapp/InterAppHandler.h"

#include <QObject>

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

private:
    struct Client;

    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);
    void ProcessAll();
    void Process(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    IInterAppHandler& m_handler;
    std::unique_ptr<QLocalServer> m_server;
    std::map<QLocalSocket*, std::unique_ptr<CInterAppSession>> m_clients;
    std::string m_error;
    std::string m_path;
    int m_nextConversation = 1;
    bool m_dispatching = false;
};
