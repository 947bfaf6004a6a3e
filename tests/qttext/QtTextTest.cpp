// The conversion between the data library's byte strings and Qt strings.

#include "qttext/QtText.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

using QtText::ToCString;
using QtText::ToQString;

namespace {

// The expected text is UTF-32, one element per code point, so a character outside the 16-bit range
// counts as one and not as a surrogate pair.
struct DecodeCase
{
    const char* name;
    std::string bytes;
    std::u32string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Failures then show the name of the case.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToQStringCases : public ::testing::TestWithParam<DecodeCase>
{ };

} // namespace

TEST_P(ToQStringCases, DecodesUtf8AndTakesOtherBytesAsLatin1)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(ToQString(CString(c.bytes)).toStdU32String(), c.expected);
}

// A byte outside a valid UTF-8 sequence becomes the code point of the same value: the cut-off E2
// 82 gives U+00E2 U+0082. Names must be unique and made of letters and digits, as they become test
// names. The NUL case passes its length, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Bytes, ToQStringCases,
    ::testing::Values(DecodeCase { "Empty", "", U"" }, DecodeCase { "Ascii", "Benzene 10.0 ppm", U"Benzene 10.0 ppm" },
        DecodeCase { "Utf8", "\xC3\x84thylbenzol \xCE\xBCg", U"\u00C4thylbenzol \u03BCg" },
        DecodeCase { "FourByteUtf8", "\xF0\x9F\x94\xA5", U"\U0001F525" },
        DecodeCase { "Latin1", "\xC4thylbenzol \xB5g", U"\u00C4thylbenzol \u00B5g" },
        DecodeCase { "MixedKeepsTheValidSequences", "\xC3\xA9t\xE9", U"\u00E9t\u00E9" },
        DecodeCase { "TruncatedSequenceAtTheEnd", "ab\xE2\x82", U"ab\u00E2\u0082" },
        DecodeCase { "OverlongFormIsNotUtf8", "\xC0\xAF", U"\u00C0\u00AF" },
        DecodeCase { "SurrogateIsNotUtf8", "\xED\xA0\x80", U"\u00ED\u00A0\u0080" },
        DecodeCase { "EmbeddedNul", std::string("A\0B", 3), std::u32string(U"A\0B", 3) }),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(ToCString, WritesUtf8AndKeepsEmbeddedNul)
{
    // A null QString gives an empty byte string.
    EXPECT_EQ(ToCString(QString()), CString());
    EXPECT_EQ(ToCString(QString::fromUcs4(U"\u00C4thyl \U0001F525")), CString("\xC3\x84thyl \xF0\x9F\x94\xA5"));
    const QString withNul(QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B"));
    EXPECT_EQ(ToCString(withNul), CString(std::string("A\0B", 3)));
}

TEST(QtTextRoundTrip, Utf8BytesComeBackUnchangedLatin1BytesAsUtf8)
{
    const CString utf8("Tri\xC3\xA4thylamin");
    EXPECT_EQ(ToCString(ToQString(utf8)), utf8);
    // The lone E4 is read as Latin-1 and written as C3 A4, so such bytes do not return unchanged.
    EXPECT_EQ(ToCString(ToQString(CString("Tri\xE4thylamin"))), utf8);
}
