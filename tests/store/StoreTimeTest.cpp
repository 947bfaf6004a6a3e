// Civil seconds and their ISO 8601 text.

#include "store/StoreTime.h"

#include <gtest/gtest.h>

// Parses each text of a table into seconds, compares the verdict with the expected one and writes
// accepted values back as text, so parsing and formatting check each other. Two direct checks of
// the civil seconds then pin their order across a year's end and their distance from 1970.
TEST(StoreTime, IsoTextReadsAndWritesBack)
{
    struct Case
    {
        const char* text;
        // Fills the parts the text leaves out with their last second: 12:30 becomes 12:30:59, a
        // bare date 23:59:59.
        bool endOfDay;
        bool valid;
        const char* written;
    };
    const Case cases[] = {
        { "1970-01-01", false, true, "1970-01-01T00:00:00" },
        { "2026-03-15", true, true, "2026-03-15T23:59:59" },
        { "2024-02-29T12:30", false, true, "2024-02-29T12:30:00" },
        { "2024-02-29 12:30", true, true, "2024-02-29T12:30:59" },
        { "1998-10-01T08:05:09", false, true, "1998-10-01T08:05:09" },
        { "1969-12-31T23:59:59", false, true, "1969-12-31T23:59:59" },
        { "2023-02-29", false, false, "" },
        { "2026-13-01", false, false, "" },
        { "2026-01-01T24:00", false, false, "" },
        { "2026-1-01", false, false, "" },
        { "2026-01-01T10:00:00Z", false, false, "" },
        { "", false, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t at = 0;
        // A mismatch here ends the whole test, so later rows do not run.
        ASSERT_EQ(StoreParseIso(c.text, c.endOfDay, at), c.valid);
        if (c.valid) {
            EXPECT_EQ(StoreIsoText(at), c.written);
        }
    }
    // Ordered like the times.
    EXPECT_LT(StoreCivilSeconds(2026, 12, 31, 23, 59, 59), StoreCivilSeconds(2027, 1, 1, 0, 0, 0));
    EXPECT_EQ(StoreCivilSeconds(1970, 1, 2, 0, 0, 0), 86400);
}
