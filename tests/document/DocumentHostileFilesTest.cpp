// The document's file commands pointed at hostile files, through the UI
// services: a message naming the file, the assay or analysis kept, and the
// thing on disk left as it was; writes keep modes, follow links and take
// long names.

#include "DocumentTestSupport.h"
#include "HostileFiles.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Sums up what is at a path so that two calls can be compared. lstat describes a link itself, not
// its target, and only regular files are read, since reading a fifo could block. The mode is in
// decimal: a 0644 file holding "old" gives "33188:3=old". A directory adds its number of entries.
std::string Describe(const std::string& path)
{
    struct stat s = {};
    if (::lstat(path.c_str(), &s) != 0)
        return "missing";
    std::string what = std::to_string(s.st_mode) + ":" + std::to_string(s.st_size);
    if (S_ISREG(s.st_mode))
        what += "=" + ReadBytes(path);
    if (S_ISDIR(s.st_mode))
        what += ":" + std::to_string(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    return what;
}

// Counts direct children only; what lies inside a subdirectory does not change the number.
int Entries(const std::string& dir)
{
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A plain substring search through every text, so it serves for a fixed message as well as for a
// path.
bool Names(const std::vector<CString>& texts, const std::string& path)
{
    for (const CString& t : texts)
        if (t.find(path) != CString::npos)
            return true;
    return false;
}

enum class FileCommand { OpenAssay, OpenAnalysis, SaveAssayAs, SaveAnalysis };

struct Case
{
    FileCommand command;
    const char* name;
    const char* extension;
    // Selects which list of hostile files the command is tried on: destinations when true, inputs
    // when false.
    bool writes;
};

const Case kCases[] = {
    { FileCommand::OpenAssay, "Open assay", ".APP", false },
    { FileCommand::OpenAnalysis, "Open analysis", ".PID", false },
    { FileCommand::SaveAssayAs, "Save assay as", ".APP", true },
    { FileCommand::SaveAnalysis, "Save analysis", ".PID", true },
};

class DocumentHostileFiles : public ::testing::Test
{
protected:
    // This is the state the checks after every command compare with: one compound, the name
    // KEEP.APP and one PID peak. Adding the compound also leaves the assay modified, so opening
    // another one raises the save question.
    void SetUp() override
    {
        doc.SetDetector(CGravikDoc::kDetectorPID);
        doc.AddCompound(MakeCompound("Benzene", 30.0f));
        doc.SetAssayName("KEEP.APP");
        doc.GetPIDAnalysis().AddPeak(MakePeak(12.0f, 3.0f));
    }

    // Opening an assay and opening an analysis are the same call; the active page and the
    // extension make the difference. Save As gets its path through the scripted dialog, while
    // SaveAnalysis takes it directly.
    void Run(const Case& c, const std::string& path)
    {
        if (c.command == FileCommand::OpenAssay || c.command == FileCommand::SaveAssayAs)
            doc.SetActivePage(&assayPage);
        else
            doc.SetActivePage(&instrumentPage);
        switch (c.command) {
        case FileCommand::OpenAssay:
            // Not saving the modified assay first.
            ui.answers = { IUiServices::IdNo };
            doc.OpenDocumentFile(CString(path));
            break;
        case FileCommand::OpenAnalysis:
            doc.OpenDocumentFile(CString(path));
            break;
        case FileCommand::SaveAssayAs:
            ui.files = { CString(path) };
            doc.OnFileSaveAs();
            break;
        case FileCommand::SaveAnalysis:
            doc.SaveAnalysis(CString(path));
            break;
        }
    }

    ScriptedUiServices ui;
    QuelMessageRecorder dataMessages;
    CGravikDoc doc;
    FakePage assayPage { PageKindAssay };
    FakePage instrumentPage { PageKindInstrument };
};

TEST_F(DocumentHostileFiles, EveryFileCommandRefusesWithAMessageAndKeepsEverything)
{
    // Empty and random content matter only when reading, a read-only file and a full disk only
    // when writing. With seven kinds in each list and four commands, 28 combinations are tried.
    const Hostile inputs[] = { Hostile::DanglingLink, Hostile::Device, Hostile::Fifo, Hostile::Directory,
        Hostile::Empty, Hostile::Random, Hostile::Zero };
    const Hostile destinations[] = { Hostile::DanglingLink, Hostile::ReadOnly, Hostile::Device, Hostile::Fifo,
        Hostile::Directory, Hostile::Zero, Hostile::FullDisk };
    for (const Case& c : kCases) {
        for (Hostile kind : c.writes ? std::vector<Hostile>(std::begin(destinations), std::end(destinations))
                                     : std::vector<Hostile>(std::begin(inputs), std::end(inputs))) {
            SCOPED_TRACE(std::string(c.name) + " " + HostileName(kind));
            // A new directory per combination, declared before full so that the small file system
            // inside it is released before the directory is removed.
            TempDir dir;
            std::string base = dir.Path().string();
            std::unique_ptr<FullFileSystem> full;
            const std::string x = (kind == Hostile::FullDisk ? dir.File("small") : base) + "/X" + c.extension;
            if (kind == Hostile::FullDisk) {
                full = std::make_unique<FullFileSystem>(dir.File("small"));
                if (!full->Ready()) {
                    std::printf("skipped (full file system): %s\n", full->WhyNot().c_str());
                    continue;
                }
                // Written before Fill, while there is still room; the old content is what a failed
                // save must leave intact.
                WriteBytes(x, "old content");
                full->Fill();
            } else {
                std::string why;
                ASSERT_TRUE(MakeHostile(kind, x, base + "/victim", why)) << why;
            }
            // Taken after the hostile file is in place and before the command, so any change found
            // later comes from the command.
            const std::string before = Describe(x);
            const int entries = Entries(base);
            // ui and doc live through all combinations; messages kept from an earlier one could
            // satisfy the check for this one.
            ui.messages.clear();
            dataMessages.texts.clear();

            Run(c, x);

            std::vector<CString> all = ui.Texts();
            // Messages arrive over two routes, the UI services and the data layer's recorder, and
            // either may carry the one looked for.
            all.insert(all.end(), dataMessages.texts.begin(), dataMessages.texts.end());
            // The failed assay save reports a fixed text without the path, so that text is
            // searched for; the other commands have to name the file.
            if (c.command == FileCommand::SaveAssayAs)
                EXPECT_TRUE(Names(all, "Could not save Assay file!")) << all.size();
            else
                EXPECT_TRUE(Names(all, x)) << all.size();
            EXPECT_EQ(Describe(x), before);
            // A temporary file left beside the target after a failed save would raise this count.
            EXPECT_EQ(Entries(base), entries);
            EXPECT_EQ(doc.GetCompoundCount(), 1);
            EXPECT_EQ(doc.GetAssayName(), "KEEP.APP");
            EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 1);
        }
    }
}

TEST_F(DocumentHostileFiles, SavesKeepTheModeFollowLinksAndTakeLongNames)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "store");
    const std::string target = dir.File("store/BTEX.APP");
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0600);
    // The link is relative and resolves from its own directory, so it points to store/BTEX.APP.
    ASSERT_EQ(::symlink("store/BTEX.APP", dir.File("BTEX.APP").c_str()), 0);
    doc.SetActivePage(&assayPage);
    ui.files = { CString(dir.File("BTEX.APP")) };
    doc.OnFileSaveAs();
    EXPECT_TRUE(ui.messages.empty());
    // Saving by renaming a new file over the link would leave a regular file here and the old
    // content in store.
    EXPECT_TRUE(fs::is_symlink(dir.File("BTEX.APP")));
    EXPECT_NE(ReadBytes(target), "old");
    struct stat s = {};
    ::stat(target.c_str(), &s);
    // The mask drops the file type bits and leaves the permissions, so a save that recreated the
    // file with default permissions would show.
    EXPECT_EQ(s.st_mode & 07777, 0600u);

    // 246 letters and ".PID" make 250 characters, close to the usual limit of 255 for one name. A
    // temporary name built by adding more than five characters to it would be too long.
    const std::string longName = dir.File(std::string(246, 'L') + ".PID");
    doc.SetActivePage(&instrumentPage);
    doc.SaveAnalysis(CString(longName));
    EXPECT_TRUE(dataMessages.texts.empty());
    CChromatogram back;
    EXPECT_EQ(back.Load(CString(longName), 1), 1);
    EXPECT_EQ(back.GetPeakCount(), 1);
    // The three are store, the link and the long-named file; a leftover temporary file would make
    // four.
    EXPECT_EQ(Entries(dir.Path().string()), 3);
}

} // namespace
