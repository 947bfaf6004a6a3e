// The one way files are written and opened for reading: what is refused, what
// is kept of a replaced file, and that nothing is left behind on a failure.

#include "quelio/AtomicFile.h"
#include "FileBytes.h"
#include "HostileFiles.h"
#include "SecondUserRace.h"
#include "TempDir.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

// Saves and opens real files in temporary directories and judges the outcome by error code,
// content, mode bits and number of directory entries. A save is Open, then Commit or Abort;
// CAtomicFile::WriteWhole does it all in one call and returns 1, or 0 with the code in its last
// argument. EntryCount is what shows a forgotten temporary file. Some tests change state of the
// whole process, namely the umask and the rename entry of QuelFileOperations, and put it back
// before they go on. The InputFile tests at the end cover reading.
int EntryCount(const std::filesystem::path& dir)
{
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// lstat looks at the link itself and not at its target, so S_ISLNK works on the result. The zeroed
// struct makes a path that does not exist give mode 0.
mode_t ModeOf(const std::string& path)
{
    struct stat s = {};
    ::lstat(path.c_str(), &s);
    return s.st_mode;
}

struct Refusal
{
    Hostile kind;
    // Holds either a QuelErr code or a system errno such as EISDIR; GetError returns both through
    // the same int.
    int error;
};

TEST(AtomicFile, RefusesWhatMustNotBeReplacedAndLeavesItAsItWas)
{
    const Refusal cases[] = {
        { Hostile::DanglingLink, QuelErrDanglingLink },
        { Hostile::ReadOnly, QuelErrReadOnly },
        { Hostile::Device, QuelErrNotRegular },
        { Hostile::Fifo, QuelErrNotRegular },
        { Hostile::Directory, EISDIR },
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(HostileName(c.kind));
        TempDir dir;
        const std::string path = dir.File("target");
        std::string why;
        ASSERT_TRUE(MakeHostile(c.kind, path, dir.File("victim"), why));
        const mode_t before = ModeOf(path);
        // Counted rather than assumed, as MakeHostile is also given a second path that it may
        // fill.
        const int entries = EntryCount(dir.Path());
        CAtomicFile file;
        EXPECT_EQ(file.Open(path.c_str()), 0);
        EXPECT_EQ(file.GetError(), c.error) << QuelFileErrorText(file.GetError());
        EXPECT_FALSE(QuelFileErrorText(file.GetError()).empty());
        EXPECT_EQ(ModeOf(path), before);
        EXPECT_EQ(EntryCount(dir.Path()), entries);
        // Only this kind is compared by content; reading the fifo, for one, could wait for a
        // writer.
        if (c.kind == Hostile::ReadOnly) {
            EXPECT_EQ(ReadBytes(path), "old read-only content");
        }
    }
}

TEST(AtomicFile, RefusesAFileWithOtherHardLinks)
{
    TempDir dir;
    const std::string path = dir.File("a.PID");
    WriteBytes(path, "shared");
    // Replacing a.PID by a rename would give that name a new file and leave b.PID on the old one,
    // so two names of one file would part without notice.
    ASSERT_EQ(::link(path.c_str(), dir.File("b.PID").c_str()), 0);
    int error = 0;
    EXPECT_EQ(CAtomicFile::WriteWhole(path.c_str(), "new", 3, &error), 0);
    EXPECT_EQ(error, QuelErrHardLinks);
    EXPECT_EQ(ReadBytes(dir.File("b.PID")), "shared");
    EXPECT_EQ(EntryCount(dir.Path()), 2);
}

TEST(AtomicFile, KeepsTheModeOfTheFileItReplaces)
{
    for (mode_t mode : { 0600, 0640, 0664 }) {
        TempDir dir;
        const std::string path = dir.File("run.PID");
        WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(CAtomicFile::WriteWhole(path.c_str(), "new", 3), 1);
        EXPECT_EQ(ReadBytes(path), "new");
        // The mask drops the file type and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(ModeOf(path) & 07777, mode);
    }
    // A new file gets the mode the umask leaves.
    TempDir dir;
    // umask returns the previous mask, which is set again right after the save. 027 takes write
    // from the group and everything from others, so 0666 becomes 0640.
    const mode_t mask = ::umask(027);
    ASSERT_EQ(CAtomicFile::WriteWhole(dir.File("new.PID").c_str(), "x", 1), 1);
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir.File("new.PID")) & 07777, 0640u);
}

