// Memory and time of reading large record files: peak resident memory above
// the reader's start, per file, each read in its own process.
//   bench_file_read_memory [MB]    (default 15: just below the 16 MB limit)
// Cases: an analysis whose tag string fills the file (the worst case of one
// value), an assay of many library blocks (a long file of small values), and
// the same size of random bytes read as an assay (refused).

#include "data/Chromatogram.h"
#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "quelio/ArchiveFile.h"
#include "services/UiServices.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Measure(const char* what, const std::string& path, int (*read)(const std::string&))
{
    const auto size = std::filesystem::file_size(path);
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        QuelSetMessageHook([](const CString&) {});
        const long before = PeakKilobytes();
        const auto start = std::chrono::steady_clock::now();
        int ok = read(path);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const long grown = PeakKilobytes() - before;
        std::printf("%-34s file %6.1f MB  read %-3s  peak memory +%7.1f MB (%4.2f x the file)  %7.1f ms\n", what,
            static_cast<double>(size) / 1e6, ok ? "yes" : "no", static_cast<double>(grown) / 1024.0,
            static_cast<double>(grown) * 1024.0 / static_cast<double>(size), ms);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

int ReadAnalysis(const std::string& path)
{
    CChromatogram c;
    return c.Load(CString(path), 1);
}

int ReadAssay(const std::string& path)
{
    CGravikDoc doc;
    return doc.OpenAssay(CString(path));
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 15.0;
    const size_t bytes = static_cast<size_t>(megabytes * 1e6);
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    // An analysis with one huge tag.
    {
        CChromatogram c;
        c.SetTag(CString(bytes, 'T'));
        c.Save(CString((dir / "tag.PID").string()));
    }
    Measure("analysis with one huge tag", (dir / "tag.PID").string(), ReadAnalysis);

    // An assay of unknown blocks and library lines up to the size.
    {
        std::ofstream out(dir / "long.APP", std::ios::binary);
        out << "[Assay Info]\r\n\"AssayName\" \"long\"\r\n";
        size_t written = 40;
        for (int i = 0; written < bytes; ++i) {
            const std::string line = "[Block " + std::to_string(i) + "]\r\n\"Value\" 1 2 3 4 5 6 7 8 9\r\n";
            out << line;
            written += line.size();
        }
    }
    Measure("assay of many small blocks", (dir / "long.APP").string(), ReadAssay);

    {
        std::ofstream out(dir / "random.APP", std::ios::binary);
        unsigned x = 1;
        for (size_t i = 0; i < bytes; ++i) {
            x = x * 1103515245u + 12345u;
            out.put(static_cast<char>(x >> 16));
        }
    }
    Measure("random bytes as an assay", (dir / "random.APP").string(), ReadAssay);

    std::filesystem::remove_all(dir);
    return 0;
}
