/*
 * Turns the frames one client sends into calls on the shared handler and turns the results into
 * reply bytes. Feed only stores bytes in the reader; ProcessNext takes out one frame per call and
 * passes it to Handle, so the caller repeats it until it returns false. Handle checks kind, field
 * count and connection state, in that order, before the handler hears of the frame. The state is
 * m_connected with m_topic, set by an accepted connect and cleared by Close.
 */
#include "interapp/InterAppSession.h"

std::string InterAppNack(const char* reason, const std::string& message)
{
    return EncodeInterAppFrame({ InterApp::kNack, { reason, message } });
}

namespace {

std::string Ack()
{
    return EncodeInterAppFrame({ InterApp::kAck, {} });
}

} // namespace

CInterAppSession::CInterAppSession(IInterAppHandler& handler, int conversation)
    : m_handler(handler)
    , m_conversation(conversation)
{ }

CInterAppSession::~CInterAppSession()
{
    Close();
}

void CInterAppSession::Close()
{
    // Makes Close repeatable: after a disconnect frame, the destructor's call finds nothing left
    // to end.
    if (!m_connected)
        return;
    // Cleared before the handler is told, so a Close reached from within OnDisconnect does not
    // report the same conversation twice.
    m_connected = false;
    m_topic.clear();
    m_handler.OnDisconnect(m_conversation);
}

void CInterAppSession::Feed(const char* data, size_t size)
{
    m_reader.Feed(data, size);
}

bool CInterAppSession::ProcessNext(std::string& reply)
{
    // While the reader is broken no frame is taken, so the kTooLarge reply below stays the last
    // one.
    if (m_reader.IsBroken())
        return false;
    CInterAppFrame frame;
    switch (m_reader.Next(frame)) {
    case CInterAppFrameReader::NeedMore:
        return false;
    case CInterAppFrameReader::TooLarge:
        reply = InterAppNack(InterApp::kTooLarge, "frame longer than 16777216 bytes; closing the connection");
        return true;
    case CInterAppFrameReader::Malformed:
        reply = InterAppNack(InterApp::kMalformed, "a field runs past the end of the frame");
        return true;
    case CInterAppFrameReader::Frame:
        reply = Handle(frame);
        return true;
    }
    return false;
}

std::string CInterAppSession::Handle(const CInterAppFrame& frame)
{
    const int fields = InterAppFieldCount(frame.kind);
    // A negative count marks an unknown kind. Kinds from kAck upwards are the server's replies and
    // are refused as requests.
    if (fields < 0 || frame.kind >= InterApp::kAck)
        return InterAppNack(InterApp::kUnknownKind, "unknown frame kind");
    // The indexing of frame.fields below relies on this check.
    if (static_cast<int>(frame.fields.size()) != fields)
        return InterAppNack(InterApp::kMalformed, "wrong number of fields for the frame kind");

    if (frame.kind == InterApp::kConnect) {
        if (m_connected)
            return InterAppNack(InterApp::kAlreadyConnected, "this connection already holds a conversation");
        if (!m_handler.OnConnect(m_conversation, frame.fields[0], frame.fields[1]))
            return InterAppNack(
                InterApp::kRefused, "no conversation on service " + frame.fields[0] + ", topic " + frame.fields[1]);
        // Set only after the handler agreed, so a refused connect causes no OnDisconnect and the
        // client may try again.
        m_connected = true;
        m_topic = frame.fields[1];
        return Ack();
    }
    if (!m_connected)
        return InterAppNack(InterApp::kNotConnected, "connect first");

    switch (frame.kind) {
    case InterApp::kDisconnect:
        Close();
        return Ack();
    case InterApp::kRequest: {
        std::string data;
        if (!m_handler.OnRequest(m_topic, frame.fields[0], data))
            return InterAppNack(InterApp::kNoData, "no data for item " + frame.fields[0] + " on topic " + m_topic);
        std::string reply = EncodeInterAppFrame({ InterApp::kData, { data } });
        // An empty encoding means the data is too long for a frame; even empty data gives a frame
        // with bytes in it.
        if (reply.empty())
            return InterAppNack(InterApp::kTooLarge, "the item's data does not fit in a frame");
        return reply;
    }
    case InterApp::kPoke:
        if (!m_handler.OnPoke(m_topic, frame.fields[0], frame.fields[1])) {
            // Asked directly after the failed poke, before another call can change the handler's
            // reason.
            const std::string why = m_handler.GetRefusal();
            return InterAppNack(InterApp::kNotProcessed,
                "item " + frame.fields[0] + " not processed" + (why.empty() ? "" : ": " + why));
        }
        return Ack();
    case InterApp::kExecute:
        if (!m_handler.OnExecute(m_topic, frame.fields[0]))
            return InterAppNack(InterApp::kNotProcessed, "command not processed");
        return Ack();
    default:
        return InterAppNack(InterApp::kUnknownKind, "unknown frame kind");
    }
}
