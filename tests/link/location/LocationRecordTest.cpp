// The location of an analysis in its sidecar file.

#include "link/location/LocationSidecar.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Writes a location as the text of a sidecar file, reads it back and compares, then feeds the
// parser texts it has to refuse. The first test goes from a filled fix through Format and Parse,
// then through Write and Read on a real file in a temporary directory. The second runs a table of
// bad texts through Parse alone.
TEST(LocationSidecar, RoundTripsAFixAndNoFix)
{
    CLocationFix fix;
    fix.valid = true;
    fix.latitude = -33.8688197;
    fix.longitude = 151.2092955;
    // The quarter second checks that milliseconds survive the text.
    ASSERT_TRUE(CLocationFix::ParseTime("2026-12-19T12:00:14.250Z", fix.fixTime));
    const std::string text = LocationSidecar::Format(fix);
    EXPECT_EQ(
        text, "Orvane location 1\nlatitude -33.8688197\nlongitude 151.2092955\nfix-time 2026-12-19T12:00:14.250Z\n");
    CLocationFix back;
    ASSERT_TRUE(LocationSidecar::Parse(text, back));
    EXPECT_TRUE(back.valid);
    EXPECT_DOUBLE_EQ(back.latitude, fix.latitude);
    EXPECT_DOUBLE_EQ(back.longitude, fix.longitude);
    EXPECT_EQ(back.fixTime, fix.fixTime);

    // back still holds the fix parsed above, so Parse has to reset valid, not just leave it alone.
    ASSERT_TRUE(LocationSidecar::Parse(LocationSidecar::Format(CLocationFix()), back));
    EXPECT_FALSE(back.valid);

    TempDir dir;
    const std::string analysis = dir.File("A8100100.PID");
    EXPECT_EQ(LocationSidecar::Read(analysis, back), 0); // none yet
    // Write and Read return 1 on success; the 0 above means that there was no file.
    ASSERT_EQ(LocationSidecar::Write(analysis, fix), 1);
    EXPECT_EQ(LocationSidecar::PathFor(analysis), dir.File("A8100100.PID.location"));
    ASSERT_EQ(LocationSidecar::Read(analysis, back), 1);
    EXPECT_EQ(back.fixTime, fix.fixTime);
}

TEST(LocationSidecar, RefusesTextsThatAreNotALocation)
{
    const std::string head = "Orvane location 1\n";
    const std::string time = "fix-time 2026-12-19T12:00:14Z\n";
    // The middle cases spoil one line and keep the others usable. "nan" needs its own refusal,
    // since comparing it with a limit is false either way. The last text is over the limit by the
    // length of its first line.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "empty", "" },
        { "other first line", "Orvane locations 1\nno fix\n" },
        { "latitude out of range", head + "latitude 90.5\nlongitude 4\n" + time },
        { "longitude out of range", head + "latitude 52\nlongitude -180.01\n" + time },
        { "decimal comma", head + "latitude 52,1\nlongitude 4\n" + time },
        { "not a number", head + "latitude nan\nlongitude 4\n" + time },
        { "missing longitude", head + "latitude 52\n" + time },
        { "bad time", head + "latitude 52\nlongitude 4\nfix-time 2026-13-19T12:00:14Z\n" },
        { "too long", head + std::string(LocationSidecar::kMaxBytes, '#') },
    };
    for (const auto& [what, text] : cases) {
        CLocationFix fix;
        EXPECT_FALSE(LocationSidecar::Parse(text, fix)) << what;
    }
    CLocationFix fix;
    EXPECT_TRUE(LocationSidecar::Parse("Orvane location 1\r\nlatitude 52\r\nlongitude 4\r\n" + time, fix))
        << "CRLF lines";
}

} // namespace
