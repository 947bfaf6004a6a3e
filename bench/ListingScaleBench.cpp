// The review listing against a raw read of the same files, at 1,000, 10,000
// and 50,000 one-hour analyses (about 22 KB each), warm cache:
// - header-only load: the listing filled and every entry read, against a loop
//   that opens, reads and closes each file (target: within 1.5x);
// - first screen: the listing filled and the rows of one screen read, at
//   1,000 and 100,000 names (target: 100,000 within 2x of 1,000);
// - full sort of 50,000 rows by Date, every entry read (target: < 300 ms),
//   against the raw read of the same files.
// Each line prints the anchor, the figure and their ratio (medians of the
// rounds). Usage: bench_listing_scale [rounds]; run pinned to one core
// (taskset -c N) for steady figures. The files are written to a temporary
// directory and removed at the end.

#include "ReviewBenchFiles.h"
#include "quelio/FileOps.h"
#include "review/LogListing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kScreenRows = 40;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::string> Paths(const fs::path& dir)
{
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(dir))
        paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

size_t RawRead(const std::vector<std::string>& paths)
{
    static std::vector<char> buffer(64 * 1024);
    size_t bytes = 0;
    for (const std::string& p : paths) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            bytes += static_cast<size_t>(got);
        ::close(fd);
    }
    return bytes;
}

void ReadAllEntries(const fs::path& dir)
{
    LogListing listing;
    listing.Fill(dir.string(), "GC & TVOC");
    listing.ReadAll();
}

void FirstScreen(const fs::path& dir)
{
    LogListing listing;
    listing.Fill(dir.string(), "GC & TVOC");
    size_t chars = 0;
    for (int row = 0; row < kScreenRows && row < listing.GetCount(); ++row)
        for (int col = 0; col < LogListEntry::kColumnCount; ++col)
            chars += listing.At(row).GetColumnText(col).size();
    if (chars == 0)
        std::abort();
}

void SortAll(const fs::path& dir)
{
    LogListing listing;
    listing.Fill(dir.string(), "GC & TVOC");
    std::vector<int> order(static_cast<size_t>(listing.GetCount()));
    std::iota(order.begin(), order.end(), 0);
    listing.Sort(order, 1);
}

// A directory of `names` hard links to the files of source, so that a large
// folder costs no disk.
fs::path LinkedDirectory(const fs::path& source, int names)
{
    const fs::path dir = source.string() + "-links";
    fs::create_directories(dir);
    const std::vector<std::string> files = Paths(source);
    for (int i = 0; i < names; ++i) {
        const std::string& from = files[static_cast<size_t>(i) % files.size()];
        const fs::path to = dir / QuelFormat("%08d.%s", i, i % 5 ? "PID" : "ECD");
        fs::create_hard_link(from, to);
    }
    return dir;
}

void Line(const char* what, const char* unit, double anchor, double figure)
{
    std::printf(
        "%-34s anchor %10.3f %-8s figure %10.3f %-8s ratio %6.2f\n", what, anchor, unit, figure, unit, figure / anchor);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The files are scratch: no flush to the disk per file.
    QuelFileOps& ops = QuelFileOperations();
    const QuelFileOps saved = ops;
    ops.fsync = [](int) { return 0; };

    const fs::path dir = WriteReviewBenchFiles(50000);
    ops = saved;
    const std::vector<std::string> all = Paths(dir);
    std::printf("%zu files, %ju bytes each, %d rounds, medians\n", all.size(),
        static_cast<uintmax_t>(fs::file_size(all.front())), rounds);

    for (int count : { 1000, 10000, 50000 }) {
        const fs::path part = dir.string() + "-" + std::to_string(count);
        fs::create_directories(part);
        for (int i = 0; i < count; ++i)
            fs::create_hard_link(all[static_cast<size_t>(i)], part / fs::path(all[static_cast<size_t>(i)]).filename());
        const std::vector<std::string> paths = Paths(part);
        RawRead(paths);
        ReadAllEntries(part);
        std::vector<double> raw, load;
        for (int r = 0; r < rounds; ++r) {
            raw.push_back(Seconds([&] { RawRead(paths); }));
            load.push_back(Seconds([&] { ReadAllEntries(part); }));
        }
        const std::string what = "header-only load, " + std::to_string(count) + " files";
        Line(what.c_str(), "us/file", Median(raw) * 1e6 / count, Median(load) * 1e6 / count);
        if (count == 50000) {
            std::vector<double> sort;
            for (int r = 0; r < rounds; ++r)
                sort.push_back(Seconds([&] { SortAll(part); }));
            Line("full sort by Date, 50000 rows", "ms", Median(raw) * 1e3, Median(sort) * 1e3);
        }
        fs::remove_all(part);
    }

    const fs::path small = dir.string() + "-1000";
    fs::create_directories(small);
    for (int i = 0; i < 1000; ++i)
        fs::create_hard_link(all[static_cast<size_t>(i)], small / fs::path(all[static_cast<size_t>(i)]).filename());
    const fs::path large = LinkedDirectory(dir, 100000);
    FirstScreen(small);
    FirstScreen(large);
    std::vector<double> first1k, first100k;
    for (int r = 0; r < rounds; ++r) {
        first1k.push_back(Seconds([&] { FirstScreen(small); }));
        first100k.push_back(Seconds([&] { FirstScreen(large); }));
    }
    Line("first screen, 1000 vs 100000 names", "ms", Median(first1k) * 1e3, Median(first100k) * 1e3);

    std::error_code ec;
    fs::remove_all(small, ec);
    fs::remove_all(large, ec);
    fs::remove_all(dir, ec);
    return 0;
}
