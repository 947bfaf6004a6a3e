// What the store survives: a file that is not a database, a read-only data
// directory, a password in the setting, and a shared server that is away
// while records are written or pushed.

#include "StoreTestSupport.h"
#include "store/StoreWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StoreFaults, AFileThatIsNotADatabaseIsRefusedAndLeftAsItIs)
{
    TempDir dir;
    const std::string junk(5000, 'J');
    std::ofstream(dir.File(kStoreFileName), std::ios::binary) << junk;
    std::string message;
    EXPECT_FALSE(StoreOpen(StoreInDirectory(dir.Path().string()), true, message));
    EXPECT_NE(message.find("file is not a database"), std::string::npos) << message;
    EXPECT_NE(message.find(dir.File(kStoreFileName)), std::string::npos) << message;
    EXPECT_EQ(Bytes(dir.File(kStoreFileName)), junk);
    EXPECT_FALSE(fs::exists(dir.File(std::string(kStoreFileName) + "-wal")));
}

TEST(StoreFaults, AReadOnlyDataDirectoryGivesAClearMessage)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "data");
    std::ofstream(dir.Path() / "data" / "A6010100.PID") << "kept";
    chmod((dir.Path() / "data").c_str(), 0555);
    // Root writes anywhere: the attempt runs as an unprivileged user.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
            chmod(dir.Path().c_str(), 0755);
        }
        std::string message;
        const bool opened = StoreOpen(StoreInDirectory((dir.Path() / "data").string()), true, message) != nullptr;
        const bool clear = message.find("cannot open the results store") != std::string::npos
            && message.find("unable to open database file") != std::string::npos;
        _exit(opened ? 1 : clear ? 0 : 2);
    }
    if (geteuid() == 0)
        chmod(dir.Path().c_str(), 0755);
    int status = 0;
    waitpid(child, &status, 0);
    chmod((dir.Path() / "data").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes(dir.Path() / "data" / "A6010100.PID"), "kept");
    EXPECT_FALSE(fs::exists(dir.Path() / "data" / kStoreFileName));
}

TEST(StoreFaults, APasswordInTheSettingIsRefusedBeforeConnecting)
{
    for (const char* text : { "postgresql:host=db.example dbname=results password=secret",
             "postgresql://orvane:secret@db.example/results" }) {
        SCOPED_TRACE(text);
        StoreLocation where;
        std::string message;
        EXPECT_FALSE(StoreParseLocation(text, where, message));
        EXPECT_NE(message.find("~/.pgpass"), std::string::npos) << message;
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
    StoreLocation where;
    std::string message;
    EXPECT_TRUE(StoreParseLocation("postgresql:service=orvane sslmode=verify-full", where, message)) << message;
    EXPECT_EQ(where.kind, StoreLocation::Kind::Postgres);
}

// A PC in the field and the shared server: each test has its own server,
// since it stops it.
class OutboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Start() || !m_server.CreateDatabase("fleet"))
            GTEST_SKIP() << m_server.Why();
        m_where = { StoreLocation::Kind::Postgres, m_server.Conninfo("fleet") };
        m_data = m_dir.Path() / "data";
        fs::create_directories(m_data / "PX-0042");
        for (const char* name :
            { "RUN0001.PID", "RUN0001.ECD", "RUN0002.PID", "RUN0002.ECD", "RUN0003.PID", "RUN0003.ECD", "V0004.VOC" }) {
            fs::copy_file(fs::path(ORVANE_EXAMPLES_DIR) / name, m_data / "PX-0042" / name);
            m_files.push_back((m_data / "PX-0042" / name).string());
        }
    }

    StoreCounts ServerCounts()
    {
        std::string message;
        auto store = StoreOpen(m_where, true, message);
        StoreCounts counts;
        EXPECT_TRUE(store && store->Counts(counts)) << message;
        return counts;
    }

    TempDir m_dir;
    TestPostgres m_server;
    StoreLocation m_where;
    fs::path m_data;
    std::vector<std::string> m_files;
};

TEST_F(OutboxTest, RecordsWrittenWhileTheServerIsAwaySurviveARestartAndArriveOnce)
{
    ServerCounts(); // the schema is there
    m_server.Stop();
    {
        CStoreWriter writer(m_where, m_data.string());
        for (const std::string& file : m_files) {
            std::string message;
            EXPECT_EQ(writer.StoreFile(file, message), CStoreWriter::Outcome::Queued) << file;
            EXPECT_FALSE(message.empty());
        }
        // The same file again is not queued twice.
        std::string message;
        EXPECT_EQ(writer.StoreFile(m_files[0], message), CStoreWriter::Outcome::Queued);
        EXPECT_EQ(writer.Queued(), 7);
        int pushed = 0;
        EXPECT_FALSE(writer.Push(pushed, message));
        EXPECT_EQ(pushed, 0);
    }
    ASSERT_TRUE(m_server.Restart());
    // A new program start finds the queue in the data directory.
    CStoreWriter writer(m_where, m_data.string());
    EXPECT_EQ(writer.Queued(), 7);
    int pushed = 0;
    std::string message;
    ASSERT_TRUE(writer.Push(pushed, message)) << message;
    EXPECT_EQ(pushed, 7);
    EXPECT_EQ(writer.Queued(), 0);
    StoreCounts counts = ServerCounts();
    EXPECT_EQ(counts.analyses, 6);
    EXPECT_EQ(counts.tvocs, 1);
    // Back in reach: written straight to the server.
    EXPECT_EQ(writer.StoreFile(m_files[1], message), CStoreWriter::Outcome::Stored) << message;
    EXPECT_EQ(ServerCounts().analyses, 6);
}

TEST_F(OutboxTest, TheServerGoingAwayMidPushLosesAndDoublesNothing)
{
    ServerCounts();
    m_server.Stop();
    CStoreWriter writer(m_where, m_data.string());
    for (const std::string& file : m_files) {
        std::string message;
        ASSERT_EQ(writer.StoreFile(file, message), CStoreWriter::Outcome::Queued);
    }
    ASSERT_TRUE(m_server.Restart());
    // One record reached the server before, but its removal from the queue
    // was lost (a crash between the two).
    {
        CStoreWriter direct(m_where, (m_dir.Path() / "elsewhere").string());
        std::string message;
        ASSERT_EQ(direct.StoreFile(m_files[4], message), CStoreWriter::Outcome::Stored) << message;
    }
    int pushed = 0;
    std::string message;
    EXPECT_FALSE(writer.Push(pushed, message, [this](int done) {
        if (done == 2)
            m_server.Stop();
    }));
    EXPECT_EQ(pushed, 2);
    EXPECT_EQ(writer.Queued(), 5);
    ASSERT_TRUE(m_server.Restart());
    ASSERT_TRUE(writer.Push(pushed, message)) << message;
    EXPECT_EQ(pushed, 5);
    EXPECT_EQ(writer.Queued(), 0);
    StoreCounts counts = ServerCounts();
    EXPECT_EQ(counts.analyses, 6);
    EXPECT_EQ(counts.tvocs, 1);
}

} // namespace
