/*
 * Builds a quoted shell command, reads its standard output through a pipe and its standard error
 * from a scratch file, and returns both with the exit code.
 */
#pragma once
// Runs a command-line program with arguments and collects its exit code,
// standard output and standard error.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ShellQuoted(const std::string& arg)
{
    // Each single quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// errPath: a scratch file for standard error.
inline ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errPath)
{
    std::string command = ShellQuoted(program);
    for (const std::string& arg : args)
        command += " " + ShellQuoted(arg);
    // popen gives only standard output, so standard error goes through a file, read after pclose
    // has waited for the end.
    command += " 2>" + ShellQuoted(errPath);
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    // Anything but a normal exit gives -1, as does a failed popen.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath, std::ios::binary);
    run.err.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return run;
}
