// Cell trimming and directory label shortening, with one pixel per character.

#include "review/ReviewText.h"

#include <gtest/gtest.h>

namespace {

// Runs both shortening functions with the character count as their text measure, so widths in the
// tests are plain character counts and results don't depend on a font. One test feeds a table of
// cells through the trimmer, the other narrows the same path step by step.
int Chars(const QString& s)
{
    return static_cast<int>(s.size());
}

TEST(ReviewTextTest, CellsAreTrimmedToTheirColumns)
{
    // The dots count towards width - 4: at 14 the result has 10 characters, at 13 it has 9. Width
    // 4 leaves no room, yet the dots are still returned.
    const struct
    {
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        { "Filename      ", 20, "Filename" }, // trailing blanks go
        { "  SITE1", 20, "  SITE1" }, // leading blanks stay
        { "0317100.PID", 15, "0317100.PID" }, // fits in width - 4
        { "0317100.PID", 14, "0317100..." },
        { "0317100.PID", 13, "031710..." },
        { "abc", 4, "..." },
        { "", 2, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimCellText(QString::fromLatin1(c.text), c.width, Chars), QString::fromLatin1(c.shown)) << c.text;
}

TEST(ReviewTextTest, DirectoryLabelKeepsRootAndLastParts)
{
    const QString path = QStringLiteral("/home/chem/field/site-7/week-12");
    EXPECT_EQ(ShortenDirectoryText(path, 100, Chars), path);
    // This label has 25 characters; keeping "chem" as well would make 30, over the limit of 26.
    EXPECT_EQ(ShortenDirectoryText(path, 26, Chars), QStringLiteral("/.../field/site-7/week-12"));
    EXPECT_EQ(ShortenDirectoryText(path, 12, Chars), QStringLiteral("/.../week-12"));
    // The root, the dots and the last part are the shortest form, returned even where its 12
    // characters exceed the width.
    EXPECT_EQ(ShortenDirectoryText(path, 3, Chars), QStringLiteral("/.../week-12"));
    EXPECT_EQ(ShortenDirectoryText(QStringLiteral("C:\\DATA\\PX\\LOG"), 10, Chars), QStringLiteral("C:\\...\\LOG"));
}

} // namespace