TEST(AtomicFile, WritesThroughASymbolicLinkToItsTarget)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "store");
    const std::string target = dir.File("store/run.PID");
    WriteBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = dir.File("run.PID");
    // The link text is relative and has to be resolved from the directory of the link, not from
    // the current directory of the process.
    ASSERT_EQ(::symlink("store/run.PID", link.c_str()), 0);
    ASSERT_EQ(CAtomicFile::WriteWhole(link.c_str(), "new", 3), 1);
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ModeOf(target) & 07777, 0600u);
    // Counted beside the target, where a temporary file made for the rename would have been left.
    EXPECT_EQ(EntryCount(dir.Path() / "store"), 1);
}

TEST(AtomicFile, NamesNearTheFileNameLimitAndWritersSideBySide)
{
    TempDir dir;
    // 250 characters and ".PID" make 254, one below the usual limit of 255, so a temporary name
    // made by adding to the final name would be too long.
    const std::string longName = dir.File(std::string(250, 'n') + ".PID");
    ASSERT_EQ(CAtomicFile::WriteWhole(longName.c_str(), "long", 4), 1);
    EXPECT_EQ(ReadBytes(longName), "long");
    // Many open at once in one directory, as concurrent dumps are.
    std::vector<std::unique_ptr<CAtomicFile>> files;
    // All fifty are open on one name before the first Commit, so their temporary files must not
    // get in each other's way.
    for (int i = 0; i < 50; ++i) {
        files.push_back(std::make_unique<CAtomicFile>());
        ASSERT_EQ(files.back()->Open(dir.File("same.bin").c_str()), 1) << i;
    }
    for (auto& f : files)
        EXPECT_EQ(f->Commit(), 1);
    // Each Commit replaces the result of the one before, which leaves same.bin and the long name.
    EXPECT_EQ(EntryCount(dir.Path()), 2);
}

TEST(AtomicFile, AFullFileSystemKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    FullFileSystem full(dir.File("small"));
    if (!full.Ready())
        GTEST_SKIP() << "full file system: " << full.WhyNot();
    const std::string path = dir.File("small/run.PID");
    WriteBytes(path, "old content");
    // The order matters: the old content is stored while there is room, and only then is the space
    // used up, so it is the save of 256 KiB that fails with ENOSPC and not the preparation.
    full.Fill();
    const std::string big(256 * 1024, 'x');
    int error = 0;
    EXPECT_EQ(CAtomicFile::WriteWhole(path.c_str(), big.data(), big.size(), &error), 0);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(EntryCount(dir.Path() / "small"), 2);
}

TEST(AtomicFile, EveryWayOfReplacingKeepsTheRules)
{
    for (ReplaceWay way : { ReplaceWay::Unnamed, ReplaceWay::NamedExchange, ReplaceWay::NamedRename }) {
        SCOPED_TRACE(ReplaceWayName(way));
        // Declared before the first save, so that every save of this pass runs under the chosen
        // way.
        ReplaceWayScope scope(way);
        TempDir dir;
        const std::string path = dir.File("run.PID");
        WriteBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(CAtomicFile::WriteWhole(path.c_str(), "new", 3), 1);
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(ModeOf(path) & 07777, 0640u);
        // With 022 a new file gets 0644 out of 0666, whichever way it is stored; a private mode on
        // the temporary file must not show through.
        const mode_t mask = ::umask(022);
        ASSERT_EQ(CAtomicFile::WriteWhole(dir.File("fresh.PID").c_str(), "x", 1), 1);
        ::umask(mask);
        EXPECT_EQ(ModeOf(dir.File("fresh.PID")) & 07777, 0644u);
        ASSERT_EQ(::symlink("run.PID", dir.File("link.PID").c_str()), 0);
        ASSERT_EQ(CAtomicFile::WriteWhole(dir.File("link.PID").c_str(), "via", 3), 1);
        EXPECT_EQ(ReadBytes(path), "via");
        EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.PID"))));
        CAtomicFile dropped;
        ASSERT_EQ(dropped.Open(path.c_str()), 1);
        dropped.Abort();
        // The three are run.PID, fresh.PID and link.PID; the aborted save adds nothing.
        EXPECT_EQ(EntryCount(dir.Path()), 3) << "no temporary file left";
    }
}

// The temporary name replaced by a link to a private file just before the
// rename, as another user in the directory could: the save fails, the
// destination and the private file keep their content.
std::string g_victim;
// The hook reaches its data through globals because it is stored as a plain function pointer,
// which a lambda with captures cannot become.
int (*g_rename)(int, const char*, const char*, unsigned) = nullptr;
// Counts the calls so that only the first rename is disturbed; a later one, which puts the old
// file back, has to run unhindered.
int g_renames = 0;

