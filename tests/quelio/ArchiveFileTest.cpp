// File archives: raw data, byte-exact positions, records back to back,
// atomic replacement and damaged files.

#include "quelio/ArchiveFile.h"
#include "TempDir.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// 14 characters without the terminating zero, which is neither written nor compared.
const char kSignature[] = "Gravik  V 1.0 ";

// A small analysis-like record: signature, text blocks, marker, samples.
void WriteRecord(CQuelArchive& out, const CString& tag, const std::vector<int>& samples, const CString& notes)
{
    out.Write(kSignature, 14);
    out.WriteBlockName("Results");
    out << "TAG" << tag << "\r\n";
    // A record without notes has no Notes block at all, so the reader has to treat the block as
    // optional.
    if (!notes.IsEmpty()) {
        out.WriteBlockName("Notes");
        out << "NoteString" << notes;
    }
    out.WriteBlockName("RawData");
    out << "DataSize" << static_cast<int>(samples.size()) << 1.0f << "\r\n";
    // This single byte separates the text from the samples. ReadBlockName stops at it and so does
    // not search through binary data for a name.
    unsigned char marker = kArchiveRawMarker;
    out.Write(&marker, 1);
    for (int s : samples) {
        // The bytes are laid out by hand, lowest first, so the file does not depend on the byte
        // order of the machine.
        unsigned char le[4] = { static_cast<unsigned char>(s), static_cast<unsigned char>(s >> 8),
            static_cast<unsigned char>(s >> 16), static_cast<unsigned char>(s >> 24) };
        out.Write(le, 4);
    }
}

struct ReadBack
{
    bool signatureOk = false;
    CString tag, notes;
    std::vector<int> samples;
};

// Takes the blocks in the order WriteRecord puts them. The variable name holds the block that
// comes next, and each step reads on only if it used that block, so a missing one is skipped
// without losing the place. A wrong signature returns at once with the other fields empty.
ReadBack ReadRecord(CQuelArchive& in)
{
    ReadBack r;
    char signature[14] = {};
    r.signatureOk = in.Read(signature, 14) == 14 && std::memcmp(signature, kSignature, 14) == 0;
    if (!r.signatureOk)
        return r;
    CString name, label;
    in.ReadBlockName(&name);
    if (name == "Results") {
        in >> label >> r.tag >> "\r\n";
        in.ReadBlockName(&name);
    }
    if (name == "Notes") {
        in >> label >> r.notes >> "\r\n";
        in.ReadBlockName(&name);
    }
    if (name == "RawData") {
        int count = 0;
        float scale = 0;
        in >> label >> count >> scale >> "\r\n";
        // Steps over the marker byte, counted from the current position; without it each sample
        // would be put together one byte off.
        in.Seek(1, 1);
        // The count comes from the file and may be damaged, so the loop has its own upper bound.
        for (int i = 0; i < count && i < 100000; ++i) {
            unsigned char le[4] = {};
            // At the end of the file the remaining samples are given up, and a partly read one is
            // not stored.
            if (in.Read(le, 4) != 4)
                break;
            // The top byte is made unsigned before the shift, because a value of 128 or more
            // shifted by 24 does not fit an int.
            r.samples.push_back(
                static_cast<int>(le[0] | le[1] << 8 | le[2] << 16 | static_cast<unsigned>(le[3]) << 24));
        }
    }
    return r;
}

// Binary mode keeps line ends as they are, so contents and sizes can be compared byte for byte.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ArchiveFile, TwoRecordsBackToBackReadBackExactly)
{
    TempDir dir;
    std::string path = dir.File("two.app");
    // Some samples consist of the bytes 1A, 0D and 0A, which text handling might take for an end
    // of file or a line end. They must come back unchanged.
    const std::vector<int> first = { 0, 1, -1, 0x1A1A1A1A, 0x0A0D0A0D, 2147483647 };
    // The last value is the smallest int, written as a subtraction because 2147483648 itself does
    // not fit an int.
    const std::vector<int> second = { 5, '[', ']', -2147483647 - 1 };
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
        out.WriteBlockName("Sample Chromatograms (Embedded)");
        WriteRecord(out, "ECD sample", first, "a note\r\nwith two lines");
        WriteRecord(out, "PID sample", second, "");
        out.WriteBlockName("Assay Info");
        out << "Version" << 3 << "\r\n";
        ASSERT_TRUE(out.Close());
    }
    CArchiveFile in;
    ASSERT_TRUE(in.Open(path.c_str(), 0));
    CString name, label;
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Sample Chromatograms (Embedded)");
    unsigned long start = in.GetPosition();
    ReadBack a = ReadRecord(in);
    // The second record starts right after the last sample of the first, with nothing between
    // them. One byte too many or too few in the first read would spoil this signature.
    ReadBack b = ReadRecord(in);
    EXPECT_TRUE(a.signatureOk);
    EXPECT_EQ(a.tag, "ECD sample");
    EXPECT_EQ(a.notes, "a note\r\nwith two lines");
    EXPECT_EQ(a.samples, first);
    EXPECT_TRUE(b.signatureOk);
    EXPECT_EQ(b.tag, "PID sample");
    EXPECT_EQ(b.samples, second);
    EXPECT_GT(in.GetPosition(), start);
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Assay Info");
    int version = 0;
    in >> label >> version >> "\r\n";
    EXPECT_EQ(version, 3);
    // After the last block the answer is -1, the end of the archive.
    EXPECT_EQ(in.ReadBlockName(&name), -1);
}

