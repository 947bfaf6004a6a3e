/*
 * Checks that settings written through CSettingsStore read back unchanged from its user file, fall
 * back to system files where the user has no value, and are refused when the key, size or location
 * does not allow them. The fixture points the store's configuration roots at paths under a
 * temporary directory before each test and resets them afterwards. Those roots are static, so they
 * apply across store objects, and a test must switch them through the fixture to keep its own
 * paths in step. The parameterized tests run once per backend. The last test does without the
 * fixture, because it checks the roots taken from the environment.
 */
#include "link/startup/SettingsStore.h"
#include "TempDir.h"

#include "SettingsBackendPrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const CString Root = CSettingsStore::RootKey;
// Built from Root, so it must stay below it: objects at namespace scope in one file are
// initialized in the order of their definitions.
const CString LogView = Root + "\\LogView";
const CString SetupSection = CSettingsStore::ProfileSection;

// Every store of a test works under a temporary root, never the real configuration.
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override { UseRoots(m_dir.File("user"), m_dir.File("system")); }
    // The roots are static and outlive the fixture object; without the reset the next test would
    // start with this test's paths.
    void TearDown() override { CSettingsStore::ResetConfigRoots(); }

    // Keeps m_user and m_system equal to the roots in force, since the tests build expected file
    // names and hand-written files from them.
    void UseRoots(const std::string& user, const std::string& system)
    {
        m_user = user;
        m_system = system;
        CSettingsStore::SetConfigRoots(user, system);
    }

    // Copies the user files to a fresh root and reads from there, so that
    // values come back from the file text and not from a cache of the process.
    void ReopenFromCopy()
    {
        // Counting up first gives copy1, copy2 and so on, so repeated calls in one test get
        // separate directories.
        const std::string copy = m_dir.File("copy" + std::to_string(++m_copies));
        // The settings file lies in a subdirectory of the root, which a copy that is not recursive
        // would leave out. The copy throws if the user root does not exist, so a test has to write
        // something first.
        fs::copy(m_user, copy, fs::copy_options::recursive);
        UseRoots(copy, m_system);
    }

    // Replaces any earlier file of that name. The temporary stream is closed at the end of its
    // statement, so a store can read the text straight afterwards.
    void WriteSystemFile(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(m_system) / "Dovetal");
        std::ofstream(fs::path(m_system) / "Dovetal" / name) << text;
    }

    // Gives an empty string when the file cannot be opened.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir m_dir;
    std::string m_user;
    std::string m_system;
    int m_copies = 0;
};

class SettingsBackendTest : public SettingsTest, public testing::WithParamInterface<CSettingsStore::Backend>
{
protected:
    // The backends name a place differently: the registry one takes a key path, the profile one a
    // section name.
    CString Key() const { return GetParam() == CSettingsStore::Backend::Registry ? LogView : SetupSection; }
};

TEST_P(SettingsBackendTest, AwkwardNamesAndValuesRoundTrip)
{
    // The names hold characters that have a meaning in a settings file or path, or blanks that
    // trimming would lose. "a%2Fb" and "a%252Fb" differ by one round of percent-encoding, so
    // encoding or decoding once too often would mix them up. "General" is also the group that
    // holds the root key's own values.
    const CString names[] = { "ColumWidth-Filename                  ", "ColumWidth-  #  ", "ColumWidth-R.T. (Sec)",
        "HistoryColumWidth-Conc (PPM)", "DirColumWidth-Window%", "Conc/Area", "/lead/", "a//b", "a%2Fb", "a%252Fb",
        "100%", "C:\\Orvsys\\Data", "x=y;z#[s]\"'", "  Status     ", "\xC2\xB5g/l", "General" };
    // The empty value must come back as present, with a return of 1, and not as missing. The
    // degree sign and the "C" are separate literals because a hex escape takes in every hex digit
    // that follows, and C is one.
    const CString values[] = { "TRUE ", "  both  ", "9,555-1234", "@Variant(x)", "C:\\Orvsys\\", "say \"hi\";#x", "",
        "line\nbreak", "a/b", "%2F", "19200",
        "\xC2\xB0"
        "C",
        "-", "x=y", "[Setup]", "trailing\t " };
    // Names and values are paired by index, so a new entry in one list needs a partner in the
    // other.
    static_assert(std::size(names) == std::size(values));

    CSettingsStore store(GetParam());
    for (size_t i = 0; i < std::size(names); ++i) {
        ASSERT_EQ(store.WriteString(Key(), names[i], values[i]), 1) << names[i];
        // A second entry under the name plus "#" holds a number. With 16 names, i - 8 runs from -8
        // to 7 and covers negative numbers, zero and positive ones.
        ASSERT_EQ(store.WriteNumber(Key(), names[i] + "#", static_cast<int>(i) - 8), 1) << names[i];
    }
    ReopenFromCopy();
    CSettingsStore reread(GetParam());
    for (size_t i = 0; i < std::size(names); ++i) {
        CString value = "default";
        EXPECT_EQ(reread.ReadString(Key(), names[i], value), 1) << names[i];
        EXPECT_EQ(value, values[i]) << names[i];
        // Lies outside the written range of -8 to 7, so a read that leaves the variable alone
        // shows up.
        int number = 1000;
        EXPECT_EQ(reread.ReadNumber(Key(), names[i] + "#", number), 1) << names[i];
        EXPECT_EQ(number, static_cast<int>(i) - 8) << names[i];
    }
}

