/*
 * Checks the audit trail at three depths: one entry encoded to a line and decoded again, a whole
 * text parsed with damaged lines in it, and a trail file read and appended to on disk. An entry is
 * a set of named fields written as one line that ends with a digest, so a damaged line can be told
 * and left out without losing its neighbours. The file tests use a temporary folder, and the one
 * for a full disk replaces the process-wide write operation, which TearDown restores.
 */
#include "history/AuditTrail.h"

#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

CAuditEntry Entry(const std::string& seq, const std::string& reason)
{
    CAuditEntry entry;
    entry.Set("seq", seq);
    entry.Set("action", "reintegrate");
    entry.Set("reason", reason);
    return entry;
}

class AuditTrailFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvane-trail-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/audit-trail.txt";
    }
    void TearDown() override
    {
        QuelFileOperations() = QuelSystemFileOperations();
        fs::remove_all(m_dir);
    }
    std::string m_dir;
    std::string m_path;
};

} // namespace

TEST(AuditEntry, AwkwardValuesRoundTripOnOneLine)
{
    // The length 8 is given because a string built from the bare literal would end at the NUL,
    // after three characters. The value with a tab and "sha256=" imitates the digest field, so the
    // tab must be escaped for it to stay part of the reason.
    const std::string awkward[] = { "", "plain words", "tab\there", "two\nlines\r\n", "back\\slash \\t not an escape",
        std::string("nul\0byte", 8), "\x01\x7F\xFF", "looks like\tsha256=0123 a digest", "caf\xC3\xA9" };
    for (const std::string& value : awkward) {
        CAuditEntry entry = Entry("1", value);
        const std::string line = entry.Encode();
        // The first line break found must be the last byte, so a break inside a value cannot split
        // the entry.
        ASSERT_EQ(line.find('\n'), line.size() - 1) << value;
        CAuditEntry back;
        std::string problem;
        // Decode takes the line without its line break.
        ASSERT_TRUE(CAuditEntry::Decode(line.substr(0, line.size() - 1), back, &problem)) << problem;
        EXPECT_EQ(back.Get("reason"), value);
        // Compares the whole set of fields, so what the line carries besides them, such as the
        // digest, must not come back as a field.
        EXPECT_EQ(back.Fields(), entry.Fields());
    }
}

TEST(AuditTrail, DamagedLinesAreReportedAndTheSoundOnesKept)
{
    const std::string good1 = Entry("1", "first").Encode();
    const std::string good2 = Entry("2", "second").Encode();
    std::string altered = good2;
    altered[altered.find("second")] = 'S';
    std::string badEscape = good1;
    // Each line that is not blank ends up either as an entry or as a problem. The garbage holds
    // two line breaks and so makes two problems, the hand-written line has no digest, and the CR
    // of a CRLF end counts as part of the line and spoils it.
    struct Case
    {
        const char* name;
        std::string text;
        size_t entries;
        size_t problems;
    } cases[] = {
        { "empty", "", 0, 0 },
        { "sound", good1 + good2, 2, 0 },
        { "blank lines between", good1 + "\n\n" + good2, 2, 0 },
        { "torn last line", good1 + good2.substr(0, 20), 1, 1 },
        { "torn before the digest ends", good1 + good2.substr(0, good2.size() - 5), 1, 1 },
        { "a byte altered", good1 + altered, 1, 1 },
        { "hand-written line", good1 + "seq=2\taction=delete\n" + good2, 2, 1 },
        { "binary garbage", std::string("\xFF\x00\x01\n\t=\n", 7), 0, 2 },
        { "CRLF line end", good1.substr(0, good1.size() - 1) + "\r\n", 0, 1 },
    };
    for (const Case& c : cases) {
        CAuditTrailRead read = QuelParseAuditTrail(c.text);
        EXPECT_EQ(read.entries.size(), c.entries) << c.name;
        EXPECT_EQ(read.problems.size(), c.problems) << c.name;
    }
}

TEST_F(AuditTrailFile, AppendEndsATornLineFirst)
{
    const std::string good = Entry("1", "first").Encode();
    // The second copy is cut after 30 bytes and has no line break. An entry appended directly
    // behind it would become part of the broken line and be lost; with the line ended first, two
    // entries and one problem are read.
    WriteFile(m_path, good + good.substr(0, 30));
    ASSERT_TRUE(QuelAppendAuditEntry(m_path, Entry("3", "after the crash")));
    CAuditTrailRead read;
    ASSERT_TRUE(QuelReadAuditTrail(m_path, read));
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].Get("reason"), "after the crash");
    EXPECT_EQ(read.problems.size(), 1u);
}

TEST_F(AuditTrailFile, AFullDiskLeavesTheTrailAsItWas)
{
    ASSERT_TRUE(QuelAppendAuditEntry(m_path, Entry("1", "first")));
    const std::string before = ReadFile(m_path);
    // The disk takes ten bytes of the entry and then is full.
    static int allowed;
    allowed = 10;
    QuelFileOperations().write = [](int fd, const void* bytes, size_t count) -> ssize_t {
        if (allowed <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // The first call is a short write that reports ten bytes, and the next one fails. The
        // append has to go on after the short write and, on the failure, take the ten bytes out of
        // the file again.
        size_t n = std::min(count, static_cast<size_t>(allowed));
        allowed -= static_cast<int>(n);
        // Goes to the system's table, because the current table's write is this very lambda.
        return QuelSystemFileOperations().write(fd, bytes, n);
    };
    int error = 0;
    EXPECT_FALSE(QuelAppendAuditEntry(m_path, Entry("2", "second"), &error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(ReadFile(m_path), before);
}

TEST_F(AuditTrailFile, AMissingTrailIsEmptyAndAFolderInItsPlaceIsAnError)
{
    CAuditTrailRead read;
    // A trail that does not exist yet reads as success with no entries; only something unreadable
    // at its path is a failure.
    EXPECT_TRUE(QuelReadAuditTrail(m_path, read));
    EXPECT_TRUE(read.entries.empty());
    fs::create_directory(m_path);
    int error = 0;
    EXPECT_FALSE(QuelReadAuditTrail(m_path, read, &error));
    EXPECT_FALSE(QuelAppendAuditEntry(m_path, Entry("1", "x"), &error));
}
