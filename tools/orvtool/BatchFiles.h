#pragma once
// Many analyses at once for the orvtool batch commands: the files named and
// the analyses found below the directories named, and a progress line on a
// terminal.

#include <cstddef>
#include <string>
#include <vector>

// The files of args: each file as given, each directory walked (with its
// subdirectories) for analysis files (.PID, .ECD, any case), sorted by path.
// A name that is neither is reported and counted in missing.
std::vector<std::string> OrvCollectAnalyses(const std::vector<std::string>& args, int& missing);

// "[i/n] name" on standard error while it is a terminal, rewritten in place;
// nothing otherwise.
class COrvProgress
{
public:
    explicit COrvProgress(size_t total);
    ~COrvProgress();
    void Step(const std::string& name);

private:
    size_t m_total;
    size_t m_done = 0;
    bool m_terminal;
};
