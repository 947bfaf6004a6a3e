// Every writer of the program, raced by a second local user who replaces each
// temporary name in a directory everyone can write by a link to a private
// file of the writer's: the private file is never changed, and a save is
// reported as done only when the destination holds what was written.

#include "SecondUserRace.h"
#include "data/AndiFormat.h"
#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "data/QuelMessage.h"
#include "data/VOCAnalysis.h"
#include "integrator/SyntheticChromatogram.h"
#include "quelio/ArchiveFile.h"
#include "quelio/AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

CChromatogram Analysis()
{
    Synthetic::Run run;
    run.storedCount = 600;
    run.peaks = { { 40.0, 30.0, 1.0, 1.2 } };
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount - 1,
        static_cast<float>(samples.packFactor));
    c.SetTime(CQuelTime(2001, 2, 3, 4, 5, 6));
    c.SetAssayName("BTEX.APP");
    CPeak peak;
    peak.SetName("Benzene");
    peak.SetRetentionTime(40.0f);
    peak.SetStartTime(37.0f);
    peak.SetEndTime(44.0f);
    peak.SetArea(91.0f);
    c.AddPeak(peak);
    return c;
}

struct Writer
{
    const char* name;
    const char* file;
    std::function<bool(const std::string&)> save;
    bool stamped = false; // holds the time it was written: compared by size and signature
};

std::vector<Writer> Writers()
{
    return {
        { "atomic file", "dump.bin",
            [](const std::string& path) {
                static const std::string bytes(3000, 'd');
                return CAtomicFile::WriteWhole(path.c_str(), bytes.data(), bytes.size()) == 1;
            } },
        { "archive file", "entry.LOG",
            [](const std::string& path) {
                CArchiveFile out;
                if (!out.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite))
                    return false;
                out << "Entry" << 42 << "\r\n";
                return out.Close() == 1;
            } },
        { "analysis", "run.PID",
            [](const std::string& path) {
                CChromatogram c = Analysis();
                return c.Save(path.c_str()) == 1;
            } },
        { "VOC reading", "reading.VOC",
            [](const std::string& path) {
                CVOCAnalysis v;
                v.SetTime(1000000);
                v.SetConcentration(12.5f);
                return v.ArchiveOut(CString(path)) == 1;
            } },
        { "Tern export", "run.GC",
            [](const std::string& path) {
                CChromatogram c = Analysis();
                return c.SaveTernFormatFile(path.c_str()) == 1;
            } },
        { "LQ41 export", "run.LQ",
            [](const std::string& path) {
                CChromatogram c = Analysis();
                return c.SaveLQ41FormatFile(path.c_str()) == 1;
            } },
        { "ANDI export", "run.cdf",
            [](const std::string& path) {
                CChromatogram c = Analysis();
                return Andi::SaveAndiFile(c, path) == 1;
            },
            true },
    };
}

TEST(SecondUserRace, NoWriterIsRedirectedAndNoSaveIsFalselyReported)
{
    SecondUserRace race;
    if (!race.Skipped().empty())
        GTEST_SKIP() << race.Skipped();
    // Refused saves tell the user; here they only count.
    QuelMessageHook previous = QuelSetMessageHook([](const CString&) {});
    int swaps = 0;
    for (const Writer& writer : Writers()) {
        // What the writer stores, made where nobody else can write.
        const std::string reference = race.Private(writer.file);
        ASSERT_TRUE(writer.save(reference)) << writer.name;
        const std::string expected = ReadBytes(reference);
        for (ReplaceWay way : { ReplaceWay::Unnamed, ReplaceWay::NamedExchange, ReplaceWay::NamedRename }) {
            SCOPED_TRACE(std::string(writer.name) + ", " + ReplaceWayName(way));
            ReplaceWayScope scope(way);
            RaceCounts counts = race.Run(writer.file, 60, writer.save, [&](const std::string& bytes) {
                return writer.stamped ? bytes.size() == expected.size() && bytes.compare(0, 4, expected, 0, 4) == 0
                                      : bytes == expected;
            });
            std::printf("%-13s %-36s saves %3d  stored %3d  swaps %3d  victims overwritten %d  wrong %d  "
                        "links followed %d\n",
                writer.name, ReplaceWayName(way), counts.saves, counts.done, counts.swaps, counts.victimsOverwritten,
                counts.wrongDestinations, counts.linksFollowed);
            EXPECT_EQ(counts.victimsOverwritten, 0);
            EXPECT_EQ(counts.wrongDestinations, 0);
            EXPECT_EQ(counts.linksFollowed, 0);
            // With an unnamed temporary file the other user only sees a name
            // for an instant (when a file is replaced), so most saves work;
            // with a named one the swap always wins and the save fails.
            if (way == ReplaceWay::Unnamed)
                EXPECT_GT(counts.done, counts.saves / 2) << "the writer must still work while raced";
            else
                EXPECT_GT(counts.swaps, 0) << "the race must have been run";
            swaps += counts.swaps;
        }
    }
    std::printf("swaps tried in all: %d\n", swaps);
    QuelSetMessageHook(previous);
}

} // namespace