TEST(AtomicFile, ATemporaryNameSwappedBeforeTheRenameFailsTheSave)
{
    for (ReplaceWay way : { ReplaceWay::Unnamed, ReplaceWay::NamedExchange, ReplaceWay::NamedRename }) {
        for (bool replacing : { true, false }) {
            SCOPED_TRACE(std::string(ReplaceWayName(way)) + (replacing ? ", replacing" : ", new file"));
            ReplaceWayScope scope(way);
            TempDir dir;
            g_victim = dir.File("victim");
            WriteBytes(g_victim, "private");
            const std::string path = dir.File("run.PID");
            if (replacing)
                WriteBytes(path, "old");
            // Kept twice: realRename restores the table after the save, and g_rename lets the hook
            // pass the call on.
            auto realRename = QuelFileOperations().rename;
            g_rename = realRename;
            g_renames = 0;
            QuelFileOperations().rename = [](int directory, const char* from, const char* to, unsigned flags) {
                // On the first call the source name is removed and made again as a link to the
                // victim, so the rename below moves that link instead of the file just written.
                if (g_renames++ == 0) {
                    ::unlinkat(directory, from, 0);
                    ::symlinkat(g_victim.c_str(), directory, from);
                }
                return g_rename(directory, from, to, flags);
            };
            int error = 0;
            const int stored = CAtomicFile::WriteWhole(path.c_str(), "new", 3, &error);
            // Put back before the checks and before the continue below. If the hook stayed in
            // place, the next pass would store it in g_rename and it would call itself without
            // end.
            QuelFileOperations().rename = realRename;
            EXPECT_EQ(ReadBytes(g_victim), "private");
            if (way == ReplaceWay::Unnamed && !replacing) {
                // A new file is linked under its name directly: no name to swap.
                EXPECT_EQ(stored, 1);
                EXPECT_EQ(ReadBytes(path), "new");
                continue;
            }
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(error, QuelErrSwapped) << QuelFileErrorText(error);
            // An exchange keeps the old file under the other name, from where it can be swapped
            // back. A plain rename has already replaced it, so NamedRename is not held to this
            // check.
            if (replacing && way != ReplaceWay::NamedRename) {
                EXPECT_FALSE(S_ISLNK(ModeOf(path)));
                EXPECT_EQ(ReadBytes(path), "old") << "the old file is put back";
            }
        }
    }
}

TEST(AtomicFile, LinksAreFollowedOnlyWhereNoOtherUserCouldHaveMadeThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a link owned by another user";
    struct Case
    {
        mode_t directoryMode;
        bool foreignLink;
        bool followed;
    };
    const Case cases[] = {
        { 0777, true, false }, // another user's link where others can write
        { 01777, true, false }, // the same in a sticky directory
        { 0775, true, false }, // a group that can write
        { 0777, false, true }, // the user's own link
        { 0755, true, true }, // a directory only its owner can write
    };
    for (const Case& c : cases) {
        // std::to_string prints the mode in decimal, so 0777 appears as 511 in the trace.
        SCOPED_TRACE(std::to_string(c.directoryMode) + (c.foreignLink ? " foreign" : " own"));
        TempDir dir;
        const std::string victim = dir.File("victim");
        WriteBytes(victim, "private");
        const std::string shared = dir.File("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        const std::string link = shared + "/run.PID";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link itself, where chown would follow it to the victim.
        // The id only has to differ from that of root, who runs the test.
        if (c.foreignLink)
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        // The case's mode is set with chmod because the umask would cut the mode given to mkdir,
        // for example 0777 down to 0755 under 022.
        ASSERT_EQ(::chmod(shared.c_str(), c.directoryMode), 0);
        int error = 0;
        const int stored = CAtomicFile::WriteWhole(link.c_str(), "new", 3, &error);
        EXPECT_EQ(stored, c.followed ? 1 : 0);
        EXPECT_EQ(ReadBytes(victim), c.followed ? "new" : "private");
        if (!c.followed)
            EXPECT_EQ(error, QuelErrForeignLink);
        // The link stays in both outcomes: a save that follows it replaces the target, and a
        // refused one touches nothing.
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    }
}

TEST(AtomicFile, TheFirstSaveInADirectoryRemovesTemporaryFilesAKilledRunLeft)
{
    TempDir dir;
    auto make = [&](const std::string& name, bool old) {
        WriteBytes(dir.File(name), "left");
        if (old) {
            // A million seconds after the epoch falls in January 1970, so the file is certainly
            // older than this run.
            struct timeval times[2] = { { 1000000, 0 }, { 1000000, 0 } };
            ::utimes(dir.File(name).c_str(), times);
        }
    };
    make(".orv0123abcd.tmp", true); // an earlier run's: removed
    make(".orv89abcdef.tmp", false); // made during this run (a writer at work): kept
    make(".orvxyz.tmp", true); // not the program's naming: kept
    // The temporary pattern stands at the end of a longer name here; a name has to begin with it
    // to count.
    make("notes.orv0123abcd.tmp", true);
    ASSERT_EQ(::symlink("nowhere", dir.File(".orvfedcba98.tmp").c_str()), 0); // not a regular file
    // The save sets off the clean-up, so all the leftovers have to be in place before it.
    ASSERT_EQ(CAtomicFile::WriteWhole(dir.File("run.PID").c_str(), "new", 3), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File(".orv0123abcd.tmp")));
    for (const char* kept : { ".orv89abcdef.tmp", ".orvxyz.tmp", "notes.orv0123abcd.tmp" })
        EXPECT_TRUE(std::filesystem::exists(dir.File(kept))) << kept;
    // Asked with is_symlink because exists would follow the link to its missing target and report
    // false even if the link was kept.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(".orvfedcba98.tmp")));
}

