// Frames of the inter-application transport, the per-connection session and
// the socket names, without sockets.

#include "interapp/InterAppAddress.h"
#include "interapp/InterAppFrameReader.h"
#include "interapp/InterAppSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes ints so that values such as 0xFF need no cast at the call, and builds by push_back so that
// zero bytes stay in the string instead of ending it.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Records every call; answers like a small server of one service and topic.
struct RecordingHandler : IInterAppHandler
{
    std::vector<std::string> calls;
    // The call is recorded before the answer is chosen, so refused connects show up in calls too.
    // A service other than "Svc" gets 0, which the session turns into a refusal.
    int OnConnect(int, const std::string& service, const std::string& topic) override
    {
        calls.push_back("connect " + service + " " + topic);
        return service == "Svc";
    }
    void OnDisconnect(int) override { calls.push_back("disconnect"); }
    int OnRequest(const std::string& topic, const std::string& item, std::string& data) override
    {
        calls.push_back("request " + item);
        // Filled even when the answer is 0, so the tests also show that the session goes by the
        // return value and not by whether data is empty.
        data = "value of " + item;
        return topic == "Top" && item == "Known";
    }
    int OnPoke(const std::string&, const std::string& item, const std::string& data) override
    {
        calls.push_back("poke " + item + "=" + data);
        return item == "Known";
    }
    int OnExecute(const std::string&, const std::string& data) override
    {
        calls.push_back("execute " + data);
        return 1;
    }
};

// Decodes bytes that must hold exactly one frame: Next has to yield it and Pending has to be 0
// afterwards, so a second reply or stray trailing bytes fail the test.
CInterAppFrame Reply(const std::string& bytes)
{
    CInterAppFrameReader reader;
    reader.Feed(bytes.data(), bytes.size());
    CInterAppFrame frame;
    EXPECT_EQ(reader.Next(frame), CInterAppFrameReader::Frame);
    EXPECT_EQ(reader.Pending(), 0u);
    return frame;
}

// One round of the session: feed, then a single ProcessNext that must produce a reply. Pass one
// request per call, since the reply to a second one would stay unfetched.
std::string Exchange(CInterAppSession& session, const std::string& bytes)
{
    session.Feed(bytes.data(), bytes.size());
    std::string reply;
    EXPECT_TRUE(session.ProcessNext(reply));
    return reply;
}

// A negative reply carries two fields, the reason first. Anything else yields a text that equals
// no reason code, so the comparison in the test fails and prints it.
std::string ReasonOf(const std::string& reply)
{
    CInterAppFrame frame = Reply(reply);
    return frame.kind == InterApp::kNack && frame.fields.size() == 2 ? frame.fields[0] : "(not negative)";
}

} // namespace

TEST(InterAppFrame, EncodingIsTheDocumentedLayout)
{
    // The leading length counts what follows it: 1 kind byte, 4 + 5 for "Assay" and 4 + 3 for the
    // second field, 17 in all. Lengths are four bytes, low byte first. The zero byte inside "a\0b"
    // shows that fields are sized, not terminated.
    const std::string bytes = EncodeInterAppFrame({ InterApp::kPoke, { "Assay", std::string("a\0b", 3) } });
    EXPECT_EQ(
        bytes, Bytes({ 17, 0, 0, 0, 0x04, 5, 0, 0, 0 }) + "Assay" + Bytes({ 3, 0, 0, 0 }) + std::string("a\0b", 3));
}

TEST(InterAppFrame, ReaderCutsAStreamFedByteByByte)
{
    const std::string stream = EncodeInterAppFrame({ InterApp::kConnect, { "Gravik-COM3", "Instrument" } })
        + EncodeInterAppFrame({ InterApp::kDisconnect, {} });
    CInterAppFrameReader reader;
    std::vector<CInterAppFrame> frames;
    CInterAppFrame frame;
    // With one byte per Feed, the length, the kind and the fields are each split at every possible
    // place. Next is asked after each byte and must hold back until a frame is complete. The
    // second frame has no fields, so its payload is the kind byte alone.
    for (char c : stream) {
        reader.Feed(&c, 1);
        while (reader.Next(frame) == CInterAppFrameReader::Frame)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].kind, InterApp::kConnect);
    EXPECT_EQ(frames[0].fields, (std::vector<std::string> { "Gravik-COM3", "Instrument" }));
    EXPECT_EQ(frames[1].kind, InterApp::kDisconnect);
    EXPECT_TRUE(frames[1].fields.empty());
}

