// Every value type written through an archive reads back exactly, in both
// archive kinds.

#include "ArchiveKinds.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Values go out through << and come back through >> in the same order, and each is compared with
// what was written. Floats are compared by their bit patterns, which Bits and FromBits copy with
// memcpy, because == takes -0 for 0 and never matches a NaN. ArchiveDecimals skips the writer and
// feeds its own text to a file and a string archive, since it is about forms the writer need not
// produce.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Gives values that are awkward or impossible to write as literals, such as a NaN with chosen
// payload bits.
float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

class ArchiveValues : public ::testing::TestWithParam<ArchiveKind>
{ };

TEST_P(ArchiveValues, StringsRoundTripByteForByte)
{
    // The entries collide with the text format on purpose: quotes, escapes, line breaks, a
    // bracketed text, digits that must stay a string. The one with a NUL passes its length,
    // without the terminator, as a plain pointer would end at the NUL.
    const std::vector<CString> strings = {
        "",
        "plain",
        "  leading and trailing blanks  ",
        "quote \" inside",
        "back\\slash and \\\" escapes",
        "line\r\nbreaks\rand\nsingle ends\r\n",
        "tab\there",
        "non-ASCII: \xC3\xA9\xC3\xBC \xFF\x80",
        CString("nul\0byte and \x1A marker", sizeof "nul\0byte and \x1A marker" - 1),
        "[looks like a block]",
        "123",
        "\"",
        "\\",
    };
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out.WriteBlockName("Strings");
        for (const CString& s : strings)
            out << "Label" << s << "\r\n";
    });
    CString name;
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Strings");
    for (const CString& expected : strings) {
        // The first entry is the empty string, so the read has to clear value; leaving it alone
        // would show as "unchanged".
        CString label, value = "unchanged";
        in >> label >> value >> "\r\n";
        EXPECT_EQ(label, "Label");
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(in.ReadBlockName(&name), -1);
    EXPECT_TRUE(name.IsEmpty());
}

TEST_P(ArchiveValues, NumbersRoundTripExactly)
{
    // Besides ordinary values there are both zeros, the ends of the normal range, subnormals down
    // to 0x00000001, both infinities and two NaNs with different bits. As all 32 bits are
    // compared, the text has to carry the NaN payload and sign as well.
    const std::vector<float> floats
        = { 0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 123.456f, 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f,
              FromBits(0x00000001), FromBits(0x807FFFFF), 1e-30f, 7e30f, std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity(), FromBits(0x7FC00000), FromBits(0xFFA01234) };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
    // minus applies.
    const std::vector<int> ints = { 0, 1, -1, 2147483647, -2147483647 - 1, 70000 };
    const std::vector<unsigned char> bytes = { 0, 1, 127, 128, 255 };

    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out.WriteBlockName("Numbers");
        out << "Floats";
        for (const float& f : floats)
            out << f;
        out << "\r\n";
        out << "Ints";
        for (int i : ints)
            out << i;
        out << "\r\n";
        out << "Bytes";
        for (unsigned char b : bytes)
            out << b;
        out << "\r\n";
    });
    CString name, label;
    in.ReadBlockName(&name);
    in >> label;
    for (float expected : floats) {
        // 42 is in none of the three lists, so a read that leaves its variable alone cannot pass.
        float f = 42.0f;
        in >> f;
        EXPECT_EQ(Bits(f), Bits(expected)) << expected;
    }
    in >> "\r\n" >> label;
    for (int expected : ints) {
        int i = 42;
        in >> i;
        EXPECT_EQ(i, expected);
    }
    in >> "\r\n" >> label;
    for (unsigned char expected : bytes) {
        unsigned char b = 42;
        in >> b;
        EXPECT_EQ(b, expected);
    }
    in >> "\r\n";
    EXPECT_EQ(in.ReadBlockName(&name), -1);
}

TEST_P(ArchiveValues, LiteralWordsReadBackAsStrings)
{
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out.WriteBlockName("Integration Method");
        // Labels, values and the line end are all plain literals to << here, yet a value has to
        // read back as a string just as a label does.
        out << "Mode"
            << "Automatic"
            << "\r\n";
        out << "Fit"
            << "Quadratic"
            << "Closest" << 3 << "\r\n";
    });
    CString name, label, word, second;
    int n = 0;
    in.ReadBlockName(&name);
    in >> label >> word >> "\r\n";
    EXPECT_EQ(label, "Mode");
    EXPECT_EQ(word, "Automatic");
    in >> label >> word >> second >> n >> "\r\n";
    // Two words side by side must stay two values, with the number after them still in its place.
    EXPECT_EQ(word, "Quadratic");
    EXPECT_EQ(second, "Closest");
    EXPECT_EQ(n, 3);
}

