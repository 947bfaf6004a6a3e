// The installer's page order, free-space rule, defaults and places.

#include "SetupFlow.h"
#include "SetupChoices.h"

#include <gtest/gtest.h>

namespace {

// Pins down the installer's rules that need no window or disk: plain values go into the SetupFlow
// functions and the results are compared. Pages are numbered from 1 to 5, and the setup type
// matters for the step after page 2. The remaining tests fix the space limit, the port list and
// the directories derived from a prefix.
TEST(SetupFlow, NextAndBackFollowThePageOrder)
{
    struct Case
    {
        int page, type, next;
    };
    // Express jumps from page 2 to 5 where Custom goes on to 3. A next page of 0 means that the
    // sequence has ended.
    const Case cases[] = {
        { 1, CSetupChoices::kExpress, 2 },
        { 2, CSetupChoices::kExpress, 5 },
        { 2, CSetupChoices::kCustom, 3 },
        { 3, CSetupChoices::kCustom, 4 },
        { 4, CSetupChoices::kCustom, 5 },
        { 5, CSetupChoices::kCustom, 0 },
        { 5, CSetupChoices::kExpress, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetupFlow::NextPage(c.page, c.type), c.next) << "page " << c.page << " type " << c.type;
    EXPECT_EQ(SetupFlow::PreviousPage(1), 1);
    EXPECT_EQ(SetupFlow::PreviousPage(4), 3);
}

TEST(SetupFlow, ExactlyTheRequiredSpacePasses)
{
    // The limit itself passes and one byte less fails. The 50 GB case does not fit in 32 bits, so
    // a narrowed count would show up here.
    EXPECT_TRUE(SetupFlow::HasEnoughSpace(4500000));
    EXPECT_FALSE(SetupFlow::HasEnoughSpace(4499999));
    EXPECT_FALSE(SetupFlow::HasEnoughSpace(4490000));
    EXPECT_TRUE(SetupFlow::HasEnoughSpace(50000000000ull));
    // Megabytes are decimal and the number is padded to six characters: 123456789 bytes give
    // 123.456789, shown as " 123.5".
    EXPECT_EQ(SetupFlow::FormatMegabytes(4.5e6), "   4.5 MB");
    EXPECT_EQ(SetupFlow::FormatMegabytes(123456789.0), " 123.5 MB");
}

TEST(SetupFlow, DefaultsPortsAndPlaces)
{
    EXPECT_EQ(SetupFlow::DefaultDirectories(false, "/home/ann").programDir, "/home/ann/Orvane/Program");
    EXPECT_EQ(SetupFlow::DefaultDirectories(false, "/home/ann").dataDir, "/home/ann/Orvane/Data");
    EXPECT_EQ(SetupFlow::DefaultDirectories(true, "/root").programDir, "/opt/Orvane/Program");

    // COM3 is already among the eight fixed names, so two system ports add just one entry: 8 + 1 =
    // 9.
    std::vector<std::string> ports = SetupFlow::PortChoices({ "/dev/ttyUSB0", "COM3" });
    ASSERT_EQ(ports.size(), 9u);
    EXPECT_EQ(ports.front(), "COM1");
    EXPECT_EQ(ports[7], "COM8");
    EXPECT_EQ(ports.back(), "/dev/ttyUSB0");

    EXPECT_EQ(SetupFlow::SysconfDirFor("/usr"), "/etc/xdg");
    EXPECT_EQ(SetupFlow::SysconfDirFor("/usr/local/"), "/etc/xdg");
    EXPECT_EQ(SetupFlow::SysconfDirFor("/opt/Orvane/Program"), "/opt/Orvane/Program/etc/xdg");
    // A /usr prefix overrides the given data home; elsewhere the given one is used, and an empty
    // one falls back to the home directory.
    EXPECT_EQ(SetupFlow::DataHomeFor("/usr", "/x", "/home/ann"), "/usr/share");
    EXPECT_EQ(SetupFlow::DataHomeFor("/opt/o", "/x/data", "/home/ann"), "/x/data");
    EXPECT_EQ(SetupFlow::DataHomeFor("/opt/o", "", "/home/ann"), "/home/ann/.local/share");
}

} // namespace
