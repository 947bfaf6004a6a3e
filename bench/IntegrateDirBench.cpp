// orvtool integrate over a directory of one-hour analyses (copies of one file
// written here) against a plain read of the same files (open, read, close) in
// this process, warm cache. Prints the
// anchor, the figure and their ratio (medians; target within 4x).
// Usage: bench_integrate_dir ORVTOOL [COUNT] [ROUNDS]   (default 10000, 3)

#include "ReviewBenchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template<typename Work> double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: bench_integrate_dir ORVTOOL [COUNT] [ROUNDS]\n");
        return 2;
    }
    const std::string orvtool = argv[1];
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const fs::path source = WriteReviewBenchFiles(1);
    const fs::path file = fs::directory_iterator(source)->path();
    const fs::path dir = source.string() + "-integrate";
    fs::create_directories(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path to = dir / QuelFormat("A%07d.PID", i);
        fs::copy_file(file, to);
        paths.push_back(to.string());
    }

    std::vector<char> buffer(64 * 1024);
    auto rawRead = [&] {
        for (const std::string& p : paths) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) { }
            if (fd >= 0)
                ::close(fd);
        }
    };
    const std::string command = orvtool + " integrate '" + dir.string() + "' > /dev/null 2>&1";
    int status = std::system(command.c_str()); // warms the cache
    std::vector<double> raw, tool;
    for (int r = 0; r < rounds; ++r) {
        raw.push_back(Seconds(rawRead));
        tool.push_back(Seconds([&] { status = std::system(command.c_str()); }));
    }
    const double anchor = Median(raw) * 1e6 / count;
    const double figure = Median(tool) * 1e6 / count;
    std::printf("orvtool integrate, %d analyses of %ju bytes (status %d): anchor plain read %.2f us/file, "
                "figure %.2f us/file, ratio %.2f (target <= 4)\n",
        count, static_cast<uintmax_t>(fs::file_size(file)), status, anchor, figure, figure / anchor);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(source, ec);
    return 0;
}