TEST(InterAppFrame, BadLengthsAndFields)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        CInterAppFrameReader::Result result;
    };
    // The first four bytes are the payload length, low byte first. In the second case 6 bytes
    // follow, but the field claims 9 and has 1. The limit is 0x01000000, 16777216 bytes: that
    // length is still accepted and waits for more data, while 0x01000001 is rejected from the
    // length bytes alone.
    const std::vector<Case> cases = {
        { "empty payload", Bytes({ 0, 0, 0, 0 }), CInterAppFrameReader::Malformed },
        { "field size past the end", Bytes({ 6, 0, 0, 0, 3, 9, 0, 0, 0, 'x' }), CInterAppFrameReader::Malformed },
        { "half a field size", Bytes({ 3, 0, 0, 0, 3, 1, 0 }), CInterAppFrameReader::Malformed },
        { "one byte over the limit", Bytes({ 1, 0, 0, 1 }), CInterAppFrameReader::TooLarge },
        { "largest length", Bytes({ 0xFF, 0xFF, 0xFF, 0xFF }), CInterAppFrameReader::TooLarge },
        { "at the limit, not all here", Bytes({ 0, 0, 0, 1, 1 }), CInterAppFrameReader::NeedMore },
    };
    for (const Case& c : cases) {
        CInterAppFrameReader reader;
        reader.Feed(c.bytes.data(), c.bytes.size());
        CInterAppFrame frame;
        EXPECT_EQ(reader.Next(frame), c.result) << c.what;
        // A malformed payload still has a usable length, so the reader can step over it and find
        // the next frame. After an oversized length there is no such boundary, and the reader
        // stays broken.
        if (c.result == CInterAppFrameReader::Malformed) {
            // The stream goes on after the bad frame.
            const std::string next = EncodeInterAppFrame({ InterApp::kAck, {} });
            reader.Feed(next.data(), next.size());
            EXPECT_EQ(reader.Next(frame), CInterAppFrameReader::Frame) << c.what;
        }
        if (c.result == CInterAppFrameReader::TooLarge) {
            EXPECT_TRUE(reader.IsBroken()) << c.what;
        }
    }
}

TEST(InterAppSession, ConversationAndAnswers)
{
    RecordingHandler handler;
    CInterAppSession session(handler, 7);
    auto frame = [](uint8_t kind, std::vector<std::string> fields) { return EncodeInterAppFrame({ kind, fields }); };

    // The order of these exchanges matters, because the session carries its state from one to the
    // next: a request before any connect is turned down, a refused connect leaves it unconnected
    // and free to try again, and a second connect during a conversation is rejected.
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kRequest, { "Known" }))), InterApp::kNotConnected);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kConnect, { "Other", "Top" }))), InterApp::kRefused);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(Reply(Exchange(session, frame(InterApp::kConnect, { "Svc", "Top" }))).kind, InterApp::kAck);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kConnect, { "Svc", "Top" }))), InterApp::kAlreadyConnected);

    CInterAppFrame data = Reply(Exchange(session, frame(InterApp::kRequest, { "Known" })));
    EXPECT_EQ(data.kind, InterApp::kData);
    EXPECT_EQ(data.fields, std::vector<std::string> { "value of Known" });
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kRequest, { "Other" }))), InterApp::kNoData);
    EXPECT_EQ(Reply(Exchange(session, frame(InterApp::kPoke, { "Known", "1" }))).kind, InterApp::kAck);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kPoke, { "Other", "2" }))), InterApp::kNotProcessed);
    EXPECT_EQ(Reply(Exchange(session, frame(InterApp::kExecute, { "cmd" }))).kind, InterApp::kAck);

    // Frames that reach no handler: wrong field count, a reply kind, an unknown kind.
    const size_t callsBefore = handler.calls.size();
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kRequest, {}))), InterApp::kMalformed);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kPoke, { "Known" }))), InterApp::kMalformed);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(InterApp::kAck, {}))), InterApp::kUnknownKind);
    EXPECT_EQ(ReasonOf(Exchange(session, frame(0x42, { "x" }))), InterApp::kUnknownKind);
    // The payload of 2 bytes is a kind and a single byte where a four-byte field size should
    // start, so parsing fails before the kind is acted on.
    EXPECT_EQ(ReasonOf(Exchange(session, Bytes({ 2, 0, 0, 0, 3, 1 }))), InterApp::kMalformed);
    // The five bad frames must neither reach the handler nor end the conversation; the disconnect
    // below still finds it open.
    EXPECT_EQ(handler.calls.size(), callsBefore);
    EXPECT_TRUE(session.IsConnected());

    EXPECT_EQ(Reply(Exchange(session, frame(InterApp::kDisconnect, {}))).kind, InterApp::kAck);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(handler.calls.back(), "disconnect");
}

