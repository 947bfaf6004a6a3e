// The format table: the one rule that names a file's format, and the one way
// its readers and writers report a failure.

#include "data/ChromatogramFormats.h"
#include "MessageRecorder.h"
#include "TempDir.h"
#include "data/Chromatogram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

CString FormatName(const CString& path, bool orOtherNames)
{
    const CChromatogramFormat* format = ChromatogramFormatOfName(path, orOtherNames);
    return format ? format->name : "none";
}

} // namespace

TEST(ChromatogramFormats, TheNameRule)
{
    const struct
    {
        const char* path;
        const char* format; // orOtherNames false
    } cases[] = {
        { "C:\\DATA\\RUN5.GC", "Tern200" },
        { "/out/RUN5.gc", "Tern200" },
        { "/out/RUN5.Gc", "none" }, // neither upper nor lower case
        { "x.gc.backup", "Tern200" }, // anywhere in the name
        { "a.raw.GC", "Tern200" }, // Tern200 before Lindquay
        { "C:\\OUT\\RUN5.raw", "Lindquay" },
        { "RUN5.RAW", "Lindquay" },
        { "run5.gc.CDF", "ANDI" }, // an ending decides first
        { "a.CdF", "ANDI" },
        { "a.cdf.bak", "none" }, // only at the end
        { "cdf", "none" },
        { "", "none" },
        { "RUN5.PID", "none" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatName(c.path, false), c.format) << c.path;
        EXPECT_EQ(FormatName(c.path, true), CString(c.format) == "none" ? "Lindquay" : c.format) << c.path;
    }
}

TEST(ChromatogramFormats, DialogFiltersInTheirFixedOrder)
{
    EXPECT_EQ(ChromatogramFormatFilter(true),
        "Lindquay Raw file (*.RAW)|*.raw|Tern200 Analysis (*.GC)|*.gc|ANDI Chromatogram (*.CDF)|*.cdf||");
    EXPECT_EQ(ChromatogramFormatFilter(false),
        "Lindquay Raw file (*.RAW)|*.RAW|Tern200 Analysis (*.GC)|*.GC|ANDI Chromatogram (*.CDF)|*.CDF||");
}

// Every reader and writer of the table fails with a reason and shows nothing.
TEST(ChromatogramFormats, ReadersAndWritersGiveAReasonAndShowNothing)
{
    TempDir dir;
    MessageRecorder messages;
    CChromatogram c;
    for (const CChromatogramFormat& format : ChromatogramFormats()) {
        const CString path = dir.File(std::string("no-dir/file") + format.extension);
        std::string reason;
        if (format.write) {
            EXPECT_EQ(format.write(c, path, &reason), 0) << format.name;
            EXPECT_FALSE(reason.empty()) << format.name;
            EXPECT_FALSE(std::filesystem::exists(std::string(path))) << format.name;
        }
        reason.clear();
        if (format.read) {
            EXPECT_EQ(format.read(c, path, 1, &reason), 0) << format.name;
            EXPECT_FALSE(reason.empty()) << format.name;
        }
    }
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(ChromatogramFormatFailureText("Tern200", true, "/x/A.GC"), "Could not import (Tern200) file: /x/A.GC!");
    EXPECT_EQ(ChromatogramFormatFailureText("ANDI", false, "b.cdf"), "Could not export (ANDI) file: b.cdf!");
}
