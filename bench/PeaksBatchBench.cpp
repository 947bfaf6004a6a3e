// orvtool peaks over a directory of 10,000 analyses (copies of an example
// analysis under other names), on a warm cache: prints the seconds of a cold
// and a warm run. Usage: bench_peaks_batch ORVTOOL EXAMPLE.PID [COUNT]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: bench_peaks_batch ORVTOOL EXAMPLE.PID [COUNT]\n");
        return 2;
    }
    const std::string orvtool = argv[1];
    const int count = argc > 3 ? std::atoi(argv[3]) : 10000;
    fs::path dir = fs::temp_directory_path() / ("orvane-peaks-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "A%07d.PID", i);
        fs::copy_file(argv[2], dir / name, fs::copy_options::overwrite_existing);
    }
    const std::string command = orvtool + " peaks '" + dir.string() + "' --csv > /dev/null";
    for (const char* run : { "first", "warm" }) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(command.c_str());
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("orvtool peaks, %d analyses, %s run: %.2f s (status %d; target under 5 s warm)\n", count, run,
            seconds, status);
    }
    fs::remove_all(dir);
    return 0;
}
