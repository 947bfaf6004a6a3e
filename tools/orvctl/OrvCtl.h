#pragma once
// orvctl: a command-line client of the inter-application interface, for
// scripts: request an item, poke data, execute a command, list the services.
// Exit codes and messages are part of its interface (docs/interapp.md).

#include <string>
#include <vector>

enum OrvCtlExit : int {
    OrvCtlOk = 0, // done: acknowledged, or the data was written
    OrvCtlNegative = 1, // the server answered with a negative reply
    OrvCtlUsage = 2, // wrong command line or unreadable file; nothing sent
    OrvCtlNoServer = 3, // no such service is running
    OrvCtlTimedOut = 4, // no reply within the time-out
    OrvCtlFailed = 5, // the connection broke or the reply was not understood
};

// Runs orvctl on its arguments (without the program name); returns the exit code.
int OrvCtlMain(const std::vector<std::string>& args);

// Empty when command is one the program knows, with arguments it takes;
// otherwise what is wrong (the program acknowledges any line, so orvctl
// checks).
std::string OrvCtlCheckCommand(const std::string& command, const std::vector<std::string>& args);
// The execute data for command and its arguments: one archive value line.
std::string OrvCtlCommandLine(const std::string& command, const std::vector<std::string>& args);