TEST(InterAppSession, OversizedFrameIsAnsweredThenTheConnectionCloses)
{
    // Declared outside the inner block so that it outlives the session and its calls can be read
    // once the session is destroyed.
    RecordingHandler handler;
    {
        CInterAppSession session(handler, 1);
        Exchange(session, EncodeInterAppFrame({ InterApp::kConnect, { "Svc", "Top" } }));
        // The length bytes mean 0x02000000, 32 MiB, twice the limit. The answer comes at once,
        // without waiting for the announced payload.
        EXPECT_EQ(ReasonOf(Exchange(session, Bytes({ 0, 0, 0, 2 }) + "rest")), InterApp::kTooLarge);
        EXPECT_TRUE(session.MustClose());
        std::string reply;
        const std::string more = EncodeInterAppFrame({ InterApp::kExecute, { "Quit" } });
        // A well-formed frame arriving after the oversized one must stay unprocessed: where it
        // starts in the stream can no longer be known, and this one would execute a command.
        session.Feed(more.data(), more.size());
        EXPECT_FALSE(session.ProcessNext(reply));
    }
    // The vanished client's conversation ended; nothing was executed.
    EXPECT_EQ(handler.calls, (std::vector<std::string> { "connect Svc Top", "disconnect" }));
}

TEST(InterAppAddress, SocketNamesAreSafeAndReversible)
{
    struct Case
    {
        std::string service;
        std::string name;
    };
    // Characters unfit for a file name become % and two upper-case hex digits: ':' is %3A, '/' is
    // %2F. The % itself becomes %25, or decoding would be ambiguous. Dots after the first
    // character stay as they are.
    const std::vector<Case> cases = {
        { "Gravik-COM3", "Gravik-COM3" },
        { "Gravik-COM2:", "Gravik-COM2%3A" },
        { "Gravik-/dev/pts/3", "Gravik-%2Fdev%2Fpts%2F3" },
        { "Gravik-..", "Gravik-.." },
        { "a b%", "a%20b%25" },
        { "Linkway", "Linkway" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InterAppSocketName(c.service), c.name);
        std::string back;
        EXPECT_TRUE(InterAppServiceFromSocketName(c.name, back)) << c.name;
        EXPECT_EQ(back, c.service);
    }
    std::string service;
    // Decoding accepts just the spelling that encoding produces, so a service has one socket name.
    // "%41" escapes an 'A' that needs no escape, "%2f" uses lower case, "%2" is cut short, "a b"
    // holds a raw space, and the last two begin with a dot.
    for (const char* notAName : { "", "%41", "%2f", "%2", "a%zz", "a b", "..x", ".hidden" })
        EXPECT_FALSE(InterAppServiceFromSocketName(notAName, service)) << notAName;
    // A leading dot is escaped, so a service cannot name the current or parent directory; in ".."
    // the second dot stays.
    EXPECT_EQ(InterAppSocketName(".."), "%2E.");
    EXPECT_EQ(InterAppSocketName("."), "%2E");
}
