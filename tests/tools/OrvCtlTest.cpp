// orvctl against a server in the test: what it sends, what it prints, and the
// exit codes scripts rely on.

#include "InterAppServerThread.h"
#include "QtTestSupport.h"
#include "TempDir.h"
#include "document/GravikDoc.h"
#include "interapp/InterAppAddress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CtlRun
{
    // Stays -1 unless the program exits normally, so a crash matches none of the expected codes.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes so that the shell passes spaces, double quotes and
// backslashes through unchanged.
std::string Quoted(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records what arrives; answers "Data" with bytes a terminal would choke on.
struct RecordingHandler : IInterAppHandler
{
    // Guards received and transfers, which the server's callbacks and the test both use.
    std::mutex mutex;
    std::vector<std::string> received;
    int OnConnect(int, const std::string& service, const std::string& topic) override
    {
        Add("connect " + service + " " + topic);
        // Other services are refused at connection.
        return service == "Gravik-COM3";
    }
    void OnDisconnect(int) override { Add("disconnect"); }
    int OnRequest(const std::string&, const std::string& item, std::string& data) override
    {
        // Add takes the mutex and gives it back before the lock below. Calling it with the lock
        // held would deadlock, as std::mutex is not recursive.
        Add("request " + item);
        if (item == "AssayTransfer") {
            std::lock_guard<std::mutex> lock(mutex);
            if (transfers.empty())
                return 0;
            data = transfers.front();
            // The last state is kept, so a client that goes on asking keeps getting it. A lone
            // "Sending" therefore never ends.
            if (transfers.size() > 1)
                transfers.erase(transfers.begin());
            return 1;
        }
        // The length is given because the data holds a zero byte, at which a plain C string would
        // stop. The 11 bytes include the zero that ends the literal.
        data = std::string("\"raw\"\r\n\0\x1a\xff", 11);
        // The data is filled in for other items too, but the return value 0 tells the client that
        // there is none.
        return item == "Data";
    }
    // The answers to item AssayTransfer, in turn; the last one repeats.
    std::vector<std::string> transfers;
    int OnPoke(const std::string&, const std::string& item, const std::string& data) override
    {
        Add("poke " + item + " " + data);
        return item == "Assay" || item == "Other";
    }
    int OnExecute(const std::string&, const std::string& data) override
    {
        Add("execute " + data);
        return 1;
    }
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(line);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the record, so each call returns only what arrived since the call before.
        return std::exchange(received, {});
    }
};

// Runs a recording server inside the test and the real orvctl as a child process. The two meet
// through XDG_RUNTIME_DIR, which points at a private directory for the length of each test.
class OrvCtl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        chmod(dir.Path().c_str(), 0700);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Kept apart from the text, since a variable that is set but empty must be restored as
        // such and not removed.
        hadValue = old != nullptr;
        saved = old ? old : "";
        // Has to be set before Listen, so that the server's socket lands in the test's directory
        // and not in the user's own.
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        ASSERT_EQ(server.Listen("Gravik-COM3"), 1);
    }
    void TearDown() override
    {
        // The server stops while the variable still names the directory it was started in.
        server.Stop();
        if (hadValue)
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    CtlRun Orvctl(const std::vector<std::string>& args, const std::string& input = std::string())
    {
        std::string command = Quoted(ORVCTL_PATH);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        // All three streams go through files, so a large input or output cannot block on a full
        // pipe.
        const std::string inPath = dir.File("stdin"), outPath = dir.File("stdout"), errPath = dir.File("stderr");
        // The temporary stream is closed at the end of this statement, so the input is complete on
        // disk before the shell opens it.
        std::ofstream(inPath, std::ios::binary) << input;
        command += " <" + Quoted(inPath) + " >" + Quoted(outPath) + " 2>" + Quoted(errPath);
        CtlRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(outPath);
        run.err = ReadFile(errPath);
        return run;
    }

    // The order of the members matters. The server holds on to the handler and works in the
    // directory, so it is declared after both and destroyed before them.
    TempDir dir;
    RecordingHandler handler;
    InterAppServerThread server { handler };
    std::string saved;
    bool hadValue = false;
};

} // namespace

