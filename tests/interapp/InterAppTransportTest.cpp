// The local-socket transport: where sockets live and who may reach them, the
// stale socket of a crashed server, a live server's name, bad bytes on a real
// connection, and the client's bounded waits.

#include "InterAppServerThread.h"
#include "QtTestSupport.h"
#include "TempDir.h"
#include "interapp/InterAppAddress.h"
#include "interapp/InterAppClient.h"
#include "interapp/InterAppFrame.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Accepts services whose name starts with "Echo" and answers what they ask. The counters are
// atomic because InterAppServerThread runs the handler away from the test thread that reads them.
// connected rises on accepted connects alone, so the count is right as long as OnDisconnect comes
// once for each of those.
struct EchoHandler : IInterAppHandler
{
    std::atomic<int> executes { 0 };
    std::atomic<int> connected { 0 };
    int OnConnect(int, const std::string& service, const std::string&) override
    {
        // rfind with position 0 can match at the very start and nowhere else, which makes it a
        // prefix test.
        if (service.rfind("Echo", 0) != 0)
            return 0;
        ++connected;
        return 1;
    }
    void OnDisconnect(int) override { --connected; }
    int OnRequest(const std::string&, const std::string& item, std::string& data) override
    {
        data = "echo:" + item;
        return 1;
    }
    int OnPoke(const std::string&, const std::string&, const std::string&) override { return 1; }
    int OnExecute(const std::string&, const std::string&) override
    {
        ++executes;
        return 1;
    }
};