TEST_P(ArchiveValues, NumbersDoNotDependOnTheLocale)
{
    // Under a decimal-comma locale the text must still use points.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    std::string saved = previous ? previous : "C";
    // If the locale is not installed, the call fails and changes nothing; the test then runs under
    // the old locale, and the message on the text check says so.
    bool haveComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) {
        out.WriteBlockName("Temperatures");
        out << "Temperatures" << 50.25f << -0.5f << "\r\n";
    });
    CString name, label;
    float a = 0, b = 0;
    in.ReadBlockName(&name);
    in >> label >> a >> b >> "\r\n";
    // Restored only after reading, since both directions have to ignore the locale. No ASSERT
    // stands between the change and this line, as its early return would leave the locale set for
    // later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(a, 50.25f);
    EXPECT_EQ(b, -0.5f);
    // A comma used by writer and reader alike would pass the value checks, so the text is
    // inspected too.
    if (GetParam() == ArchiveKind::String) {
        EXPECT_NE(trip.Text().find("50.25"), std::string::npos) << (haveComma ? "" : "(no de_DE locale here)");
    }
}

// Decimal texts as other programs write them (not the shortest form, leading
// zeros, signs, up to eleven decimals) read as the correctly rounded float,
// the one std::from_chars gives, also where a token crosses a read chunk.
TEST(ArchiveDecimals, ReadAsTheCorrectlyRoundedFloat)
{
    // Above 2^24 a float no longer holds every whole number. 16777217 lies halfway between two
    // floats and ties to the even 16777216, while 16777219 goes up to 16777220. 4294967295 and
    // 4294967296.5 lie on either side of the 32-bit limit.
    std::vector<std::string> texts = { "0", "-0", "+0.5", "16777216", "16777217", "16777219", "33554435", "1677721.7",
        "0.16777217", "8388608.5", "8388609.5", "999999999", "0.999999999", "4294967295", "4294967296.5", "0.1",
        "-0.30000001", "123456789", "1.0000000001", "0.00000000001", "007.50", "3.", ".5", "1e3", "-1.5e-3" };
    // The fixed seed gives the same texts on each run, so a failing one can be found again. Only
    // the upper 31 bits are used, as the low bits of such a generator repeat quickly.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    while (texts.size() < 6000) {
        // About half the numbers are drawn below 16777300, which reaches just past 2^24; the rest
        // have up to nine digits.
        std::string digits = std::to_string(next() % (next() % 2 ? 16777300u : 1000000000u));
        // Counts the digits behind the decimal point. For "12345", 2 gives 123.45, 0 gives
        // "12345.", 5 gives 0.12345 with up to three zeros put before the 1, and 6 to 8 leave a
        // whole number.
        const size_t point = next() % (digits.size() + 4);
        if (point < digits.size())
            digits.insert(digits.size() - point, ".");
        else if (point == digits.size())
            digits = "0." + std::string(next() % 4, '0') + digits;
        texts.push_back((next() % 3 == 0 ? "-" : "") + digits);
    }
    std::string line = "\"Decimals\"";
    for (const std::string& t : texts)
        line += " " + t;
    line += "\r\n";
    // Longer than 48 KiB, so reading in pieces of 16 KiB meets at least three boundaries.
    ASSERT_GT(line.size(), 3u * 16 * 1024);

    TempDir dir;
    const std::string path = dir.File("decimals.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    CArchiveFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0), 1);
    CArchiveString string(line);
    for (CQuelArchive* in : { static_cast<CQuelArchive*>(&file), static_cast<CQuelArchive*>(&string) }) {
        CString label;
        *in >> label;
        for (const std::string& t : texts) {
            float expected = 42.0f;
            // std::from_chars does not accept a leading plus, so it is stepped over here, while
            // the archive reads the text with it.
            const char* first = t.c_str() + (t[0] == '+');
            std::from_chars(first, t.c_str() + t.size(), expected);
            float got = 42.0f;
            *in >> got;
            EXPECT_EQ(Bits(got), Bits(expected)) << t;
        }
        *in >> "\r\n";
        CString name;
        EXPECT_EQ(in->ReadBlockName(&name), -1);
    }
}

// ArchiveDecimals is not part of this suite: it is a plain TEST that loops over both kinds itself.
INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveValues, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

} // namespace
