// The folder's role file: round trip of awkward names, defaults, damaged and
// refused files.

#include "qc/SampleRoles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

TEST(SampleRoles, RoleNames)
{
    // Upper and lower case are not distinguished, and the check standard has two accepted
    // spellings, a short and a full one.
    const std::pair<const char*, QcRole> rows[] = { { "sample", QcRole::Sample }, { "BLANK", QcRole::Blank },
        { "check", QcRole::CheckStandard }, { "Check standard", QcRole::CheckStandard },
        { "duplicate", QcRole::Duplicate }, { "Spike", QcRole::Spike }, { "calibration", QcRole::Calibration } };
    for (auto [text, role] : rows) {
        QcRole parsed = QcRole::Sample;
        EXPECT_TRUE(ParseQcRole(text, &parsed)) << text;
        EXPECT_EQ(parsed, role) << text;
        // The name given out for a role has to be accepted again by the parser.
        EXPECT_TRUE(ParseQcRole(QcRoleName(role), &parsed));
        EXPECT_EQ(parsed, role);
    }
    // A refused text must leave the caller's value alone. The extra letter in "checks" shows that
    // beginning with a known name is not enough.
    QcRole untouched = QcRole::Spike;
    EXPECT_FALSE(ParseQcRole("", &untouched));
    EXPECT_FALSE(ParseQcRole("checks", &untouched));
    EXPECT_EQ(untouched, QcRole::Spike);
}

TEST(SampleRoles, SaveAndLoadKeepAwkwardNames)
{
    TempDir dir;
    CSampleRoles roles;
    // Quotes, a backslash and a line break inside a name have to be escaped in a file made of
    // quoted texts on separate lines; unescaped, they would end the text or the line early.
    roles.Set("RUN 1 \"a\".PID", { QcRole::Blank, "" });
    roles.Set("R\\2\r\n.PID", { QcRole::Duplicate, "RUN 1 \"a\".PID" });
    roles.Set("R3.PID", { QcRole::CheckStandard, "" });
    roles.Set("R3.PID", { QcRole::Sample, "" }); // back to the default: not stored
    ASSERT_EQ(roles.Save(dir.Path().string()), 1);

    CSampleRoles read;
    ASSERT_EQ(read.Load(dir.Path().string()), 1);
    EXPECT_EQ(read.All(), roles.All());
    // Three names were set, but R3.PID went back to Sample, which removes its entry.
    EXPECT_EQ(read.All().size(), 2u);
    EXPECT_EQ(read.Get("R\\2\r\n.PID").duplicateOf, "RUN 1 \"a\".PID");
    EXPECT_EQ(read.Get("R3.PID").role, QcRole::Sample);
    // A name that was never set gives the default role, not an error.
    EXPECT_EQ(read.Get("other").role, QcRole::Sample);
}

TEST(SampleRoles, MissingDamagedAndRefusedFiles)
{
    TempDir dir;
    CSampleRoles roles;
    // This entry is there to be lost: loading replaces the roles in memory, also when the folder
    // has no role file.
    roles.Set("old", { QcRole::Blank, "" });
    EXPECT_EQ(roles.Load(dir.Path().string()), 1); // no file: no roles
    EXPECT_TRUE(roles.All().empty());

    {
        std::ofstream out(dir.File(CSampleRoles::kFileName), std::ios::binary);
        out << "[Sample Roles]\r\n"
               "\"Role\" \"A.PID\" \"Blank\" \"\"\r\n"
               "\"Role\" \"B.PID\" \"Bogus\" \"\"\r\n" // unknown role: skipped
               "\"Other\" 1 2 3\r\n" // unknown line: skipped
               "\"Role\" \"C.PID\" \"Spike\" \"X.PID\"\r\n" // only a duplicate keeps an original
               "\"Role\" \"\" \"Blank\"\r\n" // no name
               "\"Role\" \"D.PID\"";
    }
    // Bad lines are passed over one by one and the load still succeeds. The last line, cut off
    // after the name D.PID, yields no role either.
    ASSERT_EQ(roles.Load(dir.Path().string()), 1);
    ASSERT_EQ(roles.All().size(), 2u);
    EXPECT_EQ(roles.Get("A.PID").role, QcRole::Blank);
    // The X.PID in the file is dropped, because the role is Spike and not Duplicate.
    EXPECT_EQ(roles.Get("C.PID"), (CSampleRole { QcRole::Spike, "" }));

    std::filesystem::remove(dir.File(CSampleRoles::kFileName));
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here. Both Load and Save have to refuse it and set the error.
    ASSERT_EQ(mkfifo(dir.File(CSampleRoles::kFileName).c_str(), 0600), 0);
    int error = 0;
    EXPECT_EQ(roles.Load(dir.Path().string(), &error), 0); // never waits on a FIFO
    EXPECT_NE(error, 0);
    EXPECT_EQ(roles.Save(dir.Path().string(), &error), 0);
    EXPECT_NE(error, 0);
}

} // namespace
