#pragma once
// IExchangeClient: one inter-application conversation held by the program as
// a client (the Linkway exchange of Convert From). Each transaction is
// synchronous and bounded by the implementation's time-out. The program uses
// the local transport (document/server/InterAppExchangeClient.h); tests
// script the answers.

#include <string>

class IExchangeClient
{
public:
    virtual ~IExchangeClient() = default;

    // Each returns 1 when the server answered positively, 0 otherwise.
    virtual int Connect(const std::string& service, const std::string& topic) = 0;
    virtual int Poke(const std::string& item, const std::string& data) = 0;
    virtual int Request(const std::string& item, std::string& data) = 0;
    virtual int Disconnect() = 0;
    // Why the last transaction failed, for messages.
    virtual std::string GetError() const = 0;
};
