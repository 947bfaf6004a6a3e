// Re-integrates stored analysis files end to end, as "orvtool integrate
// --write" does: load with samples, integrate, save. Prints the figures.
// Usage: bench_reintegrate_files [FILES] [DIR]   (default 10000 files in a
// temporary directory, removed afterwards)

#include "data/Chromatogram.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Prepares every file first and times only the load, integrate and save of each, so that writing
// the set stays out of the figures. Exits with 0 when no file failed and with 1 otherwise.
int main(int argc, char** argv)
{
    int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2])
                                         : std::filesystem::temp_directory_path() / "orvane-reintegrate-bench";
    std::filesystem::create_directories(dir);

    // One full-length analysis with 20 peaks, stored under every name.
    Synthetic::Run run;
    for (int i = 0; i < 20; ++i)
        run.peaks.push_back({ 40.0 + 150.0 * i, 20.0 + i, 1.5 + 0.2 * i, 1.2 });
    run.noise = 0.02;
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram source;
    source.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
        static_cast<float>(samples.packFactor));
    source.SetMode(1);
    source.SetAutoMinHeight(1.0f);
    Integrate(source);
    for (int i = 0; i < files; ++i)
        source.Save(CString((dir / ("A" + std::to_string(i) + ".PID")).string()));

    auto start = std::chrono::steady_clock::now();
    int peaks = 0, failures = 0;
    for (int i = 0; i < files; ++i) {
        CString path((dir / ("A" + std::to_string(i) + ".PID")).string());
        // A new object for each file, so that nothing of one analysis carries over into the next.
        // A failed load skips the other two steps and adds no peaks.
        CChromatogram c;
        if (!c.Load(path, 1)) {
            ++failures;
            continue;
        }
        peaks += Integrate(c);
        if (!c.Save(path))
            ++failures;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The peak figure is a whole-number mean over all files, failed ones included: nine files of
    // 20 peaks and one that did not load print 180 / 10 = 18. The test of files keeps a count of 0
    // out of the integer division.
    std::printf("re-integrated %d files (%d samples, %d peaks each) in %.2f s: %.0f files/s, %.3f ms per file; "
                "%d failures\n",
        files, source.GetRawStop(), files ? peaks / files : 0, seconds, files / seconds, 1000.0 * seconds / files,
        failures);
    if (argc <= 2)
        std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
