// Every orvtool command pointed at hostile files: a clear message naming the
// file, a non-zero exit, nothing written, whatever was there left as it was,
// and no wait on a FIFO or device.

#include "HostileFiles.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "document/GravikDoc.h"
#include "integrator/SyntheticChromatogram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Type, mode, size, content and link target of every entry under a directory.
std::map<std::string, std::string> Snapshot(const fs::path& dir)
{
    // The error_code overloads are used throughout, so a directory that cannot be read does not
    // make the walk throw.
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        // lstat describes a link itself and not what it points to, so replacing a link by a
        // regular file shows up as a difference.
        struct stat s = {};
        ::lstat(path.c_str(), &s);
        // st_mode holds the file type as well as the permissions, so a FIFO turned into a file, or
        // 0444 turned into 0644, changes the entry.
        std::string what = std::to_string(s.st_mode) + ":" + std::to_string(s.st_size);
        // Only regular files below 1,000,000 bytes are opened. A FIFO or device is described by
        // its mode and size alone, since reading it could block the test.
        if (S_ISLNK(s.st_mode))
            what += ">" + fs::read_symlink(it->path(), ec).string();
        else if (S_ISREG(s.st_mode) && s.st_size < 1000000)
            what += "=" + ReadBytes(path);
        // Stops the walk from descending through anything that is not a real directory.
        if (S_ISLNK(s.st_mode) || !S_ISDIR(s.st_mode))
            it.disable_recursion_pending();
        entries[path] = what;
    }
    return entries;
}

// Runs orvtool under a time limit, so that a command that waits on its input
// fails the test instead of hanging it (exit 124).
ToolRun RunBounded(const std::vector<std::string>& args, const std::string& errPath)
{
    // timeout sends its signal after 30 seconds and kills the command 5 seconds later if it is
    // still running.
    std::vector<std::string> words = { "timeout", "-k", "5", "30", ORVTOOL_PATH };
    words.insert(words.end(), args.begin(), args.end());
    // Reading from /dev/null gives end of file at once, so a command that turns to standard input
    // does not wait for a terminal.
    return RunShellCommand(ShellWords(words) + " </dev/null", errPath);
}

// One command, with X standing for the hostile file (its extension given),
// and PID, GC, APP for good files of each kind.
struct Command
{
    std::vector<std::string> args;
    const char* extension;
    bool writes; // X is the destination, not the input
};

// Each row runs once for each kind in kInputs, or in kDestinations when its last field is true.
// The convert rows that read X also name an OUT file, so a result written despite the bad input
// would appear in the case's directory.
const Command kCommands[] = {
    { { "report", "X" }, ".PID", false }, { { "report", "X" }, ".VOC", false }, { { "samples", "X" }, ".PID", false },
    { { "integrate", "X", "--write" }, ".PID", false }, { { "convert", "X", "OUT.GC" }, ".PID", false },
    { { "convert", "X", "OUT.PID" }, ".GC", false }, { { "assay", "X" }, ".APP", false },
    { { "identify", "X", "--assay", "APP", "--write" }, ".PID", false },
    { { "identify", "PID", "--assay", "X" }, ".APP", false },
    { { "send-assay", "X", "--dump", "DUMP" }, ".APP", false }, { { "convert", "PID", "X" }, ".GC", true },
    { { "convert", "PID", "X" }, ".RAW", true }, { { "convert", "GC", "X" }, ".PID", true },
    { { "integrate", "PID", "--write" }, ".PID", true }, // X is the good analysis itself
};

// A read-only file can still be read and a full disk matters only to a writer, so these two kinds
// are listed as destinations and not as inputs.
const Hostile kInputs[] = { Hostile::DanglingLink, Hostile::Device, Hostile::Fifo, Hostile::Directory, Hostile::Empty,
    Hostile::Random, Hostile::Zero };
const Hostile kDestinations[] = { Hostile::DanglingLink, Hostile::ReadOnly, Hostile::Device, Hostile::Fifo,
    Hostile::Directory, Hostile::Zero, Hostile::FullDisk };

