#pragma once
// CInterAppExchangeClient: the program's client conversations (the Linkway
// exchange) over the local inter-application transport. The window keeps
// painting while a reply is awaited.

#include "document/ExchangeClient.h"
#include "interapp/InterAppClient.h"

class CInterAppExchangeClient : public IExchangeClient
{
public:
    explicit CInterAppExchangeClient(int timeoutMs = 2000)
        : m_client(timeoutMs)
    {
        m_client.SetProcessEvents(true);
    }

    int Connect(const std::string& service, const std::string& topic) override
    {
        return m_client.Connect(service, topic) == CInterAppClient::Ok;
    }
    int Poke(const std::string& item, const std::string& data) override
    {
        return m_client.Poke(item, data) == CInterAppClient::Ok;
    }
    int Request(const std::string& item, std::string& data) override
    {
        return m_client.Request(item, data) == CInterAppClient::Ok;
    }
    int Disconnect() override { return m_client.Disconnect() == CInterAppClient::Ok; }
    std::string GetError() const override { return m_client.GetMessage(); }

private:
    CInterAppClient m_client;
};
