#pragma once
// Runs an inter-application server on a thread of its own, so that a test can
// talk to it with the synchronous client (or raw socket bytes) on the main
// thread. The handler is called on the server's thread: give it one that is
// safe to inspect after Stop().

#include "interapp/InterAppServer.h"

#include <QMetaObject>
#include <QThread>

#include <functional>
#include <memory>
#include <string>

class InterAppServerThread
{
public:
    explicit InterAppServerThread(IInterAppHandler& handler)
        : m_handler(handler)
    {
        m_thread.start();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }
    ~InterAppServerThread() { Stop(); }

    // 1 when the service is served; error gets the server's reason otherwise.
    int Listen(const std::string& service, std::string* error = nullptr)
    {
        int result = 0;
        QMetaObject::invokeMethod(
            m_context.get(),
            [&]() {
                m_server = std::make_unique<CInterAppServer>(m_handler);
                result = m_server->Listen(service);
                if (error)
                    *error = m_server->GetError();
                m_path = m_server->GetSocketPath();
            },
            Qt::BlockingQueuedConnection);
        return result;
    }
    // Runs fn on the server's thread and waits for it.
    void Run(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(m_context.get(), fn, Qt::BlockingQueuedConnection);
    }
    void Stop()
    {
        if (!m_thread.isRunning())
            return;
        QThread* home = QThread::currentThread();
        Run([this, home]() {
            m_server.reset();
            m_context->moveToThread(home);
        });
        m_context.reset();
        m_thread.quit();
        m_thread.wait();
    }
    const std::string& SocketPath() const { return m_path; }
    CInterAppServer* Server() { return m_server.get(); }

private:
    IInterAppHandler& m_handler;
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<CInterAppServer> m_server;
    std::string m_path;
};
