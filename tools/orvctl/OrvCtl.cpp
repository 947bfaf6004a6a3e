/*
 * Turns one command line into one exchange with a running service and an exit status. OrvCtlMain
 * strips the leading options, then runs list, request, poke or exec; the last three check their
 * arguments before they connect, so a usage error reaches no server. One client object carries the
 * connection, and ExitFor maps each of its results to a status and prints the reason for a
 * failure. An exec line is checked against a table, built as text and sent, and may be followed by
 * polling on the same connection until the assay transfer ends.
 */
#include "orvctl/OrvCtl.h"

#include "document/Assay.h"
#include "interapp/InterAppAddress.h"
#include "interapp/InterAppClient.h"
#include "interapp/InterAppFrame.h"
#include "quelio/ArchiveFile.h"
#include "quelio/ArchiveString.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kUsage[] = "usage: orvctl [--timeout MS] request SERVICE ITEM [TOPIC]\n"
                      "       orvctl [--timeout MS] poke SERVICE ITEM FILE [TOPIC]\n"
                      "       orvctl [--timeout MS] [--force] [--wait S] exec SERVICE COMMAND [ARGS...]\n"
                      "       orvctl list\n"
                      "\n"
                      "Talks to a running Orvsys (service Gravik-PORT, e.g. Gravik-COM3) or any\n"
                      "other service of the inter-application interface (docs/interapp.md).\n"
                      "  request  writes the item's data to standard output as received\n"
                      "           (topic Instrument unless given)\n"
                      "  poke     sends the bytes of FILE (- for standard input); for item Assay an\n"
                      "           assay file (.APP, .APM) is converted to the assay text first\n"
                      "  exec     sends COMMAND and ARGS as one command line, e.g.\n"
                      "           orvctl exec Gravik-COM3 Start VOC\n"
                      "           Commands: OpenAssayFile PATH, SaveAssayFile PATH,\n"
                      "           OpenAssaySampleFile PATH, SaveAssaySampleFile PATH, LogECDFile PATH,\n"
                      "           LogPIDFile PATH, Start A|B|C|VOC, Stop, Reintegrate\n"
                      "           ECDSample|PIDSample A|B|C, Quit, PIDPower ON|OFF, ECDPower ON|OFF,\n"
                      "           Calibrate ECD|PID, SendAssay. The program acknowledges any line,\n"
                      "           so another word or argument is refused here (status 2);\n"
                      "           --force sends it anyway.\n"
                      "           SendAssay returns once the program has queued the assay; with\n"
                      "           --wait S it waits up to S seconds for the instrument to have\n"
                      "           received it and reports the outcome (status 1 when the program\n"
                      "           refused to send or the link dropped the transfer, 4 when it\n"
                      "           did not end in time)\n"
                      "  list     prints the services that answer now, one per line\n"
                      "  --timeout MS  how long to wait for each reply (default 2000)\n"
                      "\n"
                      "Exit status: 0 done; 1 the server answered negatively (the reason is\n"
                      "printed); 2 usage error or unreadable FILE; 3 no such service running;\n"
                      "4 no reply in time; 5 connection broken or reply not understood.\n"
                      "Messages go to standard error and start with \"orvctl: \".\n";