// SetUp makes one good analysis in each format and one good assay in m_good, outside the
// directories that hold the hostile files. The table test snapshots both places around each
// command, so damage to a good input is noticed as well as damage to the target.
class OrvHostileFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directory(m_good.Path() / "good");
        m_pid = m_good.File("good/RUN1.PID");
        m_gc = m_good.File("good/RUN1.GC");
        m_app = m_good.File("good/BTEX.APP");
        Synthetic::Run run;
        run.storedCount = 1500;
        run.baseline = 2.0;
        run.peaks = { { 30.0, 30.0, 1.0, 1.0 }, { 70.0, 8.0, 1.5, 1.0 } };
        Synthetic::Samples samples = Synthetic::Generate(run);
        CChromatogram c;
        // The samples are stored packed, so the factor that Generate chose must go in with them.
        c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
            static_cast<float>(samples.packFactor));
        c.SetDetector(1);
        c.SetMode(0);
        c.SetManualMinHeight(1.0f);
        ASSERT_TRUE(c.Save(CString(m_pid)));
        // Written from the same chromatogram as the PID file, so this file also serves as the
        // expected result of converting that one.
        ASSERT_TRUE(c.SaveTernFormatFile(m_gc.c_str()));
        // Declared before the document, so it is destroyed after it.
        ScriptedUiServices ui;
        CGravikDoc doc;
        doc.SetDetector(CGravikDoc::kDetectorPID);
        doc.AddCompound(MakeCompound());
        ASSERT_EQ(doc.SaveAssay(CString(m_app)), 1);
    }

    static CLibraryCompound MakeCompound()
    {
        CLibraryCompound benzene;
        benzene.SetFields("Benzene", 100.0f, 30.0f, 1, 0, 1, 10.0f, 10.0f, kCalibrateClosest, 0);
        return benzene;
    }

    // The arguments with X, PID, GC, APP, OUT..., DUMP put in.
    std::vector<std::string> Arguments(const Command& c, const std::string& x, const std::string& dir) const
    {
        std::vector<std::string> args;
        // Placeholders must match a whole argument, except OUT, which is matched as a prefix so
        // that the extension is kept: "OUT.GC" becomes dir + "/OUT.GC". Options such as "--write"
        // pass through unchanged. Outputs land beside the hostile file, inside the directory the
        // snapshot covers.
        for (const std::string& a : c.args) {
            if (a == "X")
                args.push_back(x);
            else if (a == "PID")
                args.push_back(c.writes && c.args[0] == "integrate" ? x : m_pid);
            else if (a == "GC")
                args.push_back(m_gc);
            else if (a == "APP")
                args.push_back(m_app);
            else if (a.rfind("OUT", 0) == 0 || a == "DUMP")
                args.push_back(dir + "/" + a);
            else
                args.push_back(a);
        }
        return args;
    }

    std::string m_pid, m_gc, m_app;
    TempDir m_good;
};

TEST_F(OrvHostileFiles, EveryCommandRefusesWithAReasonAndChangesNothing)
{
    int cases = 0;
    for (const Command& command : kCommands) {
        // This row has no X among its arguments: Arguments puts the hostile path in place of PID,
        // because the file is both source and destination.
        const bool integrateOwn = command.writes && command.args[0] == "integrate";
        for (Hostile kind : command.writes ? std::vector<Hostile>(std::begin(kDestinations), std::end(kDestinations))
                                           : std::vector<Hostile>(std::begin(kInputs), std::end(kInputs))) {
            // integrate --write reads its destination first: the input cases
            // cover it, except a read-only and a full-disk destination.
            if (integrateOwn && kind != Hostile::ReadOnly && kind != Hostile::FullDisk)
                continue;
            SCOPED_TRACE(command.args[0] + " " + command.extension + " " + HostileName(kind));
            // A fresh directory for each case, so nothing left by one command can affect the next
            // snapshot.
            TempDir dir;
            std::string base = dir.Path().string();
            // Declared after dir and therefore destroyed first: the small file system inside the
            // directory is released before the directory is removed.
            std::unique_ptr<FullFileSystem> full;
            if (kind == Hostile::FullDisk) {
                full = std::make_unique<FullFileSystem>(dir.File("small"));
                if (!full->Ready()) {
                    std::printf("skipped (full file system): %s\n", full->WhyNot().c_str());
                    continue;
                }
                base = dir.File("small");
            }
            const std::string x = base + "/X" + command.extension;
            std::string why;
            // These cases need a good file at X. For integrate it must be readable, so that the
            // refusal comes from the write; for convert on a full disk it is the existing file
            // that has to survive.
            if (kind == Hostile::FullDisk || (integrateOwn && kind == Hostile::ReadOnly)) {
                fs::copy_file(m_pid, x);
                if (kind == Hostile::ReadOnly)
                    ::chmod(x.c_str(), 0444);
                // Filled after the copy, since the copy itself needs room.
                if (full)
                    full->Fill();
            } else {
                ASSERT_TRUE(MakeHostile(kind, x, base + "/victim", why)) << why;
            }
            // Taken after the setup and just before the command, so a difference can only come
            // from the run.
            const auto before = Snapshot(dir.Path());
            const auto goodBefore = Snapshot(m_good.Path());

            ToolRun run = RunBounded(Arguments(command, x, base), m_good.File("err.txt"));
            ++cases;
            // Exactly 1, so a run stopped by the time limit, which ends with 124, fails here too.
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            // The message names the file, with a reason after it.
            EXPECT_NE(run.err.find(x), std::string::npos) << run.err;
            // rfind with position 0 looks at the start only, so this asks whether the message
            // begins with the program's name.
            EXPECT_EQ(run.err.rfind("orvtool: ", 0), 0u) << run.err;
            // A report that begins before the file turns out to be bad would leave output that
            // looks like a result.
            if (!command.writes) {
                EXPECT_EQ(run.out.find("REPORT"), std::string::npos) << run.out;
            }
            EXPECT_EQ(Snapshot(dir.Path()), before);
            // The captured messages are stored in m_good, so the file has to go before that
            // directory is compared with its earlier snapshot.
            fs::remove(m_good.File("err.txt"));
            EXPECT_EQ(Snapshot(m_good.Path()), goodBefore);
            if (std::getenv("ORVANE_SHOW_MESSAGES"))
                std::printf("%s", run.err.c_str());
        }
    }
    // Ten reading rows by seven inputs give 70 cases, three convert rows by seven destinations 21,
    // and integrate over its own file 2, so 93 with the full-disk cases run. The floor catches a
    // loop that passes because it tested little.
    EXPECT_GE(cases, 90);
}

