#include "OrvTool.h"

#include "QuelMessage.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

void PrintUsage(std::FILE* to)
{
    std::fputs("Usage: orvtool COMMAND [ARGUMENTS...]\n"
               "       orvtool COMMAND --help\n"
               "       orvtool --help\n"
               "\n"
               "Commands:\n",
        to);
    for (const OrvCommand& command : OrvCommands()) {
        std::string synopsis = std::string(command.name) + " " + command.arguments;
        if (synopsis.size() <= 24)
            std::fprintf(to, "  %-24s %s\n", synopsis.c_str(), command.summary);
        else
            std::fprintf(to, "  %s\n  %-24s %s\n", synopsis.c_str(), "", command.summary);
    }
}

void PrintCommandUsage(const OrvCommand& command, std::FILE* to)
{
    std::fprintf(to, "Usage: orvtool %s %s\n%s\n", command.name, command.arguments, command.summary);
}

const OrvCommand* FindCommand(const std::string& name)
{
    for (const OrvCommand& command : OrvCommands())
        if (name == command.name)
            return &command;
    return nullptr;
}

} // namespace

const std::vector<OrvCommand>& OrvCommands()
{
    static const std::vector<OrvCommand> commands = {
        { "report", "FILE...", "Print the fields of stored records (.VOC) as text.", OrvReport },
        { "integrate",
            "FILE [--filter N] [--auto|--manual] [--slope-up U] [--slope-down D] [--min-height H] [--min-area A] "
            "[--delay S] [--write]",
            "Re-integrate an analysis (.PID, .ECD) with its own integration method, the options overriding it "
            "(filter 1 high to 4 low filtering; slopes in mV/s, height in mV, area in mV.s, delay in s); print the "
            "peak report; with --write save the file.",
            OrvIntegrate },
    };
    return commands;
}

int OrvToolMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return OrvUsage;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        const OrvCommand* command = args.size() > 1 ? FindCommand(args[1]) : nullptr;
        if (command)
            PrintCommandUsage(*command, stdout);
        else
            PrintUsage(stdout);
        return OrvOk;
    }
    const OrvCommand* command = FindCommand(args[0]);
    if (!command) {
        OrvError("unknown command \"%s\" (see orvtool --help)", OrvPrintable(args[0]).c_str());
        return OrvUsage;
    }
    args.erase(args.begin());
    if (!args.empty() && IsHelp(args[0])) {
        PrintCommandUsage(*command, stdout);
        return OrvOk;
    }
    // Messages of the data library (file errors) go to standard error.
    QuelSetMessageHook([](const CString& text) { OrvError("%s", text.c_str()); });
    int result = command->run(args);
    std::fflush(stdout);
    return result;
}

void OrvError(const char* format, ...)
{
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    std::fprintf(stderr, "orvtool: %s\n", text.c_str());
}

std::string OrvPrintable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string OrvFloat(float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
