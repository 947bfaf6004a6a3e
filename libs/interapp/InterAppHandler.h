#pragma once
// IInterAppHandler: what a server does with the transactions of its clients.
// Each client connection carries at most one conversation, named by a number
// that is unique while the server runs. Calls arrive on the server's thread,
// one at a time; a call may run a nested event loop (a question to the user):
// no other transaction is handled until it returns.

#include <string>

class IInterAppHandler
{
public:
    virtual ~IInterAppHandler() = default;

    // 1 accepts the conversation, 0 refuses it.
    virtual int OnConnect(int conversation, const std::string& service, const std::string& topic) = 0;
    // The conversation ended: by the client's disconnect or its connection closing.
    virtual void OnDisconnect(int conversation) = 0;
    // 1 with data set: the item's data; 0: no data.
    virtual int OnRequest(const std::string& topic, const std::string& item, std::string& data) = 0;
    // 1: processed (acknowledged); 0: not processed.
    virtual int OnPoke(const std::string& topic, const std::string& item, const std::string& data) = 0;
    // 1: acknowledged; 0: not processed.
    virtual int OnExecute(const std::string& topic, const std::string& data) = 0;
    // Why the poke or execute just answered 0 was refused, in words for the
    // NACK's message; empty when there is nothing more to say.
    virtual std::string GetRefusal() const { return std::string(); }
};