TEST_F(OrvHostileFiles, SourceAndDestinationThatAreOneFileAreRefused)
{
    TempDir dir;
    const std::string gc = dir.File("run.GC");
    const std::string pid = dir.File("run.PID");
    fs::copy_file(m_gc, gc);
    fs::copy_file(m_pid, pid);
    // Relative link targets are resolved from the link's own directory. The aliases carry the
    // other format's extension, so the names look like an ordinary conversion while both lead to
    // one file.
    ASSERT_EQ(::symlink("run.GC", dir.File("alias.PID").c_str()), 0);
    ASSERT_EQ(::symlink("run.PID", dir.File("alias.GC").c_str()), 0);
    const auto before = Snapshot(dir.Path());
    // Covers the same path twice, a link in each direction, and a "/./" spelling, so comparing the
    // path strings would not be enough.
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "convert", gc, gc }, { "convert", gc, dir.File("alias.PID") },
            { "convert", pid, dir.File("alias.GC") }, { "convert", pid, dir.Path().string() + "/./run.PID" } }) {
        SCOPED_TRACE(args[2]);
        ToolRun run = RunBounded(args, m_good.File("err.txt"));
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find("same file"), std::string::npos) << run.err;
        // Opening the destination for writing before the check would already have emptied the
        // source.
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

TEST_F(OrvHostileFiles, WritesGoThroughLinksKeepModesAndTakeLongNames)
{
    TempDir dir;
    // A 0600 destination stays 0600; a link stays a link and its target gets the data.
    fs::create_directory(dir.Path() / "store");
    const std::string target = dir.File("store/out.GC");
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0600);
    // The destination named on the command line is the link; the old data and the 0600 mode belong
    // to the file in store.
    ASSERT_EQ(::symlink("store/out.GC", dir.File("out.GC").c_str()), 0);
    ToolRun run = RunBounded({ "convert", m_pid, dir.File("out.GC") }, m_good.File("err.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir.File("out.GC")));
    // Both were made from the same analysis, so the conversion must give identical bytes, with
    // nothing of "old" left.
    EXPECT_EQ(ReadBytes(target), ReadBytes(m_gc));
    struct stat s = {};
    ::stat(target.c_str(), &s);
    EXPECT_EQ(s.st_mode & 07777, 0600u);

    // 246 letters and ".PID" make 250 characters. File names are commonly limited to 255 bytes, so
    // a temporary name made by adding a longer suffix to this one would not fit.
    const std::string longName = dir.File(std::string(246, 'L') + ".PID");
    run = RunBounded({ "convert", m_gc, longName }, m_good.File("err.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    CChromatogram back;
    EXPECT_EQ(back.Load(CString(longName), 1), 1);
    EXPECT_EQ(fs::file_size(longName) > 0, true);
    // Nothing but the two files and the store.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST_F(OrvHostileFiles, APlantedLinkInTheDumpDirectoryIsNotWrittenThrough)
{
    // Links at the names a dump once used for its temporary files, and two
    // dumps into one directory at once.
    TempDir dir;
    const std::string victim = dir.File("victim");
    WriteBytes(victim, "precious");
    const std::string dump = dir.File("d");
    fs::create_directory(dump);
    // Each link leads from the dump directory up to the victim, so opening one of these names for
    // writing in the usual way would overwrite "precious".
    for (const char* name : { "type14-off0000.bin.tmp", "type04-off0000.bin.tmp", "type01-off0000.bin.tmp" })
        ASSERT_EQ(::symlink("../victim", (dump + "/" + name).c_str()), 0);
    const std::string command = std::string("timeout 30 ") + ShellQuoted(ORVTOOL_PATH) + " send-assay "
        + ShellQuoted(m_app) + " --dump " + ShellQuoted(dump) + " >/dev/null 2>&1";
    // Both runs go to the background so that they overlap in one directory, and wait holds the
    // shell until both have ended, before the files are counted.
    const std::string both = "(" + command + " & " + command + " & wait)";
    ToolRun run = RunBounded({ "send-assay", m_app, "--dump", dump }, m_good.File("err.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::system(both.c_str()), 0);
    EXPECT_EQ(ReadBytes(victim), "precious");
    int records = 0, others = 0;
    for (const auto& entry : fs::directory_iterator(dump)) {
        const std::string name = entry.path().filename().string();
        // The planted links end in ".tmp" and are links, so they count neither as records nor as
        // leftovers; a regular temporary file left behind counts as other. The length test keeps
        // size() - 4 from wrapping round on short names.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
            ++records;
        else if (!fs::is_symlink(entry.path()))
            ++others;
    }
    EXPECT_GT(records, 0);
    EXPECT_EQ(others, 0);
}

} // namespace