TEST_P(SettingsBackendTest, MissingValueLeavesTheDefault)
{
    CSettingsStore store(GetParam());
    CString text = "COM2:";
    int number = 9600;
    // No file at all, then a file without the value.
    EXPECT_EQ(store.ReadString(Key(), "Port", text), 0);
    EXPECT_EQ(store.ReadNumber(Key(), "Baud", number), 0);
    // Creates the file, so the same two reads now run against a file that lacks their names.
    ASSERT_EQ(store.WriteString(Key(), "Other", "x"), 1);
    EXPECT_EQ(store.ReadString(Key(), "Port", text), 0);
    EXPECT_EQ(store.ReadNumber(Key(), "Baud", number), 0);
    // An empty name is refused for reading and writing alike.
    EXPECT_EQ(store.ReadString(Key(), "", text), 0);
    EXPECT_EQ(store.WriteString(Key(), "", "x"), 0);
    EXPECT_EQ(text, "COM2:");
    EXPECT_EQ(number, 9600);
}

TEST_P(SettingsBackendTest, SystemFileIsReadWhereTheUserFileLacksAValue)
{
    const bool registry = GetParam() == CSettingsStore::Backend::Registry;
    // The root key's values stand under [General] and those of a subkey under a group of its own,
    // while the profile file keeps them together in [Setup].
    WriteSystemFile(registry ? "Orvane.conf" : "ORVSYS.INI",
        registry ? "[General]\nPort=COM3\nBaud=19200\n[LogView]\nCurrentDirectory=/srv/orvane\nAutoUpdateLog=1\n"
                 : "[Setup]\nPort=COM3\nBaud=19200\nCurrentDirectory=/srv/orvane\nAutoUpdateLog=1\n");
    const CString appKey = registry ? Root : SetupSection;
    CSettingsStore store(GetParam());
    // Only Port goes into the user file. Baud must still come from the system file, which shows
    // that the fallback works value by value and not file by file.
    ASSERT_EQ(store.WriteString(appKey, "Port", "COM1"), 1);

    CString port, directory;
    int baud = 0, autoUpdate = 0;
    EXPECT_EQ(store.ReadString(appKey, "Port", port), 1);
    EXPECT_EQ(port, "COM1"); // the user's value wins
    EXPECT_EQ(store.ReadNumber(appKey, "Baud", baud), 1);
    EXPECT_EQ(baud, 19200);
    EXPECT_EQ(store.ReadString(Key(), "CurrentDirectory", directory), 1);
    EXPECT_EQ(directory, "/srv/orvane");
    EXPECT_EQ(store.ReadNumber(Key(), "AutoUpdateLog", autoUpdate), 1);
    EXPECT_EQ(autoUpdate, 1);
    // Writing never touches the system file.
    EXPECT_EQ(FileText(store.GetSystemFiles().front()).find("COM1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsBackendTest,
    testing::Values(CSettingsStore::Backend::Registry, CSettingsStore::Backend::ProfileFile),
    [](const testing::TestParamInfo<CSettingsStore::Backend>& info) {
        // Becomes the last part of the test's name, so it has to be unique and free of blanks and
        // punctuation.
        return info.param == CSettingsStore::Backend::Registry ? "Registry" : "ProfileFile";
    });

TEST_F(SettingsTest, NumbersAndStringsShareTheStoredText)
{
    CSettingsStore store;
    ASSERT_EQ(store.WriteNumber(LogView, "ColumWidth-Date              ", -1), 1);
    CString text;
    EXPECT_EQ(store.ReadString(LogView, "ColumWidth-Date              ", text), 1);
    EXPECT_EQ(text, "-1");

    // Accepted numbers run from -2147483648 to 4294967295. Those above INT32_MAX wrap to the
    // signed value of the same 32 bits, so 4294967295 reads as -1, while 4294967296 is refused.
    // Blanks, trailing letters and hex notation are refused too, and the variable then keeps its
    // preset 7.
    const struct
    {
        const char* stored;
        int read; // 0 when the text is no number
        int expected;
    } cases[] = { { "19200", 1, 19200 }, { "-2147483648", 1, INT32_MIN }, { "4294967295", 1, -1 },
        { "4294967296", 0, 7 }, { "-2147483649", 0, 7 }, { "12abc", 0, 7 }, { " 5", 0, 7 }, { "5 ", 0, 7 },
        { "", 0, 7 }, { "TRUE", 0, 7 }, { "0x10", 0, 7 } };
    for (const auto& c : cases) {
        ASSERT_EQ(store.WriteString(Root, "Baud", c.stored), 1);
        int number = 7;
        EXPECT_EQ(store.ReadNumber(Root, "Baud", number), c.read) << c.stored;
        EXPECT_EQ(number, c.expected) << c.stored;
    }
}

TEST_F(SettingsTest, KeyPathsMapToGroupsOfTheUserFile)
{
    CSettingsStore store;
    ASSERT_EQ(store.WriteString(Root, "Baud", "9600"), 1);
    ASSERT_EQ(store.WriteString(Root, "DialOnAlarm", "TRUE "), 1);
    ASSERT_EQ(store.WriteNumber(LogView, "AutoUpdateLog", 1), 1);
    // The backslash at the end is dropped: the group is expected as [RealTimeView].
    ASSERT_EQ(store.WriteString(Root + "\\RealTimeView\\", "GraphView", "PID"), 1);

    EXPECT_EQ(store.GetUserFile(), m_user + "/Dovetal/Orvane.conf");
    const std::string file = FileText(store.GetUserFile());
    EXPECT_NE(file.find("Baud=9600\n"), std::string::npos) << file;
    // The blank at the end makes the quotes necessary; 9600 above is stored bare.
    EXPECT_NE(file.find("DialOnAlarm=\"TRUE \"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[LogView]\nAutoUpdateLog=1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[RealTimeView]\nGraphView=PID\n"), std::string::npos) << file;

    // Key paths compare without regard to case; values of a subkey are apart from the root's.
    int autoUpdate = 0;
    // Only the root part is spelled in another case here; the subkey is written as it was saved.
    EXPECT_EQ(store.ReadNumber("software\\dovetal\\orvane\\LogView", "AutoUpdateLog", autoUpdate), 1);
    EXPECT_EQ(autoUpdate, 1);
    EXPECT_EQ(store.ReadNumber(Root, "AutoUpdateLog", autoUpdate), 0);

    // Keys outside the program's own are refused.
    CString text = "kept";
    // Begins with the whole text of the root key, so comparing prefixes is not enough: the match
    // has to end at a backslash or at the end of the path.
    EXPECT_EQ(store.WriteString("SOFTWARE\\Dovetal\\OrvaneX", "Baud", "1"), 0);
    EXPECT_EQ(store.WriteString("SOFTWARE\\Microsoft\\Windows", "Baud", "1"), 0);
    // The parent of the root key is outside as well.
    EXPECT_EQ(store.ReadString("SOFTWARE\\Dovetal", "Baud", text), 0);
    EXPECT_EQ(text, "kept");
}

TEST_F(SettingsTest, WriteFailureIsReported)
{
    // The user root is a plain file, so no configuration directory can be made there.
    const std::string blocked = m_dir.File("blocked");
    std::ofstream(blocked) << "x";
    UseRoots(blocked, m_system);
    // The failure record is static and shared by all stores. Clearing it first keeps out earlier
    // failures, and clearing it at the end keeps this one from later tests.
    CSettingsStore::ClearWriteFailure();
    CSettingsStore store;
    CString reason;
    EXPECT_EQ(store.CanWrite(&reason), 0);
    EXPECT_NE(reason.find(blocked), CString::npos) << reason;
    EXPECT_EQ(store.WriteString(Root, "Port", "COM1"), 0);
    EXPECT_EQ(store.WriteNumber(Root, "Baud", 9600), 0);
    // Recorded for the report at exit, naming the file.
    EXPECT_NE(CSettingsStore::GetWriteFailure().find(store.GetUserFile()), CString::npos);
    CSettingsStore::ClearWriteFailure();
}

TEST_F(SettingsTest, ValuesAreBytesAndAPathInAnotherEncodingComesBackAsItWas)
{
    CSettingsStore store;
    // The byte E9 on its own is not valid UTF-8, so converting the value to text and back would
    // damage it. The next value is the same path in UTF-8.
    const CString latin1("/data/caf\xe9");
    const CString utf8("/data/caf\xc3\xa9");
    ASSERT_EQ(store.WriteString(Root, "DataDirectory", latin1), 1);
    ASSERT_EQ(store.WriteString(Root, "PhoneNumber", utf8), 1);
    ReopenFromCopy();
    CSettingsStore again;
    CString value;
    ASSERT_EQ(again.ReadString(Root, "DataDirectory", value), 1);
    EXPECT_EQ(value, latin1);
    ASSERT_EQ(again.ReadString(Root, "PhoneNumber", value), 1);
    EXPECT_EQ(value, utf8);
    // UTF-8 text stays readable in the file.
    EXPECT_NE(FileText(again.GetUserFile()).find("PhoneNumber=/data/caf\xc3\xa9"), std::string::npos);
}

TEST_F(SettingsTest, ValuesKeysAndFilesOverTheLimitsAreIgnored)
{
    CSettingsStore store;
    ASSERT_EQ(store.WriteString(Root, "Port", "COM1"), 1);
    // A value over the limit is not saved, and one in a hand-written file not read.
    const CString big(CSettingsStore::kMaxValueBytes + 1, 'v');
    EXPECT_EQ(store.WriteString(Root, "Notes", big), 0);
    CString value = "default";
    EXPECT_EQ(store.ReadString(Root, "Notes", value), 0);
    // The user file has no Notes, so the read falls through to this file, where the limit has to
    // hold too.
    WriteSystemFile("Orvane.conf", "[General]\nNotes=" + big + "\n");
    EXPECT_EQ(store.ReadString(Root, "Notes", value), 0);
    EXPECT_EQ(value, "default");

    // A file at the key limit takes changes to its values but no new ones.
    std::string many = "[LogView]\n";
    for (size_t i = 0; i < CSettingsStore::kMaxKeys; ++i)
        many += "k" + std::to_string(i) + "=1\n";
    fs::create_directories(fs::path(m_user) / "Dovetal");
    // Replaces the file the store wrote, leaving exactly kMaxKeys entries. Changing k7 keeps that
    // count; "new" would be one more.
    std::ofstream(fs::path(m_user) / "Dovetal" / "Orvane.conf") << many;
    CSettingsStore full;
    EXPECT_EQ(full.WriteString(LogView, "k7", "2"), 1);
    EXPECT_EQ(full.WriteString(LogView, "new", "1"), 0);
    ASSERT_EQ(full.ReadString(LogView, "k7", value), 1);
    EXPECT_EQ(value, "2");

    // A file far larger than any settings file is neither read nor replaced.
    std::string huge = "[General]\nPort=COM3\nJunk=" + std::string(CSettingsStore::kMaxFileBytes, 'j') + "\n";
    // Junk alone fills kMaxFileBytes, so the whole file is over the limit. Port stands before it,
    // so a store that read just the beginning would wrongly find COM3.
    std::ofstream(fs::path(m_user) / "Dovetal" / "Orvane.conf", std::ios::trunc) << huge;
    CSettingsStore::ClearWriteFailure();
    value = "default";
    EXPECT_EQ(full.ReadString(Root, "Port", value), 0);
    EXPECT_EQ(full.WriteString(Root, "Port", "COM4"), 0);
    // The refused write must leave the file as it was, byte for byte.
    EXPECT_EQ(FileText(full.GetUserFile()), huge);
    EXPECT_FALSE(CSettingsStore::GetWriteFailure().IsEmpty());
    CSettingsStore::ClearWriteFailure();
}

TEST(SettingsLocations, FollowTheXdgDirectories)
{
    TempDir home;
    const char* oldHome = std::getenv("XDG_CONFIG_HOME");
    const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
    // Copied at once, because setenv may invalidate what getenv returned. The old pointers serve
    // later only to tell an unset variable from an empty one.
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string savedDirs = oldDirs ? oldDirs : "";

    // Roots set by hand would hide the environment variables tested here.
    CSettingsStore::ResetConfigRoots();
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    // The entry that is not an absolute path is skipped, and the others keep their order.
    setenv("XDG_CONFIG_DIRS", "/opt/a:relative:/opt/b", 1);
    CSettingsStore registry;
    CSettingsStore profile(CSettingsStore::Backend::ProfileFile);
    EXPECT_EQ(registry.GetUserFile(), home.File("Dovetal/Orvane.conf"));
    EXPECT_EQ(registry.GetSystemFiles(),
        (std::vector<std::string> { "/opt/a/Dovetal/Orvane.conf", "/opt/b/Dovetal/Orvane.conf" }));
    EXPECT_EQ(profile.GetUserFile(), home.File("Dovetal/ORVSYS.INI"));
    unsetenv("XDG_CONFIG_DIRS");
    // This store was built while the variable was still set, so the list has to be worked out at
    // the time of the call.
    EXPECT_EQ(profile.GetSystemFiles(), (std::vector<std::string> { "/etc/xdg/Dovetal/ORVSYS.INI" }));

    // The environment belongs to the whole process. A variable that was unset is removed again and
    // not left as an empty string.
    oldHome ? setenv("XDG_CONFIG_HOME", savedHome.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    oldDirs ? setenv("XDG_CONFIG_DIRS", savedDirs.c_str(), 1) : unsetenv("XDG_CONFIG_DIRS");
}

} // namespace
