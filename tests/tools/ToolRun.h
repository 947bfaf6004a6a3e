#pragma once
// Runs the orvtool binary through the shell and collects its exit code,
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
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a command line (its words already quoted) with standard error going
// through the file errPath.
inline ToolRun RunShellCommand(const std::string& command, const std::string& errPath)
{
    ToolRun run;
    std::FILE* pipe = popen((command + " 2>" + ShellQuoted(errPath)).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(errPath);
    return run;
}

// The words of a command, each quoted for the shell.
inline std::string ShellWords(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + ShellQuoted(word);
    return line;
}

#ifdef ORVTOOL_PATH
inline ToolRun RunOrvTool(const std::vector<std::string>& args, const std::string& errPath)
{
    std::vector<std::string> words = { ORVTOOL_PATH };
    words.insert(words.end(), args.begin(), args.end());
    return RunShellCommand(ShellWords(words), errPath);
}
#endif