// Server texts made safe for a terminal.
std::string Printable(const std::string& text)
{
    // Control bytes and DEL become four visible characters, so a line feed shows as \x0A. Bytes
    // from 0x80 up pass unchanged, which keeps UTF-8 text readable; the unsigned loop variable
    // keeps them from comparing as negative and being escaped.
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The whole text is escaped here, so callers pass server messages and file names as they are, and
// a message cannot spread over several lines.
void Error(const std::string& text)
{
    std::fprintf(stderr, "orvctl: %s\n", Printable(text).c_str());
}

// Returns the status so that a caller can report and leave in one statement.
int Usage(const std::string& problem)
{
    Error(problem);
    std::fputs(kUsage, stderr);
    return OrvCtlUsage;
}

// Prints nothing on Ok. It reads the reason and message from the client, so it has to run before
// the client is used for anything else.
int ExitFor(CInterAppClient& client, CInterAppClient::Result result, const std::string& what)
{
    switch (result) {
    case CInterAppClient::Ok:
        return OrvCtlOk;
    case CInterAppClient::Negative:
        Error(what + ": " + client.GetReason() + ": " + client.GetMessage());
        return OrvCtlNegative;
    case CInterAppClient::NoServer:
        Error(what + ": " + client.GetMessage());
        return OrvCtlNoServer;
    case CInterAppClient::TimedOut:
        Error(what + ": " + client.GetMessage());
        return OrvCtlTimedOut;
    // Leaves the switch for the shared ending below, so a result not listed here also ends as
    // OrvCtlFailed.
    case CInterAppClient::Failed:
        break;
    }
    Error(what + ": " + client.GetMessage());
    return OrvCtlFailed;
}

// Reads what a poke sends: standard input ("-") or a regular file, never more
// than a frame can carry (checked before reading: /dev/zero or a directory
// is refused at once). false with why set when it cannot be sent.
bool ReadInput(const std::string& path, std::string& bytes, std::string& why)
{
    constexpr size_t kLimit = InterApp::kMaxFrame;
    // The number is spelled out in the text and has to change together with kMaxFrame.
    const std::string tooLarge = "larger than the 16777216 bytes a frame can carry";
    int fd = STDIN_FILENO;
    if (path != "-") {
        struct stat status = {};
        // Looks at the path before opening it, because opening a FIFO for reading would block
        // until a writer came. stat follows symbolic links, so a link to a regular file is
        // accepted.
        if (::stat(path.c_str(), &status) != 0) {
            why = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            why = "is a directory";
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            why = "not a regular file";
            return false;
        }
        if (static_cast<unsigned long long>(status.st_size) > kLimit) {
            why = tooLarge;
            return false;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            why = std::strerror(errno);
            return false;
        }
    }
    bytes.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal has transferred nothing and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Standard input has no size to test beforehand, and a file can grow after stat, so the
        // limit is tested again for each block. Testing before the append keeps bytes within the
        // limit: 16777216 bytes in all pass, one more is refused.
        if (bytes.size() + static_cast<size_t>(n) > kLimit) {
            why = tooLarge;
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    // Only a descriptor opened here is closed; standard input belongs to the process.
    if (fd != STDIN_FILENO)
        ::close(fd);
    return ok;
}

// An assay file holds its sample analyses with their signatures and raw
// data; the server takes the assay text, so the file is read and written
// again as that text.
bool IsAssayFile(const std::string& bytes)
{
    // Searches all of the input, not just its start, and needs the exact spacing, with two blanks
    // before the V.
    return bytes.find("Gravik  V 1.0 ") != std::string::npos;
}

std::string AssayText(const std::string& path)
{
    // Reads the file again by its path through the archive classes instead of using the bytes
    // already in memory, so it cannot serve standard input.
    CAssay assay;
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead))
        return std::string();
    assay.ArchiveIn(file);
    file.Close();
    CArchiveString text;
    assay.ArchiveOut(text);
    return text.GetString();
}

// Asks for the state of the assay transfer until it has ended or seconds
// have passed, and reports the outcome.
int WaitForTransfer(CInterAppClient& client, int seconds)
{
    // A steady clock keeps the wait the same length when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string state;
    // Lives outside the loop because the timeout message reports the count from the last answer.
    int queued = 0;
    for (;;) {
        std::string data;
        // Each request has the client's own reply timeout, so the whole wait can outlast seconds
        // by about one such timeout. A request that fails ends the wait with its own status.
        const int status = ExitFor(client, client.Request("AssayTransfer", data), "request AssayTransfer");
        if (status != OrvCtlOk)
            return status;
        // The answer is a state word followed by the number of bytes still queued.
        CArchiveString ar { CString(data) };
        CString word;
        ar >> word >> queued;
        state = word;
        if (state == "Delivered") {
            std::printf("SendAssay: delivered\n");
            return OrvCtlOk;
        }
        if (state == "Refused" || state == "Dropped" || state == "None") {
            Error(state == "Dropped" ? "SendAssay: the link dropped the transfer before the instrument had it all"
                                     : "SendAssay: the program did not send the assay (see its window)");
            return OrvCtlNegative;
        }
        // Sending is the one state that keeps the loop going. An unknown word ends it at once
        // instead of using up the time.
        if (state != "Sending") {
            Error("SendAssay: the program answered " + std::string(data) + " about the transfer");
            return OrvCtlFailed;
        }
        // Tested after the state has been read, so at least one request is made and an outcome
        // that arrives with the last answer still counts. With --wait 1 and quick replies that is
        // about six requests, from 0 to 1.0 s.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Error("SendAssay: " + std::to_string(queued) + " bytes still to send after " + std::to_string(seconds) + " s");
    return OrvCtlTimedOut;
}

} // namespace