// Each test gets its own runtime directory.
class InterAppTransport : public ::testing::Test
{
protected:
    // Points XDG_RUNTIME_DIR at a fresh directory, so sockets of a test cannot meet those of real
    // programs or of other tests. The old value is copied because setenv may invalidate the
    // pointer from getenv, and m_hadValue keeps an unset variable apart from an empty one for
    // TearDown.
    void SetUp() override
    {
        EnsureQtApp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_saved = old ? old : "";
        m_hadValue = old != nullptr;
        // The directory gets owner-only rights before the transport sees it, independent of the
        // mode it was created with.
        chmod(m_dir.Path().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadValue)
            setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    // Names the directory the transport uses below XDG_RUNTIME_DIR but does not create it; Listen
    // or InterAppRuntimeDir must have run before a test can bind a socket in it.
    std::string RuntimeDir() const { return m_dir.File("orvane"); }

    TempDir m_dir;
    std::string m_saved;
    bool m_hadValue = false;
};

// Connects without the client class, so that tests can send bytes it would never produce. Returns
// -1 on failure; otherwise the caller owns the descriptor and must close it.
int RawConnect(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is left out of the copy, so the path stays terminated; a
    // longer path would be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Bounds each read at two seconds. RawReply and the reader thread of the flood test rely on it
    // to return when nothing more arrives.
    timeval timeout { 2, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// One reply frame from fd (kind and fields), or kind 0 when the connection
// closed or nothing came within two seconds.
CInterAppFrame RawReply(int fd)
{
    std::string bytes;
    char buffer[4096];
    CInterAppFrame frame;
    for (;;) {
        // The first test guards the second, which reads the four length bytes. A payload of 5
        // bytes is complete at 9. Bytes beyond the first frame are lost with the local buffer, so
        // callers fetch one reply before they provoke the next.
        if (bytes.size() >= 4 && bytes.size() >= 4 + InterAppReadLength(bytes.data())) {
            ParseInterAppPayload(bytes.data() + 4, InterAppReadLength(bytes.data()), frame);
            return frame;
        }
        ssize_t n = read(fd, buffer, sizeof buffer);
        // 0 means the peer closed; -1 covers errors and the receive time-out. Callers see kind 0
        // in either case.
        if (n <= 0)
            return CInterAppFrame();
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Expects the kernel to take everything in one write, which suits the small frames sent here. It
// returns void because ASSERT needs that, and a failure leaves this helper but not the calling
// test.
void RawSend(int fd, const std::string& bytes)
{
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

} // namespace

TEST_F(InterAppTransport, SocketAndDirectoryArePrivateToTheOwner)
{
    EchoHandler handler;
    InterAppServerThread server(handler);
    ASSERT_EQ(server.Listen("Echo-COM3"), 1);
    EXPECT_EQ(server.SocketPath(), RuntimeDir() + "/Echo-COM3");

    struct stat st;
    ASSERT_EQ(stat(RuntimeDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // lstat looks at the entry itself, so a symbolic link to a socket would not pass. The mask 077
    // covers group and others: none of their bits may be set.
    ASSERT_EQ(lstat(server.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(InterAppListServices(), std::vector<std::string> { "Echo-COM3" });

    server.Stop();
    EXPECT_NE(lstat((RuntimeDir() + "/Echo-COM3").c_str(), &st), 0) << "socket file left behind";
}

// A killed server leaves its socket file: it is still listed, but does not answer.
TEST_F(InterAppTransport, ASocketLeftBehindDoesNotAnswer)
{
    EchoHandler handler;
    InterAppServerThread server(handler);
    // This server also creates the runtime directory, which the bare bind below needs, since bind
    // makes no directories. Stop removes its socket again, so Echo-COM5 is the single entry listed
    // later.
    ASSERT_EQ(server.Listen("Echo-COM4"), 1);
    EXPECT_TRUE(InterAppServiceAnswers("Echo-COM4"));
    server.Stop();

    const std::string path = RuntimeDir() + "/Echo-COM5";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd); // bound, never listened, not removed: what a killed program leaves
    EXPECT_EQ(InterAppListServices(), std::vector<std::string> { "Echo-COM5" });
    EXPECT_FALSE(InterAppServiceAnswers("Echo-COM5"));
    // No file exists under this name, and the answer is the same as for a dead socket: the
    // function reports whether a server responds, not why it doesn't.
    EXPECT_FALSE(InterAppServiceAnswers("Echo-COM6"));
}

TEST_F(InterAppTransport, ADirectoryOpenToOthersIsRefused)
{
    ASSERT_EQ(mkdir(RuntimeDir().c_str(), 0755), 0);
    // mkdir filters its mode through the umask, so chmod sets 0755 exactly; otherwise a strict
    // umask could make the directory private and the test meaningless.
    chmod(RuntimeDir().c_str(), 0755);
    EchoHandler handler;
    InterAppServerThread server(handler);
    std::string error;
    EXPECT_EQ(server.Listen("Echo-COM3", &error), 0);
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;

    CInterAppClient client(500);
    EXPECT_EQ(client.Connect("Echo-COM3", "Instrument"), CInterAppClient::NoServer);
}

TEST_F(InterAppTransport, FallbackDirectoryWithoutXdgRuntimeDir)
{
    unsetenv("XDG_RUNTIME_DIR");
    // The fixture restores XDG_RUNTIME_DIR alone, so TMPDIR is saved here and put back at the end,
    // again with unset kept apart from empty.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", m_dir.Path().c_str(), 1);
    std::string dir, error;
    EXPECT_EQ(InterAppRuntimeDir(dir, error), 1) << error;
    // The user id in the name keeps users apart in a shared temporary directory: uid 1000 gets a
    // name ending in -1000.
    EXPECT_EQ(dir, m_dir.File("orvane-" + std::to_string(getuid())));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(InterAppTransport, StaleSocketIsTakenOverLiveServerKeepsItsName)
{
    std::string error, dir;
    // Called for its effect as well as for the path: the directory must exist before the bind
    // below.
    ASSERT_EQ(InterAppRuntimeDir(dir, error), 1);
    const std::string path = dir + "/Echo-COM3";
    // A socket file whose server is gone, as after a crash.
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing a bound socket does not remove its file. A plain bind to that path would fail
        // because the address is in use, so Listen has to recognise the file as dead and replace
        // it, yet leave the name alone when a live server holds it, as the second Listen shows.
        close(fd);
    }
    EchoHandler handler;
    InterAppServerThread first(handler);
    ASSERT_EQ(first.Listen("Echo-COM3", &error), 1) << error;

    InterAppServerThread second(handler);
    EXPECT_EQ(second.Listen("Echo-COM3", &error), 0);
    EXPECT_NE(error.find("already served"), std::string::npos) << error;

    // The first one still answers.
    CInterAppClient client(2000);
    ASSERT_EQ(client.Connect("Echo-COM3", "Instrument"), CInterAppClient::Ok) << client.GetMessage();
    std::string data;
    EXPECT_EQ(client.Request("Item", data), CInterAppClient::Ok);
    EXPECT_EQ(data, "echo:Item");
}

TEST_F(InterAppTransport, BadBytesGetAnAnswerAndChangeNothing)
{
    EchoHandler handler;
    InterAppServerThread server(handler);
    ASSERT_EQ(server.Listen("Echo-1"), 1);

    int fd = RawConnect(server.SocketPath());
    ASSERT_GE(fd, 0);
    RawSend(fd, EncodeInterAppFrame({ InterApp::kExecute, { "x" } }));
    EXPECT_EQ(RawReply(fd).fields.at(0), InterApp::kNotConnected);
    RawSend(fd, EncodeInterAppFrame({ InterApp::kConnect, { "Echo-1", "T" } }));
    EXPECT_EQ(RawReply(fd).kind, InterApp::kAck);
    // Payload length 6: kind 5, a field size of 255 and the one byte 'x'. The explicit 10 is
    // needed because the literal holds zero bytes, at which a plain conversion to string would
    // stop.
    RawSend(fd, std::string("\x06\0\0\0\x05\xff\0\0\0x", 10));
    EXPECT_EQ(RawReply(fd).fields.at(0), InterApp::kMalformed);
    RawSend(fd, EncodeInterAppFrame({ 0x7F, {} }));
    EXPECT_EQ(RawReply(fd).fields.at(0), InterApp::kUnknownKind);
    EXPECT_EQ(handler.executes.load(), 0);
    // Still usable.
    RawSend(fd, EncodeInterAppFrame({ InterApp::kExecute, { "x" } }));
    EXPECT_EQ(RawReply(fd).kind, InterApp::kAck);
    EXPECT_EQ(handler.executes.load(), 1);

    // An oversized length is answered, then the connection is closed and the
    // conversation ends.
    RawSend(fd, std::string("\xff\xff\xff\x7f", 4) + EncodeInterAppFrame({ InterApp::kExecute, { "x" } }));
    EXPECT_EQ(RawReply(fd).fields.at(0), InterApp::kTooLarge);
    EXPECT_EQ(RawReply(fd).kind, 0) << "connection still open";
    close(fd);
    // The conversation ends on the server's thread some time after the client has seen the close,
    // so the count is waited for instead of read once.
    EXPECT_TRUE(WaitFor([&] { return handler.connected.load() == 0; }, 2000));
    EXPECT_EQ(handler.executes.load(), 1);
}

TEST_F(InterAppTransport, ClientWaitsAreBounded)
{
    CInterAppClient client(300);
    EXPECT_EQ(client.Connect("Echo-none", "T"), CInterAppClient::NoServer);
    std::string data;
    // After a failed Connect there is no conversation, so Request fails without a server to wait
    // for.
    EXPECT_EQ(client.Request("x", data), CInterAppClient::Failed);

    // A socket that accepts connections but never answers.
    std::string error, dir;
    ASSERT_EQ(InterAppRuntimeDir(dir, error), 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (dir + "/Echo-mute").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // listen is enough for the kernel to complete connections by itself, though nothing here calls
    // accept. The client therefore connects and then runs out its 300 ms waiting for a reply,
    // which gives TimedOut and not NoServer.
    ASSERT_EQ(listen(fd, 4), 0);
    EXPECT_EQ(client.Connect("Echo-mute", "T"), CInterAppClient::TimedOut);
    close(fd);

    // Refused conversations carry the server's reason.
    EchoHandler handler;
    InterAppServerThread server(handler);
    // "Other" lacks the prefix EchoHandler wants, so OnConnect returns 0 and the client sees a
    // negative answer. The same client object is used again after its time-out.
    ASSERT_EQ(server.Listen("Other"), 1);
    EXPECT_EQ(client.Connect("Other", "T"), CInterAppClient::Negative);
    EXPECT_EQ(client.GetReason(), InterApp::kRefused);
    EXPECT_FALSE(client.IsConnected());
}

namespace {

// Its execute runs a nested event loop for a while, as a question to the user does.
struct SlowHandler : EchoHandler
{
    std::mutex mutex;
    std::vector<std::string> order;
    // Locked because handler calls and the test run on different threads; order then shows how
    // requests and executes follow one another.
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(what);
    }
    int OnRequest(const std::string& topic, const std::string& item, std::string& data) override
    {
        Note("request " + item);
        return EchoHandler::OnRequest(topic, item, data);
    }
    int OnExecute(const std::string&, const std::string& data) override
    {
        Note("begin " + data);
        // The nested loop keeps delivering events of the server's thread for 300 ms, so bytes from
        // other clients can arrive while this call is still on the stack. The server must not
        // start another handler call from there.
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        Note("end " + data);
        return 1;
    }
};

} // namespace

TEST_F(InterAppTransport, ANestedEventLoopInAHandlerHoldsOtherClientsBack)
{
    SlowHandler handler;
    InterAppServerThread server(handler);
    ASSERT_EQ(server.Listen("Echo-slow"), 1);

    CInterAppClient first(3000);
    ASSERT_EQ(first.Connect("Echo-slow", "T"), CInterAppClient::Ok);
    // -1 stands until the request has returned; if the second client cannot connect, its thread
    // leaves early and the check below fails on that value.
    std::atomic<int> secondResult { -1 };
    std::thread second([&]() {
        CInterAppClient client(3000);
        if (client.Connect("Echo-slow", "T") != CInterAppClient::Ok)
            return;
        // The pause aims the request at the middle of the 300 ms execute. Served at once, it would
        // be noted between "begin ask" and "end ask"; held back, it comes after both.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string data;
        secondResult = client.Request("x", data);
        client.Disconnect();
    });
    EXPECT_EQ(first.Execute("ask"), CInterAppClient::Ok);
    second.join();
    EXPECT_EQ(secondResult.load(), CInterAppClient::Ok);
    EXPECT_EQ(handler.order, (std::vector<std::string> { "begin ask", "end ask", "request x" }));

    // A client that goes away while its command is still running.
    {
        int fd = RawConnect(server.SocketPath());
        ASSERT_GE(fd, 0);
        RawSend(fd, EncodeInterAppFrame({ InterApp::kConnect, { "Echo-slow", "T" } }));
        EXPECT_EQ(RawReply(fd).kind, InterApp::kAck);
        RawSend(fd, EncodeInterAppFrame({ InterApp::kExecute, { "gone" } }));
        // Long enough for the execute to start and well short of its 300 ms, so the descriptor
        // closes while the handler is still inside its nested loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(fd);
    }
    std::string data;
    EXPECT_EQ(first.Request("after", data), CInterAppClient::Ok);
    EXPECT_EQ(data, "echo:after");
    // The second client has disconnected and the raw one is gone, so the count must settle at 1,
    // the first client.
    EXPECT_TRUE(WaitFor([&] { return handler.connected.load() == 1; }, 2000))
        << "the vanished client's conversation ended";
}

TEST_F(InterAppTransport, AClientThatProcessesEventsCanTalkToAServerOnItsOwnThread)
{
    // The events of the client's thread run while it waits: here they serve it.
    EchoHandler handler;
    CInterAppServer server(handler);
    ASSERT_EQ(server.Listen("Echo-here"), 1);
    CInterAppClient client(2000);
    // Client and server share this thread, so a wait that blocked it would keep the server from
    // ever answering, and Connect would end after 2000 ms. With event processing on, the wait
    // itself runs the server.
    client.SetProcessEvents(true);
    ASSERT_EQ(client.Connect("Echo-here", "T"), CInterAppClient::Ok) << client.GetMessage();
    std::string data;
    EXPECT_EQ(client.Request("same thread", data), CInterAppClient::Ok);
    EXPECT_EQ(data, "echo:same thread");
    EXPECT_EQ(client.Disconnect(), CInterAppClient::Ok);
}

namespace {

// Replies far larger than the requests, as an assay is.
struct LargeReplyHandler : EchoHandler
{
    // The item goes to the end of the 65536 filler bytes, so the flood test can tell from the last
    // six characters which request a reply belongs to.
    int OnRequest(const std::string&, const std::string& item, std::string& data) override
    {
        data.assign(64 * 1024, 'r');
        data += item;
        return 1;
    }
};

} // namespace

// A client that sends requests and never reads the replies: what the server
// holds for it stays bounded (replies waiting, requests read ahead), it stops
// reading from the client, and every request is still answered in order once
// the client reads.
TEST_F(InterAppTransport, AClientThatNeverReadsCostsTheServerABoundedAmount)
{
    LargeReplyHandler handler;
    CInterAppServer server(handler);
    ASSERT_EQ(server.Listen("Echo-flood"), 1);
    int fd = RawConnect(server.GetSocketPath());
    ASSERT_GE(fd, 0);
    RawSend(fd, EncodeInterAppFrame({ InterApp::kConnect, { "Echo-flood", "T" } }));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A request takes 4 + 1 + 4 + 6 = 15 bytes. Item numbers are padded to six digits, so the size
    // is the same for all of them and written bytes can be converted to whole requests.
    const size_t frameSize = EncodeInterAppFrame({ InterApp::kRequest, { "000000" } }).size();
    std::string pending;
    int requests = 0;
    size_t written = 0;
    qint64 mostQueued = 0;
    size_t mostPending = 0;
    const int attempted = 100000; // 6.4 GB of replies if nothing held them back
    for (int round = 0; round < 400 && (requests < attempted || !pending.empty()); ++round) {
        while (pending.size() < 64 * 1024 && requests < attempted) {
            char item[16];
            std::snprintf(item, sizeof item, "%06d", requests++);
            pending += EncodeInterAppFrame({ InterApp::kRequest, { item } });
        }
        // Non-blocking, because the server runs on this same thread and a blocked write would stop
        // it for good. When the socket is full, n is -1 and pending is kept; after a partial write
        // the rest goes out next round, so no frame is torn.
        const ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(0, static_cast<size_t>(n));
            written += static_cast<size_t>(n);
        }
        // Gives the server's events a turn; without it nothing would be read or answered between
        // the writes.
        RunFor(2);
        mostQueued = std::max(mostQueued, server.GetQueuedReplyBytes());
        mostPending = std::max(mostPending, server.GetPendingRequestBytes());
    }
    // Rounds down, since the last request may have been cut: 40 bytes written count as 2 whole
    // requests. The connect frame was sent separately and is not included.
    const size_t whole = written / frameSize;
    EXPECT_LT(whole, static_cast<size_t>(attempted)) << "the client's writes must block: it is no longer read from";
    // The extra 70 KiB leaves room for one reply beyond the limit: a frame here is 4 + 1 + 4 +
    // 65542 = 65551 bytes, under 71680.
    EXPECT_LE(mostQueued, CInterAppServer::kMaxQueuedReplyBytes + 70 * 1024);
    EXPECT_LE(mostPending, static_cast<size_t>(6 * CInterAppServer::kReadChunk));
    std::printf("[          ] %zu requests sent whole, at most %lld reply bytes and %zu request bytes held\n", whole,
        static_cast<long long>(mostQueued), mostPending);

    // The client reads now: the ACK, then one reply per whole request, in order.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::atomic<bool> done { false };
    size_t replies = 0;
    bool inOrder = true;
    // Reading happens on a second thread because this one must keep the server's events running in
    // WaitFor. replies and inOrder need no lock, as they are looked at after join.
    std::thread reader([&] {
        std::string bytes;
        char buffer[65536];
        size_t frames = 0;
        // One more than the requests, for the ACK of the connect. That is frame 0 and is not
        // compared; frame 1 must end in "000000", frame 2 in "000001".
        while (frames < whole + 1) {
            if (bytes.size() >= 4 && bytes.size() >= 4 + InterAppReadLength(bytes.data())) {
                const size_t length = InterAppReadLength(bytes.data());
                CInterAppFrame frame;
                ParseInterAppPayload(bytes.data() + 4, length, frame);
                if (frames > 0) {
                    char expected[16];
                    std::snprintf(expected, sizeof expected, "%06zu", frames - 1);
                    inOrder = inOrder && frame.kind == InterApp::kData && !frame.fields.empty()
                        && frame.fields[0].size() > 6
                        && frame.fields[0].compare(frame.fields[0].size() - 6, 6, expected) == 0;
                    ++replies;
                }
                ++frames;
                bytes.erase(0, 4 + length);
                continue;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // Also taken when two seconds pass without data, so a missing reply ends the thread
            // and shows as a wrong count instead of a hang.
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        done = true;
    });
    WaitFor([&] { return done.load(); }, 30000);
    reader.join();
    EXPECT_EQ(replies, whole);
    EXPECT_TRUE(inOrder);
    ::close(fd);
}

// All slots taken by clients that do nothing: one idle for a moment gives way
// to a new client, and connections that never began a conversation are
// closed after a while.
TEST_F(InterAppTransport, IdleConnectionsGiveWayAndUnconnectedOnesTimeOut)
{
    EchoHandler handler;
    CInterAppServer server(handler);
    // In milliseconds: 300 idle before a connection may be given up for a new client, 600 for one
    // that has not begun a conversation.
    server.SetIdleLimits(300, 600);
    ASSERT_EQ(server.Listen("Echo-idle"), 1);
    std::vector<int> fds;
    for (int i = 0; i < CInterAppServer::kMaxClients; ++i) {
        int fd = RawConnect(server.GetSocketPath());
        ASSERT_GE(fd, 0);
        // Clients with an even number begin a conversation and the others stay silent, so both
        // kinds of idle connection fill the slots.
        if (i % 2 == 0)
            RawSend(fd, EncodeInterAppFrame({ InterApp::kConnect, { "Echo-idle", "T" } }));
        fds.push_back(fd);
    }
    ASSERT_TRUE(WaitFor([&] { return server.GetClientCount() == CInterAppServer::kMaxClients; }, 2000));
    RunFor(400); // idle longer than the give-way limit
    CInterAppClient client(2000);
    client.SetProcessEvents(true);
    ASSERT_EQ(client.Connect("Echo-idle", "T"), CInterAppClient::Ok) << client.GetMessage();
    std::string data;
    EXPECT_EQ(client.Request("room", data), CInterAppClient::Ok);
    // Those without a conversation are gone after the connect time-out.
    EXPECT_TRUE(WaitFor([&] { return server.GetClientCount() <= CInterAppServer::kMaxClients / 2 + 1; }, 3000))
        << server.GetClientCount();
    // The new client has a conversation, so the connect time-out that removed the silent ones must
    // have spared it.
    EXPECT_EQ(client.Request("still", data), CInterAppClient::Ok);
    client.Disconnect();
    for (int fd : fds)
        ::close(fd);
}
