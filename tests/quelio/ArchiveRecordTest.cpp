// The record convention: blocks read in the writer's order, absent and unknown
// blocks, optional trailing lines, the note line and raw data.

#include "ArchiveKinds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test writes a record through one lambda, gets an archive back from ArchiveRoundTrip and
// consumes it with ReadBlockName and chains of >>. A reader takes a line as label, values and then
// "\r\n", and follows the order in which the blocks were written. ReadBlockName returns 1 with the
// name of the next block, or -1 with an empty name at the end, so asking for the next block also
// shows where the previous reads stopped. The two ArchiveString tests work without the fixture and
// look at the text itself and at how raw bytes are treated.
class ArchiveRecords : public ::testing::TestWithParam<ArchiveKind>
{ };

// Reads blocks A, B and C in that order as the record readers do.
struct AbcReader
{
    // AbsentBlockKeepsDefaults writes neither -1 nor "default", so a member that was never read
    // can be told from one that was.
    int a = -1, b = -1, c = -1;
    CString aText = "default";
    void Read(CQuelArchive& in)
    {
        CString name, label;
        in.ReadBlockName(&name);
        // One name is held ahead: each branch takes its block only if the name matches, then
        // fetches the next. With A and C written, name is "C" after the first branch, the B test
        // fails without reading, and the C test still finds its block. The chain never goes back,
        // so blocks in another order would be missed.
        if (name == "A") {
            in >> label >> a >> aText >> "\r\n";
            in.ReadBlockName(&name);
        }
        if (name == "B") {
            in >> label >> b >> "\r\n";
            in.ReadBlockName(&name);
        }
        if (name == "C") {
            in >> label >> c >> "\r\n";
            in.ReadBlockName(&name);
        }
    }
};

TEST_P(ArchiveRecords, AbsentBlockKeepsDefaults)
{
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([](CQuelArchive& out) {
        out.WriteBlockName("A");
        out << "ValueA" << 1 << CString("text a") << "\r\n";
        out.WriteBlockName("C");
        out << "ValueC" << 3 << "\r\n";
    });
    AbcReader reader;
    reader.Read(in);
    EXPECT_EQ(reader.a, 1);
    EXPECT_EQ(reader.aText, "text a");
    EXPECT_EQ(reader.b, -1);
    EXPECT_EQ(reader.c, 3);
}

TEST_P(ArchiveRecords, UnknownBlockAndUnreadLinesAreSkipped)
{
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([](CQuelArchive& out) {
        out.WriteBlockName("A");
        out << "ValueA" << 1 << CString("x") << 99 << 98 << "\r\n"; // more values than read
        out << "Extra" << CString("a line the reader does not know") << "\r\n";
        out.WriteBlockName("Unknown");
        // The bracketed text is a quoted value inside a line. Taken for a header, it would add a
        // fourth block and break the count below.
        out << "Whatever" << 1.5f << CString("[not a block]") << "\r\n";
        out << "More"
            << "\r\n";
        out.WriteBlockName("C");
        out << "ValueC" << 3 << "\r\n";
    });
    // A dispatch loop, as the assay reader has, ignores the unknown block;
    // ReadBlockName skips the lines nobody read.
    int a = 0, c = 0, blocks = 0;
    CString name, label;
    for (int result = in.ReadBlockName(&name); result != -1; result = in.ReadBlockName(&name)) {
        ++blocks;
        // Only the first value of A's line is wanted; the rest of it and the whole Extra line stay
        // unread when the loop asks for the next name.
        if (name == "A")
            in >> label >> a >> "\r\n";
        else if (name == "C")
            in >> label >> c >> "\r\n";
    }
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
}

TEST_P(ArchiveRecords, OptionalTrailingLineIsAbsentBeforeBlockAndAtEnd)
{
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([](CQuelArchive& out) {
        out.WriteBlockName("First");
        out << "Value" << 1 << "\r\n";
        out.WriteBlockName("Second");
        out << "Value" << 2 << "\r\n";
    });
    CString name, label;
    int v = 0;
    in.ReadBlockName(&name);
    in >> label >> v >> "\r\n";
    // The optional line is not there: an empty label, nothing consumed.
    label = "x";
    // The 7 is not in the data, so an untouched number can be told from one that was read or set
    // to zero.
    int optional = 7;
    in >> label;
    EXPECT_TRUE(label.IsEmpty());
    in >> optional >> "\r\n";
    // A missing line empties a string but leaves a number as it was, so a caller can test the
    // label and keep its default.
    EXPECT_EQ(optional, 7);
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Second");
    in >> label >> v >> "\r\n";
    EXPECT_EQ(v, 2);
    // At the end of the data the same.
    label = "x";
    in >> label >> optional >> "\r\n";
    EXPECT_TRUE(label.IsEmpty());
    EXPECT_EQ(optional, 7);
    EXPECT_EQ(in.ReadBlockName(&name), -1);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(in.ReadBlockName(&name), -1) << "the end stays the end";
}