TEST(InputFile, OnlyRegularFilesOfSensibleSizeAreOpenedAndNothingWaits)
{
    TempDir dir;
    std::string why;
    // The codes differ in part from those for saving: a dangling link is plain ENOENT here, where
    // a save reports QuelErrDanglingLink.
    struct Case
    {
        Hostile kind;
        int error;
    };
    for (Case c : { Case { Hostile::Fifo, QuelErrNotRegular }, Case { Hostile::Directory, EISDIR },
             Case { Hostile::Zero, QuelErrNotRegular }, Case { Hostile::Device, QuelErrNotRegular },
             Case { Hostile::DanglingLink, ENOENT } }) {
        SCOPED_TRACE(HostileName(c.kind));
        const std::string path = dir.File(HostileName(c.kind));
        ASSERT_TRUE(MakeHostile(c.kind, path, dir.File("victim"), why));
        int error = 0;
        // A plain blocking open of a fifo would wait for a writer, so it is part of the check that
        // this call returns at all.
        EXPECT_EQ(QuelOpenInputFile(path.c_str(), &error), -1);
        EXPECT_EQ(error, c.error);
        CArchiveFile archive;
        // The archive has to refuse the same files with the same code as the direct call.
        EXPECT_EQ(archive.Open(path.c_str(), CArchiveFile::modeRead), 0);
        EXPECT_EQ(archive.GetError(), c.error);
    }
    // Larger than the limit (a sparse file costs no space).
    const std::string large = dir.File("large.PID");
    WriteBytes(large, "");
    // The limit is inclusive: one byte more is refused here, and the same file cut to exactly
    // kQuelMaxRecordFile opens below.
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(kQuelMaxRecordFile) + 1), 0);
    int error = 0;
    EXPECT_EQ(QuelOpenInputFile(large.c_str(), &error), -1);
    EXPECT_EQ(error, QuelErrTooLarge);
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(kQuelMaxRecordFile)), 0);
    // On success the descriptor belongs to the caller, who has to close it.
    int fd = QuelOpenInputFile(large.c_str(), &error);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

TEST(InputFile, ALongFileReadsBackThroughTheMovingWindow)
{
    // Much more than the window kept behind the read position, with seeks
    // back to the start and to the end.
    TempDir dir;
    const std::string path = dir.File("long.txt");
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite));
        for (int i = 0; i < 20000; ++i)
            out << "Line" << i << "\r\n";
        // Closed by hand so that a failed write shows up here and not as wrong values when
        // reading.
        ASSERT_EQ(out.Close(), 1);
    }
    CArchiveFile in;
    ASSERT_TRUE(in.Open(path.c_str(), CArchiveFile::modeRead));
    // The first pass carries the window to the end of the file; the second needs the start again,
    // which the window no longer holds.
    for (int pass = 0; pass < 2; ++pass) {
        CString label;
        int value = -1;
        // One flag collects the result of all 20000 lines, so a break in the middle gives one
        // failure per pass and not thousands.
        bool all = true;
        for (int i = 0; i < 20000; ++i) {
            in >> label >> value >> "\r\n";
            all = all && label == "Line" && value == i;
        }
        EXPECT_TRUE(all);
        EXPECT_EQ(in.GetPosition(), static_cast<unsigned long>(in.Seek(0, 2)));
        // Seek returns the new position, here the start, from which the next pass reads.
        EXPECT_EQ(in.Seek(0, 0), 0);
    }
}

} // namespace
