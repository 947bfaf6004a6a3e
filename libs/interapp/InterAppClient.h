#pragma once
// CInterAppClient: one conversation with a service over the inter-application
// transport (docs/interapp.md). Every transaction is synchronous and waits at
// most the time-out for its reply; no call blocks longer than that. On a
// window thread, SetProcessEvents(true) keeps the windows painting while a
// reply is awaited (user input waits until the transaction is over).

#include <string>

class QLocalSocket;

class CInterAppClient
{
public:
    // Outcome of a transaction.
    enum Result {
        Ok = 0,
        NoServer, // nothing serves that service name
        Negative, // the server answered with a negative reply (GetReason, GetMessage)
        TimedOut, // no reply within the time-out
        Failed, // the connection broke, the reply was not a frame, or no conversation is open
    };

    explicit CInterAppClient(int timeoutMs = 2000);
    ~CInterAppClient();
    CInterAppClient(const CInterAppClient&) = delete;
    CInterAppClient& operator=(const CInterAppClient&) = delete;

    // Opens the connection and the conversation; an open one is ended first.
    Result Connect(const std::string& service, const std::string& topic);
    Result Request(const std::string& item, std::string& data);
    Result Poke(const std::string& item, const std::string& data);
    Result Execute(const std::string& data);
    // Ends the conversation and closes the connection.
    Result Disconnect();
    bool IsConnected() const;
    // Whether waits for a reply run the thread's event loop (without user input).
    void SetProcessEvents(bool process) { m_processEvents = process; }

    // Of the last transaction: the negative reply's reason word and message,
    // or a description of the failure.
    const std::string& GetReason() const { return m_reason; }
    const std::string& GetMessage() const { return m_message; }

private:
    Result Transact(uint8_t kind, const std::string* field1, const std::string* field2, std::string* data);
    Result Fail(Result result, const std::string& message);
    void Abort();
    // Waits until bytes arrive, the connection ends or the time is up.
    bool WaitForReadyRead(int timeoutMs);

    int m_timeoutMs;
    bool m_processEvents = false;
    QLocalSocket* m_socket = nullptr;
    std::string m_reason;
    std::string m_message;
};
