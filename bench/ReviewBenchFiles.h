/*
 * Generates and integrates one synthetic run, then saves it once per file, changing only the time,
 * tag, detector and name, so that the costly work is done a single time. The directory name
 * carries the process ID, which keeps benchmarks running side by side apart. Removing the
 * directory is left to the caller.
 */
#pragma once
// The data directory of the review benchmarks: full analyses with samples and
// about a dozen peaks, spread over a year, under names the instrument gives.

#include "data/Chromatogram.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"

#include <filesystem>
#include <string>

#include <unistd.h>

inline std::filesystem::path WriteReviewBenchFiles(int files)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("orvane-review-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Synthetic::Run run;
    for (int i = 0; i < 12; ++i)
        run.peaks.push_back({ 40.0 + 60.0 * i, 10.0 + i, 1.5 + 0.1 * i, 1.2 });
    run.noise = 0.02;
    const Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(
        static_cast<int>(samples.stored.size()), samples.stored.data(), static_cast<int>(samples.stored.size()) - 1);
    c.SetMode(1);
    c.SetAutoMinHeight(1.0f);
    Integrate(c);
    CString assay = "BTEX-FIELD";
    c.SetAssayName(assay);
    c.SetInstrument("PX-0417");
    for (int i = 0; i < files; ++i) {
        // Days stop at 28, so that they exist in every month. File 100 gets 17 May 2026 04:40. The
        // times repeat after 840 files, so a larger set holds equal ones.
        c.SetTime(CQuelTime(2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0));
        c.SetTag(QuelFormat("WELL-%03d", i % 97));
        c.SetDetector(i % 5 ? 1 : 0);
        c.Save((dir / QuelFormat("%08d.%s", i, i % 5 ? "PID" : "ECD")).string());
    }
    return dir;
}
