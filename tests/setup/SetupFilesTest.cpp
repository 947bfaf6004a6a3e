// The installer's file writes: permissions of a copied program, and a second
// user racing them in a directory everyone can write.

#include "SetupFiles.h"
#include "SecondUserRace.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

// Exercises the two file-writing calls of the installer on real files, first alone and then while
// a second user interferes. The first test follows mode bits and contents through a copy, a
// replacement and a failed copy. The second wraps both calls as interchangeable writers, runs each
// through the same race and judges the counters that come back.
TEST(SetupFiles, ACopiedProgramStaysExecutableAndAReplacedFileKeepsItsMode)
{
    TempDir dir;
    const std::string program = dir.File("Orvsys");
    WriteBytes(program, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // The umask belongs to the whole process, so it is fixed for the copy to make the expected
    // mode independent of the caller's shell, then put back.
    const mode_t mask = ::umask(022);
    std::string error;
    ASSERT_TRUE(SetupCopyFile(program, dir.File("bin/Orvsys"), error)) << error;
    ::umask(mask);
    struct stat status = {};
    ASSERT_EQ(::stat(dir.File("bin/Orvsys").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    EXPECT_EQ(ReadBytes(dir.File("bin/Orvsys")), "#!/bin/sh\n");

    const std::string entry = dir.File("applications/orvane.desktop");
    ASSERT_TRUE(SetupWriteFile(entry, "old", error)) << error;
    // 0640 is not what a newly created file would get under the usual mask of 022 (0644), so
    // finding it after the second write shows that the mode was carried over.
    ASSERT_EQ(::chmod(entry.c_str(), 0640), 0);
    ASSERT_TRUE(SetupWriteFile(entry, "[Desktop Entry]\n", error)) << error;
    ASSERT_EQ(::stat(entry.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_FALSE(SetupCopyFile(dir.File("missing"), dir.File("bin/x"), error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(SetupFiles, ASecondUserCannotRedirectTheInstallersWrites)
{
    SecondUserRace race;
    // A non-empty text is the reason the race cannot be run here; it skips the test instead of
    // failing it.
    if (!race.Skipped().empty())
        GTEST_SKIP() << race.Skipped();
    const std::string source = race.Private("Orvsys");
    WriteBytes(source, "#!/bin/sh\nexec true\n");
    const std::string text = "[Desktop Entry]\nName=Orvane\n";
    struct Writer
    {
        const char* name;
        std::function<bool(const std::string&)> save;
        std::string expected;
    } writers[] = {
        { "menu entry",
            [&](const std::string& path) {
                std::string error;
                return SetupWriteFile(path, text, error);
            },
            text },
        { "program copy",
            [&](const std::string& path) {
                std::string error;
                return SetupCopyFile(source, path, error);
            },
            ReadBytes(source) },
    };
    for (const Writer& writer : writers) {
        // The callback compares the complete contents with what this writer should have produced,
        // so a partial file does not match.
        const RaceCounts counts = race.Run(
            "installed", 40, writer.save, [&](const std::string& bytes) { return bytes == writer.expected; });
        std::printf("installer %-12s saves %d  stored %d  swaps %d  victims overwritten %d  wrong %d  links "
                    "followed %d\n",
            writer.name, counts.saves, counts.done, counts.swaps, counts.victimsOverwritten, counts.wrongDestinations,
            counts.linksFollowed);
        EXPECT_EQ(counts.victimsOverwritten, 0) << writer.name;
        EXPECT_EQ(counts.wrongDestinations, 0) << writer.name;
        EXPECT_EQ(counts.linksFollowed, 0) << writer.name;
        // Without this, a writer that refused each save would pass the three zero checks. With 40
        // saves, at least 21 must be stored.
        EXPECT_GT(counts.done, counts.saves / 2) << writer.name;
    }
}

} // namespace
