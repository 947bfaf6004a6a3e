// The program on hostile files from its command line: a FIFO or device given
// as the file to open is refused at once, and pictures that cannot be written
// (a full disk) are each reported, exit non-zero and leave no empty file.

#include "FileBytes.h"
#include "HostileFiles.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs the program off screen with its own configuration, under a time limit.
ToolRun RunOrvsys(const std::vector<std::string>& args, const TempDir& dir)
{
    std::vector<std::string> words = { "env", "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir.File("config"),
        "timeout", "-k", "5", "60", ORVSYS_PATH };
    words.insert(words.end(), args.begin(), args.end());
    return RunShellCommand(ShellWords(words) + " </dev/null", dir.File("err.txt"));
}

TEST(OrvsysFiles, AFifoOrDeviceOnTheCommandLineIsRefusedWithoutWaiting)
{
    for (Hostile kind : { Hostile::Fifo, Hostile::Zero, Hostile::Directory }) {
        SCOPED_TRACE(HostileName(kind));
        TempDir dir;
        const std::string file = dir.File("X.APP");
        std::string why;
        ASSERT_TRUE(MakeHostile(kind, file, dir.File("victim"), why));
        ToolRun run = RunOrvsys({ file, "--screenshot", dir.File("shots") }, dir);
        EXPECT_NE(run.exitCode, 124) << "waited on " << file;
        EXPECT_NE(run.err.find("Could not open file \"" + file + "\"!"), std::string::npos) << run.err;
    }
}

TEST(OrvsysFiles, PicturesThatDoNotFitAreReportedAndLeaveNoEmptyFile)
{
    TempDir dir;
    FullFileSystem small(dir.File("small"));
    if (!small.Ready())
        GTEST_SKIP() << "full file system: " << small.WhyNot();
    // The pictures a run with room writes.
    ToolRun roomy = RunOrvsys({ "--screenshot", dir.File("roomy") }, dir);
    ASSERT_EQ(roomy.exitCode, 0) << roomy.err;
    size_t pictures = 0;
    std::error_code listed;
    for (const auto& entry : fs::directory_iterator(dir.File("roomy"), listed))
        pictures += entry.path().extension() == ".png";
    ASSERT_GE(pictures, 12u);

    small.Fill();
    ToolRun run = RunOrvsys({ "--screenshot", dir.File("small/shots") }, dir);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    size_t reported = 0;
    for (size_t at = run.err.find("cannot write "); at != std::string::npos; at = run.err.find("cannot write ", at + 1))
        ++reported;
    size_t written = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir.File("small/shots"), ec)) {
        EXPECT_GT(fs::file_size(entry.path()), 0u) << entry.path();
        EXPECT_NE(run.out.find(entry.path().string()), std::string::npos);
        ++written;
    }
    EXPECT_GT(reported, 0u) << run.err;
    EXPECT_EQ(reported + written, pictures) << run.out << run.err;
}

} // namespace
