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

// The names of args with each directory replaced by the files below it (its
// subdirectories included) whose extension is one of extensions (upper case,
// with the dot; compared in any case), sorted by path. Every other name is
// kept as given, so that its reader reports it when it cannot be read. A
// directory that cannot be walked to the end, or holds no such file, is
// reported and counted in failed.
std::vector<std::string> OrvExpandDirectories(
    const std::vector<std::string>& args, const std::vector<std::string>& extensions, int& failed);

// "[i/n] name" on standard error while it is a terminal, rewritten in place;
// nothing otherwise. The line is taken away before an error message and
// before output on standard output (OrvClearProgressLine), so neither lands
// on it.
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

// Takes the progress line off the terminal when one is shown; standard
// output is flushed first.
void OrvClearProgressLine();
