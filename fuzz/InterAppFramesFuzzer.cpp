// Feeds arbitrary client bytes, in pieces whose sizes come from the input, to
// the server side of an inter-application connection. Every frame must get
// exactly one well-formed reply; the handler is reached only inside an
// accepted conversation and never after an oversized frame; the handler reads
// execute and poke data with the string archive as the document server does.

#include "interapp/InterAppFrameReader.h"
#include "interapp/InterAppSession.h"
#include "quelio/ArchiveString.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

struct ArchiveHandler : IInterAppHandler
{
    bool connected = false;
    int OnConnect(int, const std::string& service, const std::string&) override
    {
        Check(!connected);
        connected = service == "Gravik-COM3";
        return connected;
    }
    void OnDisconnect(int) override
    {
        Check(connected);
        connected = false;
    }
    int OnRequest(const std::string& topic, const std::string& item, std::string& data) override
    {
        Check(connected);
        CArchiveString ar;
        ar << CString(item);
        data = ar.GetString();
        return topic == "Instrument";
    }
    int OnPoke(const std::string&, const std::string& item, const std::string& data) override
    {
        Check(connected);
        CArchiveString ar { CString(data) };
        CString name;
        while (ar.ReadBlockName(&name) >= 0) { }
        return item == "Assay";
    }
    int OnExecute(const std::string&, const std::string& data) override
    {
        Check(connected);
        CArchiveString ar { CString(data) };
        CString word, arg;
        ar >> word >> arg >> arg >> "\r\n";
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    unsigned step = data[0];
    ++data;
    --size;
    ArchiveHandler handler;
    {
        CInterAppSession session(handler, 1);
        size_t at = 0;
        std::string reply;
        while (at < size && !session.MustClose()) {
            step = step * 1103515245u + 12345u;
            const size_t piece = std::min<size_t>(1 + (step >> 16) % 97, size - at);
            session.Feed(reinterpret_cast<const char*>(data) + at, piece);
            at += piece;
            while (session.ProcessNext(reply)) {
                CInterAppFrameReader reader;
                reader.Feed(reply.data(), reply.size());
                CInterAppFrame frame;
                Check(reader.Next(frame) == CInterAppFrameReader::Frame && reader.Pending() == 0);
                Check(frame.kind >= InterApp::kAck
                    && InterAppFieldCount(frame.kind) == static_cast<int>(frame.fields.size()));
                Check(session.IsConnected() == handler.connected);
            }
        }
    }
    Check(!handler.connected);
    return 0;
}
