#pragma once
// CDocumentServer: the document's inter-application server. Other programs
// of the same user reach it as the service "Gravik-" + the serial port name
// (one service per running copy) over the local transport of
// docs/interapp.md: they read the status texts, the assay and its samples
// from topic "Instrument" (and the state of the latest assay transfer, item
// "AssayTransfer"), poke a new assay, and execute the named commands
// (assay and sample files, log file names, start and stop, detector power,
// calibrate, re-evaluate a sample, send the assay, quit).
//
// All transactions run on the window thread. While a conversation is open
// the document's client-connected flag is set (CGravikDoc::IsClientConnected).

#include "interapp/InterAppHandler.h"

#include <functional>
#include <memory>
#include <string>

class CArchiveString;
class CGravikDoc;
class CInterAppServer;
class IInstrumentLink;

class CDocumentServer : public IInterAppHandler
{
public:
    static constexpr const char* kServicePrefix = "Gravik-";
    static constexpr const char* kTopic = "Instrument";

    // The server of the service "Gravik-" + portName. doc and link (may be
    // null: no commands are sent) must outlive the server.
    CDocumentServer(CGravikDoc& doc, IInstrumentLink* link, const std::string& portName);
    ~CDocumentServer() override;
    CDocumentServer(const CDocumentServer&) = delete;
    CDocumentServer& operator=(const CDocumentServer&) = delete;

    // "Gravik-" followed by the port name.
    static std::string ServiceName(const std::string& portName);

    // Serves the service on its local socket. 0 when the socket cannot be
    // served (GetError says why); the transactions can still be called directly.
    int Start();
    // Ends every conversation and removes the socket.
    void Stop();
    const std::string& GetService() const { return m_service; }
    const std::string& GetError() const { return m_error; }
    bool IsServing() const;

    // What "Quit" does (the program ends its event loop); none by default.
    void SetQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

    // The last confirmed conversation (0 none) and the number open.
    int GetConversation() const { return m_conversation; }
    int GetConversationCount() const { return m_conversations; }

    // The transactions.
    int OnConnect(int conversation, const std::string& service, const std::string& topic) override;
    void OnDisconnect(int conversation) override;
    int OnRequest(const std::string& topic, const std::string& item, std::string& data) override;
    int OnPoke(const std::string& topic, const std::string& item, const std::string& data) override;
    std::string GetRefusal() const override { return m_refusal; }
    int OnExecute(const std::string& topic, const std::string& data) override;

private:
    // Item "AssayTransfer": the state of the latest SendAssay as a word
    // (None, Refused, Sending, Delivered, Dropped) and the bytes still queued.
    void WriteAssayTransfer(CArchiveString& ar);
    void Send(int type, int control, int value);
    void Reintegrate(const std::string& sampleWord, const std::string& columnWord);

    CGravikDoc& m_doc;
    IInstrumentLink* m_link;
    std::string m_refusal; // why the last poke was refused
    std::unique_ptr<CInterAppServer> m_server;
    std::function<void()> m_quit;
    std::string m_service;
    std::string m_error;
    int m_conversation = 0;
    int m_conversations = 0;
};