// Returns an empty string for an acceptable command and otherwise the text of the problem. Words
// are compared exactly, so "start" is unknown, and Start with D gives "Start: D is not one of A,
// B, C, VOC".
std::string OrvCtlCheckCommand(const std::string& command, const std::vector<std::string>& args)
{
    struct Known
    {
        const char* name;
        std::vector<std::vector<std::string>> words; // per argument the words allowed; empty: any text
        // Has to equal the number of entries in words, because the loop below indexes words by
        // argument once the count has matched.
        size_t count;
    };
    const std::vector<std::string> any;
    const std::vector<Known> known = {
        { "OpenAssayFile", { any }, 1 },
        { "SaveAssayFile", { any }, 1 },
        { "OpenAssaySampleFile", { any }, 1 },
        { "SaveAssaySampleFile", { any }, 1 },
        { "LogECDFile", { any }, 1 },
        { "LogPIDFile", { any }, 1 },
        { "Start", { { "A", "B", "C", "VOC" } }, 1 },
        { "Stop", {}, 0 },
        { "Reintegrate", { { "ECDSample", "PIDSample" }, { "A", "B", "C" } }, 2 },
        { "Quit", {}, 0 },
        { "PIDPower", { { "ON", "OFF" } }, 1 },
        { "ECDPower", { { "ON", "OFF" } }, 1 },
        { "Calibrate", { { "ECD", "PID" } }, 1 },
        { "SendAssay", {}, 0 },
    };
    for (const Known& k : known) {
        if (command != k.name)
            continue;
        // Gives "Stop takes no arguments", "Start takes 1 argument" or "Reintegrate takes 2
        // arguments".
        if (args.size() != k.count)
            return command + " takes "
                + (k.count == 0 ? "no arguments" : std::to_string(k.count) + " argument" + (k.count > 1 ? "s" : ""));
        for (size_t i = 0; i < args.size(); ++i) {
            const std::vector<std::string>& words = k.words[i];
            if (words.empty() || std::find(words.begin(), words.end(), args[i]) != words.end())
                continue;
            std::string list;
            for (const std::string& w : words)
                list += (list.empty() ? "" : ", ") + w;
            return command + ": " + args[i] + " is not one of " + list;
        }
        // An empty word list accepts any text, including none, so an empty path is caught
        // separately. This covers the commands with a single free-text argument.
        if (k.count == 1 && k.words[0].empty() && args[0].empty())
            return command + " wants a path";
        return std::string();
    }
    return command + " is not a command the program knows";
}

std::string OrvCtlCommandLine(const std::string& command, const std::vector<std::string>& args)
{
    // The command goes in first, then the arguments in their given order; the line end comes last
    // and closes the command line.
    CArchiveString ar;
    ar << CString(command);
    for (const std::string& arg : args)
        ar << CString(arg);
    ar << "\r\n";
    return ar.GetString();
}

