// What a service technician relies on with the simulated instrument: the
// trace file of the line, and the link finding the instrument again after it
// went away and came back on the same path.

#include "SimLinkFixture.h"

#include "quelio/Link.h"

#include "TempDir.h"

#include <fstream>
#include <regex>

namespace {

CSimOptions QuickOptions()
{
    CSimOptions o;
    o.speed = 30;
    o.statusIntervalMs = 200;
    return o;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t CountMatching(const std::vector<std::string>& lines, const std::string& pattern)
{
    const std::regex re(pattern);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); }));
}

} // namespace

TEST_F(SimLink, TraceFileHoldsEveryFrameOfAnExchange)
{
    TempDir dir;
    const std::string tracePath = dir.File("link-trace.txt");
    CString error;
    ASSERT_EQ(AfxGetLink().SetTraceFile(QString::fromStdString(tracePath), error), 1) << error;
    Open(QuickOptions());
    ASSERT_TRUE(Identify());
    ASSERT_TRUE(WaitFor([&] { return AfxGetSendStatus() == 0; }, 3000));
    AfxEndCommunications();
    ASSERT_EQ(AfxGetLink().SetTraceFile(QString(), error), 1);

    const std::vector<std::string> lines = Lines(tracePath);
    ASSERT_GE(lines.size(), 6u);
    // Every line: time to the millisecond, then a port note or a frame.
    const std::regex line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"
                          R"((# .+|(out|in ) (data|ack |poll|sync) seq=\d+ +.* crc=(ok|BAD))$)");
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_EQ(lines.front().substr(24), "# trace started");
    EXPECT_EQ(CountMatching(lines, "# opened " + sim->DevicePath() + "$"), 1u);
    EXPECT_EQ(lines.back().substr(24), "# closed " + sim->DevicePath());
    // The exchange: our sync and identify command, the instrument's answers,
    // its identify reply, all with good CRCs on this clean line.
    EXPECT_GE(CountMatching(lines, R"(out sync seq=0 +token=\d+ crc=ok)"), 1u);
    EXPECT_GE(CountMatching(lines, R"(out data seq=\d+ +type=0x8A control=0x40 offset=0 length=0 crc=ok)"), 1u);
    EXPECT_GE(CountMatching(lines, R"(in  ack  seq=\d+ +held=0x0000 token=\d+ crc=ok)"), 1u);
    EXPECT_GE(
        CountMatching(lines, R"(in  data seq=\d+ +type=0x8A control=0x[0-9A-F]{2} offset=0 length=18 crc=ok)"), 1u);
    EXPECT_EQ(CountMatching(lines, "crc=BAD"), 0u);
}

TEST_F(SimLink, InstrumentRestartedOnTheSamePathIsFoundAgain)
{
    TempDir dir;
    CSimOptions options = QuickOptions();
    options.link = dir.File("peregrix");
    AfxGetLink().SetReopenDelays(100, 1000);
    Open(options);
    ASSERT_TRUE(Identify());
    int lost = 0, reopened = 0;
    QObject context;
    QObject::connect(&AfxGetLink(), &CLink::Lost, &context, [&] { ++lost; });
    QObject::connect(&AfxGetLink(), &CLink::Reopened, &context, [&] { ++reopened; });

    sim.reset(); // killed: its terminal and its link go
    ASSERT_TRUE(WaitFor([&] { return lost == 1; }, 3000));
    EXPECT_FALSE(AfxGetLink().IsOpen());
    RunFor(1500);

    sim = std::make_unique<CPeregrixSim>(options);
    std::string error;
    ASSERT_EQ(sim->Start(error), 1) << error;
    ASSERT_TRUE(WaitFor([&] { return reopened == 1; }, 5000));
    receiver.notes.clear();
    EXPECT_TRUE(Identify());
    EXPECT_EQ(lost, 1);
    AfxGetLink().SetReopenDelays(500, 8000);
}
