#pragma once
// CInterAppSession: the server side of one client connection, without I/O.
// The bytes the client sent are fed in; each complete frame is answered with
// exactly one reply frame: the handler's answer, or a negative reply for a
// malformed, oversized, unknown or out-of-order frame, which reaches no
// handler and changes nothing.

#include "interapp/InterAppFrameReader.h"
#include "interapp/InterAppHandler.h"

#include <string>

class CInterAppSession
{
public:
    CInterAppSession(IInterAppHandler& handler, int conversation);
    // Ends a live conversation (OnDisconnect), as a client that vanished.
    ~CInterAppSession();
    CInterAppSession(const CInterAppSession&) = delete;
    CInterAppSession& operator=(const CInterAppSession&) = delete;

    void Feed(const char* data, size_t size);
    // Handles the next complete frame: true with the reply's bytes; false
    // when no complete frame is waiting.
    bool ProcessNext(std::string& reply);
    // After an oversized frame: its reply was given and the connection must close.
    bool MustClose() const { return m_reader.IsBroken(); }
    // The peer went away: a live conversation ends.
    void Close();
    bool IsConnected() const { return m_connected; }
    // Bytes fed and not yet handled.
    size_t Pending() const { return m_reader.Pending(); }

private:
    std::string Handle(const CInterAppFrame& frame);

    IInterAppHandler& m_handler;
    int m_conversation;
    CInterAppFrameReader m_reader;
    bool m_connected = false;
    std::string m_topic;
};

// The bytes of a negative reply with reason (InterApp::kRefused ...) and message.
std::string InterAppNack(const char* reason, const std::string& message);