// Expects the arguments without the program name, since the first element is already tested as an
// option.
int OrvCtlMain(const std::vector<std::string>& allArgs)
{
    std::vector<std::string> args = allArgs;
    int timeoutMs = 2000;
    bool force = false;
    int waitSeconds = 0;
    // Options count only in front of the command. In "exec Gravik-COM3 SendAssay --wait 5" the
    // last two words are arguments of SendAssay, and the check refuses them. A lone "-" does not
    // match either.
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (args[0] == "--help") {
            std::fputs(kUsage, stdout);
            return OrvCtlOk;
        }
        if (args[0] == "--force") {
            force = true;
            args.erase(args.begin());
            continue;
        }
        // Without a value after it, --wait fails this test and is reported as an unknown option.
        if (args[0] == "--wait" && args.size() >= 2) {
            char* end = nullptr;
            const long value = std::strtol(args[1].c_str(), &end, 10);
            // The end pointer rejects trailing text such as "5s". A number too large for long
            // comes back as the largest or smallest long and fails the range test. Zero is
            // excluded because waitSeconds 0 stands for no waiting.
            if (args[1].empty() || *end != '\0' || value < 1 || value > 3600)
                return Usage("--wait wants seconds from 1 to 3600");
            waitSeconds = static_cast<int>(value);
            args.erase(args.begin(), args.begin() + 2);
            continue;
        }
        if (args[0] == "--timeout" && args.size() >= 2) {
            char* end = nullptr;
            const long value = std::strtol(args[1].c_str(), &end, 10);
            if (args[1].empty() || *end != '\0' || value < 1 || value > 600000)
                return Usage("--timeout wants milliseconds from 1 to 600000");
            timeoutMs = static_cast<int>(value);
            args.erase(args.begin(), args.begin() + 2);
            continue;
        }
        return Usage("unknown option " + args[0]);
    }
    if (args.empty())
        return Usage("give a command: request, poke, exec or list");
    const std::string command = args[0];

    if (command == "list") {
        if (args.size() != 1)
            return Usage("list takes no arguments");
        // A directory that cannot be used lists nothing: say why instead.
        std::string dir, why;
        if (!InterAppRuntimeDir(dir, why)) {
            Error("cannot list the services: " + why);
            return OrvCtlFailed;
        }
        // A listed name is printed only if the service answers now. When none does, the output is
        // empty and the status is still 0.
        for (const std::string& service : InterAppListServices())
            if (InterAppServiceAnswers(service))
                std::printf("%s\n", Printable(service).c_str());
        return OrvCtlOk;
    }

    std::string service, topic = "Instrument";
    CInterAppClient client(timeoutMs);
    // Captures service and topic by reference, so each command must set them before it calls
    // open().
    auto open = [&]() { return ExitFor(client, client.Connect(service, topic), service); };

    if (command == "request") {
        if (args.size() < 3 || args.size() > 4)
            return Usage("request wants SERVICE ITEM [TOPIC]");
        service = args[1];
        if (args.size() == 4)
            topic = args[3];
        // Relies on OrvCtlOk being 0: any other status has already been reported by ExitFor and is
        // passed straight on.
        if (int status = open())
            return status;
        std::string data;
        const int status = ExitFor(client, client.Request(args[2], data), "request " + args[2]);
        client.Disconnect();
        if (status == OrvCtlOk) {
            // Written by length and without Printable, so zero bytes survive and no line end is
            // added; redirected output holds just the item's data.
            std::fwrite(data.data(), 1, data.size(), stdout);
            std::fflush(stdout);
        }
        return status;
    }
    if (command == "poke") {
        if (args.size() < 4 || args.size() > 5)
            return Usage("poke wants SERVICE ITEM FILE [TOPIC]");
        service = args[1];
        if (args.size() == 5)
            topic = args[4];
        std::string data;
        std::string why;
        // Input is read before connecting, so an unreadable file ends with status 2 without
        // contacting the service.
        if (!ReadInput(args[3], data, why)) {
            Error("cannot read " + args[3] + ": " + why);
            return OrvCtlUsage;
        }
        // Standard input is left out because it has been used up by now and AssayText needs a path
        // to open. Assay data piped in is sent as it came.
        if (args[2] == "Assay" && args[3] != "-" && IsAssayFile(data))
            data = AssayText(args[3]);
        if (int status = open())
            return status;
        const int status = ExitFor(client, client.Poke(args[2], data), "poke " + args[2]);
        client.Disconnect();
        return status;
    }
    if (command == "exec") {
        if (args.size() < 3)
            return Usage("exec wants SERVICE COMMAND [ARGS...]");
        service = args[1];
        // Elements 0 to 2 are exec, the service and the command. The size test above makes begin()
        // + 3 valid, and with exactly three elements the list is empty.
        const std::vector<std::string> commandArgs(args.begin() + 3, args.end());
        const std::string problem = OrvCtlCheckCommand(args[2], commandArgs);
        // --force lifts this check alone; a wrong use of --wait below is refused regardless.
        if (!problem.empty() && !force)
            return Usage(problem + " (--force sends it anyway)");
        if (waitSeconds && args[2] != "SendAssay")
            return Usage("--wait is for exec SendAssay");
        if (int status = open())
            return status;
        int status = ExitFor(client, client.Execute(OrvCtlCommandLine(args[2], commandArgs)), "exec " + args[2]);
        // An accepted SendAssay means only that the assay is queued, so the outcome of the wait
        // replaces the status. It asks over the same connection, which is why Disconnect comes
        // afterwards.
        if (status == OrvCtlOk && waitSeconds)
            status = WaitForTransfer(client, waitSeconds);
        client.Disconnect();
        return status;
    }
    // Reached only by a word that matched no command, since each branch above returns.
    return Usage("unknown command " + command);
}