TEST_F(OrvCtl, RequestWritesTheDataExactly)
{
    CtlRun run = Orvctl({ "request", "Gravik-COM3", "Data" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("\"raw\"\r\n\0\x1a\xff", 11));
    EXPECT_EQ(run.err, "");
    // Without a topic argument orvctl connects to Instrument. The third argument, used below,
    // replaces it.
    EXPECT_EQ(
        handler.Take(), (std::vector<std::string> { "connect Gravik-COM3 Instrument", "request Data", "disconnect" }));

    run = Orvctl({ "request", "Gravik-COM3", "Data", "System" });
    EXPECT_EQ(handler.Take().front(), "connect Gravik-COM3 System");
}

TEST_F(OrvCtl, ExecSendsOneArchiveLine)
{
    EXPECT_EQ(Orvctl({ "exec", "Gravik-COM3", "Start", "VOC" }).exitCode, 0);
    // Entry 0 is the connect line, entry 1 the command and entry 2 the disconnect. Take also
    // clears the record for the next run.
    EXPECT_EQ(handler.Take()[1], "execute \"Start\" \"VOC\"\r\n");
    EXPECT_EQ(Orvctl({ "exec", "Gravik-COM3", "OpenAssayFile", "/field/My \"best\" \\ one.APP" }).exitCode, 0);
    // Double quotes and backslashes inside a word are each escaped with a backslash, and the line
    // ends in CR LF.
    EXPECT_EQ(handler.Take()[1], "execute \"OpenAssayFile\" \"/field/My \\\"best\\\" \\\\ one.APP\"\r\n");
    EXPECT_EQ(Orvctl({ "exec", "Gravik-COM3", "Stop" }).exitCode, 0);
    EXPECT_EQ(handler.Take()[1], "execute \"Stop\"\r\n");
}

TEST_F(OrvCtl, PokeSendsTheFileAndAssayFilesAsAssayText)
{
    // "-" reads standard input, and its CR LF must arrive unchanged.
    EXPECT_EQ(Orvctl({ "poke", "Gravik-COM3", "Other", "-" }, "line\r\n").exitCode, 0);
    EXPECT_EQ(handler.Take()[1], "poke Other line\r\n");

    CGravikDoc doc;
    doc.SetNotes("Poked notes");
    ASSERT_EQ(doc.SaveAssay(dir.File("FIELD.APP")), 1);
    // Shows that the file does hold the signature. Without this check, its absence from the poked
    // text below would prove nothing.
    ASSERT_NE(ReadFile(dir.File("FIELD.APP")).find("Gravik  V 1.0 "), std::string::npos);
    CtlRun run = Orvctl({ "poke", "Gravik-COM3", "Assay", dir.File("FIELD.APP") });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string poked = handler.Take()[1];
    EXPECT_EQ(poked.rfind("poke Assay [Assay Notes]\r\n\"Notes\" \"Poked notes\"\r\n", 0), 0u) << poked;
    EXPECT_EQ(poked.find("Gravik  V 1.0 "), std::string::npos) << "no signatures in the assay text";
    EXPECT_EQ(poked.find('\x1a'), std::string::npos) << "no raw data in the assay text";
}

TEST_F(OrvCtl, ExitCodesAndMessages)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* errStart;
    };
    // Code 1 means the server answered no, 2 that the command line or input was unusable, and 3
    // that nobody serves the name. "Sample" gets 1 because the handler takes only Assay and Other.
    const std::vector<Case> cases = {
        { { "request", "Gravik-COM3", "Nothing" }, 1, "orvctl: request Nothing: no-data: " },
        { { "poke", "Gravik-COM3", "Sample", "-" }, 1, "orvctl: poke Sample: not-processed: " },
        { { "request", "Gravik-COM1", "Test" }, 3, "orvctl: Gravik-COM1: no server for service Gravik-COM1" },
        { { "request", "Gravik-COM3" }, 2, "orvctl: request wants SERVICE ITEM [TOPIC]" },
        { { "poke", "Gravik-COM3", "Assay", "/no/such/file" }, 2, "orvctl: cannot read /no/such/file" },
        { { "--timeout", "0", "list" }, 2, "orvctl: --timeout wants" },
        { { "frobnicate" }, 2, "orvctl: unknown command frobnicate" },
        { {}, 2, "orvctl: give a command" },
    };
    for (const Case& c : cases) {
        CtlRun run = Orvctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.errStart;
        // Only the start is compared, which leaves the rest of each message free to change.
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    CtlRun help = Orvctl({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Exit status: 0 done"), std::string::npos);

    CtlRun list = Orvctl({ "list" });
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "Gravik-COM3\n");
}

// What poke reads: regular files within the frame limit, checked before
// reading (nothing reads /dev/zero for ever); and a runtime directory that
// cannot be used is reported by list, not passed over in silence.
TEST_F(OrvCtl, PokeReadsOnlyWhatAFrameCarriesAndListSaysWhyItCannotList)
{
    const std::string large = dir.File("large.bin");
    std::ofstream(large).close();
    // truncate sets the length without writing the data. The file is 16777217 bytes long, one over
    // the limit.
    ASSERT_EQ(::truncate(large.c_str(), 16 * 1024 * 1024 + 1), 0);
    struct Case
    {
        std::string file;
        const char* err;
    };
    const Case cases[] = {
        { "/dev/zero", "not a regular file" },
        { dir.Path().string(), "is a directory" },
        { large, "larger than the 16777216 bytes" },
        { dir.File("missing"), "No such file" },
    };
    for (const Case& c : cases) {
        CtlRun run = Orvctl({ "poke", "Gravik-COM3", "Assay", c.file });
        EXPECT_EQ(run.exitCode, 2) << c.file;
        EXPECT_EQ(run.err.rfind("orvctl: cannot read " + c.file + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // More than a frame on standard input.
    CtlRun piped = Orvctl({ "poke", "Gravik-COM3", "Assay", "-" }, std::string(16 * 1024 * 1024 + 1, 'x'));
    // A pipe or redirected input is held to the same limit as a named file.
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_NE(piped.err.find("larger than"), std::string::npos) << piped.err;
    // Not even a connect line is there, so the input is checked before the connection is made.
    EXPECT_TRUE(handler.Take().empty()) << "nothing was sent";

    TempDir other;
    // A plain file stands where the directory of the sockets would be, so listing fails with an
    // error instead of finding no services.
    std::ofstream(other.File("orvane")) << "not a directory";
    setenv("XDG_RUNTIME_DIR", other.Path().c_str(), 1);
    CtlRun list = Orvctl({ "list" });
    // Set back before the checks, so the rest of the test and TearDown see the usual directory.
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    EXPECT_EQ(list.exitCode, 5);
    EXPECT_EQ(list.err.rfind("orvctl: cannot list the services: ", 0), 0u) << list.err;
    EXPECT_EQ(list.out, "");
}

TEST_F(OrvCtl, ASilentServerTimesOut)
{
    std::string socketDir, error;
    ASSERT_EQ(InterAppRuntimeDir(socketDir, error), 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. The address was zeroed above, so the path
    // always ends in a zero byte.
    std::strncpy(address.sun_path, (socketDir + "/Gravik-mute").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to a listening socket even if accept is never called.
    // orvctl therefore connects and then waits in vain, which gives code 4 and not the 3 of a
    // missing server.
    ASSERT_EQ(listen(fd, 4), 0);
    CtlRun run = Orvctl({ "--timeout", "200", "request", "Gravik-mute", "Test" });
    close(fd);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err.rfind("orvctl: Gravik-mute: no reply within the time-out", 0), 0u) << run.err;
}

// The program acknowledges any command line, so orvctl checks the words it
// knows: a wrong one is refused here and nothing reaches the program, unless
// --force sends it anyway.
TEST_F(OrvCtl, UnknownCommandsAndWrongArgumentsAreRefusedLocally)
{
    // Covers an unknown command, wrong or missing arguments, one argument too many and a value
    // outside the known set. "Start" with "VOC" is accepted in an earlier test, but with "X" it is
    // not.
    const std::vector<std::vector<std::string>> refused
        = { { "Bogus" }, { "Start", "X" }, { "Start" }, { "Stop", "now" }, { "Reintegrate", "PIDSample", "D" },
              { "Calibrate", "FID" }, { "OpenAssayFile" }, { "PIDPower", "on" } };
    for (const std::vector<std::string>& words : refused) {
        std::vector<std::string> args = { "exec", "Gravik-COM3" };
        args.insert(args.end(), words.begin(), words.end());
        const CtlRun run = Orvctl(args);
        EXPECT_EQ(run.exitCode, 2) << words[0];
        EXPECT_EQ(run.err.rfind("orvctl: " + words[0], 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
        // An empty record means that orvctl did not even connect.
        EXPECT_TRUE(handler.Take().empty()) << "nothing sent for " << words[0];
    }
    // The same words that were refused above now go through unchanged.
    EXPECT_EQ(Orvctl({ "--force", "exec", "Gravik-COM3", "Start", "X" }).exitCode, 0);
    EXPECT_EQ(handler.Take()[1], "execute \"Start\" \"X\"\r\n");
    // A valid Reintegrate needs no --force, so the refusal above was due to its arguments and not
    // to the command.
    EXPECT_EQ(Orvctl({ "exec", "Gravik-COM3", "Reintegrate", "ECDSample", "B" }).exitCode, 0);
}

// exec SendAssay --wait asks for the transfer's state until it has ended.
TEST_F(OrvCtl, SendAssayWaitsForTheTransferAndReportsItsOutcome)
{
    struct Case
    {
        std::vector<std::string> states;
        int exitCode;
        const char* out;
        const char* errStart;
    };
    // Each list is what the server answers to successive requests. The first case ends at its
    // third answer. The last has a single state that repeats, so the one second of --wait runs out
    // with 900 bytes left.
    const Case cases[] = {
        { { "\"Sending\" 900\r\n", "\"Sending\" 40\r\n", "\"Delivered\" 0\r\n" }, 0, "SendAssay: delivered\n", "" },
        { { "\"Sending\" 900\r\n", "\"Dropped\" 0\r\n" }, 1, "", "orvctl: SendAssay: the link dropped" },
        { { "\"Refused\" 0\r\n" }, 1, "", "orvctl: SendAssay: the program did not send" },
        { { "\"Sending\" 900\r\n" }, 4, "", "orvctl: SendAssay: 900 bytes still to send after 1 s" },
    };
    for (const Case& c : cases) {
        handler.transfers = c.states;
        const CtlRun run = Orvctl({ "--wait", "1", "exec", "Gravik-COM3", "SendAssay" });
        EXPECT_EQ(run.exitCode, c.exitCode) << c.states.back() << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
        const std::vector<std::string> got = handler.Take();
        // Connect, execute and at least one request. How many requests follow depends on the
        // states and on timing, so only the first is checked.
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[1], "execute \"SendAssay\"\r\n");
        EXPECT_EQ(got[2], "request AssayTransfer");
    }
    // Only SendAssay has a transfer to wait for, so --wait with Stop is a usage error.
    EXPECT_EQ(Orvctl({ "--wait", "1", "exec", "Gravik-COM3", "Stop" }).exitCode, 2);
}