TEST_P(ArchiveRecords, NoteLineWithoutLineEndReadsBack)
{
    // The line breaks, the empty line and the quotes belong to the value and must not end it
    // early.
    const CString notes = "first line\r\nsecond \"quoted\" line\r\n\r\nlast";
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out.WriteBlockName("Notes");
        out << "NoteString" << notes; // no line end, as the chromatogram writes it
        // The note line is still open here, so WriteBlockName has to place the header where
        // ReadBlockName can find it.
        out.WriteBlockName("RawData");
        out << "DataSize" << 0 << 1.0f << "\r\n";
    });
    CString name, label, read;
    in.ReadBlockName(&name);
    in >> label >> read >> "\r\n";
    EXPECT_EQ(read, notes);
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "RawData");
}

TEST_P(ArchiveRecords, NoteLineAtTheEndOfTheData)
{
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([](CQuelArchive& out) {
        out.WriteBlockName("Notes");
        // Neither a line end nor a block follows, so the reader's "\r\n" meets the end of the data
        // and must do no harm there.
        out << "NoteString" << CString("only");
    });
    CString name, label, read;
    in.ReadBlockName(&name);
    in >> label >> read >> "\r\n";
    EXPECT_EQ(read, "only");
    EXPECT_EQ(in.ReadBlockName(&name), -1);
}

TEST_P(ArchiveRecords, BlockNamesAreExactAndMayHoldAnyText)
{
    // The first two names differ only in case and must stay distinct. The fourth holds the closing
    // bracket, a backslash and a line break, which the header has to carry. The last is empty, so
    // an empty name alone does not mean the end: only the result, 1 or -1, tells them apart.
    const CString names[]
        = { "Library - ECD A", "library - ecd a", "Sample Chromatograms (Embedded)", "odd]name\\with\r\nbreaks", "" };
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out << "Open" << 1; // a line left open before the first block
        for (const CString& n : names)
            out.WriteBlockName(n);
    });
    CString name;
    for (const CString& expected : names) {
        EXPECT_EQ(in.ReadBlockName(&name), 1);
        EXPECT_EQ(name, expected);
    }
    EXPECT_EQ(in.ReadBlockName(&name), -1);
}

TEST(ArchiveString, CarriesNoRawBytes)
{
    CArchiveString out;
    const char signature[] = "Gravik  V 1.0 ";
    out.Write(signature, 14);
    out.WriteBlockName("Assay");
    out << "AssayID" << 5 << "\r\n";
    // Only what went through WriteBlockName and << is in the text; the 14 bytes given to Write
    // leave no trace.
    EXPECT_EQ(out.GetString(), "[Assay]\r\n\"AssayID\" 5\r\n");
    EXPECT_EQ(out.GetPosition(), 0u);

    CArchiveString in(out.GetString());
    char buffer[14];
    // The fill shows that a raw read returns 0 and also leaves the buffer alone, so a caller has
    // to go by the count.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
    for (char c : buffer)
        EXPECT_EQ(c, 'Z');
    EXPECT_EQ(in.Seek(1, 1), 0);
    EXPECT_EQ(in.GetPosition(), 0u);

    CArchiveString copy = in; // copies text, position and line state
    CString name;
    EXPECT_EQ(copy.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Assay");
    EXPECT_EQ(in.ReadBlockName(&name), 1) << "the original reads on independently";
}

TEST(ArchiveString, SameTextAsAFileArchiveMinusRawData)
{
    // Both archives get the same calls, so a difference in their text can only come from the kind
    // of archive.
    auto record = [](CQuelArchive& out) {
        out.Write("Gravik  V 1.0 ", 14);
        out.WriteBlockName("Results");
        out << "Date" << 1996 << 10 << 31 << "\r\n";
        out << "TAG" << CString("tag") << "\r\n";
        out.WriteBlockName("RawData");
        out << "DataSize" << 2 << 1.0f << "\r\n";
        unsigned char marker = 0x1A;
        out.Write(&marker, 1);
        int samples[2] = { 1, -1 };
        out.Write(samples, sizeof samples);
    };
    CArchiveString text;
    record(text);
    TempDir dir;
    std::string path = dir.File("r.dat");
    {
        // The inner scope ends the life of the file archive before fopen reads the file back.
        CArchiveFile file;
        ASSERT_TRUE(file.Open(path.c_str(), 0x1001));
        record(file);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes(4096, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    // Guards the unsigned subtractions below: 14 signature bytes, 1 marker and 8 bytes of samples.
    // In a shorter file, size - 14 - 9 would wrap around to a huge length.
    ASSERT_GT(bytes.size(), 14u + 1u + 8u);
    EXPECT_EQ(bytes.substr(0, 14), "Gravik  V 1.0 ");
    // The file holds signature, text, marker and samples in that order. With N bytes in all, the
    // text is the N - 23 bytes from offset 14, and the marker sits 9 bytes before the end.
    EXPECT_EQ(bytes.substr(14, bytes.size() - 14 - 9), text.GetString());
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 9]), 0x1A);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveRecords, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

} // namespace