TEST(ArchiveFile, ReadBlockNameStopsAtTheRawMarker)
{
    TempDir dir;
    std::string path = dir.File("raw.pid");
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
        // Close is not called here; leaving the scope has to put the file in place, since it is
        // opened again just below.
        WriteRecord(out, "t", { 1, 2, 3 }, "");
    }
    CArchiveFile in;
    ASSERT_TRUE(in.Open(path.c_str(), 0));
    char sig[14];
    in.Read(sig, 14);
    CString name, label;
    in.ReadBlockName(&name);
    // The first call found Results. The second passes over the unread TAG line and, as there are
    // no notes, arrives at RawData.
    in.ReadBlockName(&name);
    EXPECT_EQ(name, "RawData");
    int count = 0;
    float scale = 0;
    in >> label >> count >> scale >> "\r\n";
    unsigned long atMarker = in.GetPosition();
    // A reader asking for another block meets the raw data: end, nothing consumed.
    EXPECT_EQ(in.ReadBlockName(&name), -1);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(in.GetPosition(), atMarker);
    // Seek returns the new position, here one byte past the marker.
    EXPECT_EQ(in.Seek(1, 1), static_cast<long>(atMarker + 1));
    int first = 0;
    EXPECT_EQ(in.Read(&first, 4), 4u);
    EXPECT_EQ(first, 1);
    // An offset of 0 from the end gives the file size, and a read from there returns no bytes.
    EXPECT_EQ(in.Seek(0, 2), static_cast<long>(Slurp(path).size()));
    EXPECT_EQ(in.Read(&first, 4), 0u);
}

TEST(ArchiveFile, OpenFailures)
{
    TempDir dir;
    CArchiveFile file;
    EXPECT_FALSE(file.Open(dir.File("missing.pid").c_str(), 0));
    // The missing directories are not created on the way; opening for writing fails.
    EXPECT_FALSE(file.Open(dir.File("no/such/dir/x.pid").c_str(), 0x1001));
    EXPECT_FALSE(file.Open(dir.File("x.pid").c_str(), 0x0002)) << "only modes 0 and 0x1001";
    EXPECT_FALSE(file.Open("", 0));
}

// The file operations are a table shared by the whole process. It is restored in TearDown, which
// also runs when an ASSERT leaves the test early, so that a replaced function does not reach the
// next test.
class FailingWrite : public ::testing::Test
{
protected:
    void TearDown() override { QuelFileOperations() = QuelSystemFileOperations(); }
};

TEST_F(FailingWrite, FullDiskKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("keep.pid");
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
        WriteRecord(out, "old", { 1 }, "");
    }
    std::string before = Slurp(path);
    // Replaced only after the old file has been written with the real functions. From here on each
    // write reports a full disk.
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
        WriteRecord(out, "new", { 2, 3 }, "");
        // Opening succeeded and the record was written without a check, so the failure shows in
        // the result of Close. A caller that ignores it would not notice that the new data is
        // lost.
        EXPECT_EQ(out.Close(), 0);
    }
    EXPECT_EQ(Slurp(path), before);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(FailingWrite, FailedRenameKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("keep.pid");
    std::ofstream(path) << "old content";
    // Here the writing works and only the last step fails, the rename that puts the new file in
    // place of the old one.
    QuelFileOperations().rename = [](int, const char*, const char*, unsigned) { return -1; };
    CArchiveFile out;
    ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
    out << "Anything"
        << "\r\n";
    EXPECT_EQ(out.Close(), 0);
    EXPECT_EQ(Slurp(path), "old content");
}

TEST(ArchiveFile, OldFileStaysUntilClose)
{
    TempDir dir;
    std::string path = dir.File("a.pid");
    std::ofstream(path) << "old content";
    CArchiveFile out;
    ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
    out << "New"
        << "\r\n";
    // What is written so far must not be visible under the final name; readers see the old content
    // until Close.
    EXPECT_EQ(Slurp(path), "old content");
    EXPECT_TRUE(out.Close());
    // Text is stored in quotes, while the line end is written as it is.
    EXPECT_EQ(Slurp(path), "\"New\"\r\n");
}

TEST(ArchiveFile, EveryTruncationAndDamageReadsWithoutHanging)
{
    TempDir dir;
    std::string path = dir.File("full.pid");
    {
        CArchiveFile out;
        ASSERT_TRUE(out.Open(path.c_str(), 0x1001));
        // Quotes, backslashes and a line break are included so that some cuts fall inside an
        // escaped text.
        WriteRecord(out, "tag \"with\" escapes\\", { 1, 2, 3, 4 }, "note\r\nline");
    }
    std::string bytes = Slurp(path);
    std::string cut = dir.File("cut.pid");
    // Goes up to and including the full length, so the complete file is tried as well, once intact
    // and once damaged.
    for (size_t length = 0; length <= bytes.size(); ++length) {
        for (int damage = 0; damage < 2; ++damage) {
            std::string variant = bytes.substr(0, length);
            // The XOR with a nonzero value changes the byte in the middle for certain. At 21 bytes
            // that is index 10, still in the signature; from 28 bytes on it is index 14 or later
            // and hits the data behind it.
            if (damage && length > 20)
                variant[length / 2] = static_cast<char>(variant[length / 2] ^ 0x5A);
            std::ofstream(cut, std::ios::binary | std::ios::trunc) << variant;
            CArchiveFile in;
            ASSERT_TRUE(in.Open(cut.c_str(), 0));
            ReadBack r = ReadRecord(in);
            // Four samples were written. A damaged count may ask for more, but the file has no
            // bytes for them.
            EXPECT_LE(r.samples.size(), 4u);
            CString name;
            // Bounds the loop, so that a reader which makes no progress shows as a failed test and
            // not as one that never ends.
            int guard = 0;
            while (in.ReadBlockName(&name) != -1 && guard < 100)
                ++guard;
            EXPECT_LT(guard, 100) << "ReadBlockName must reach the end";
        }
    }
}

} // namespace
