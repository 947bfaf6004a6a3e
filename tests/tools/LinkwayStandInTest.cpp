// The Linkway stand-in: the raw files it accepts, and a raw export converted
// back through it by Convert From over the real transport.

#include "linkway-standin/LinkwayStandIn.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "data/Chromatogram.h"
#include "data/TimeAxis.h"
#include "document/FileConverter.h"
#include "document/server/InterAppExchangeClient.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 30 s analysis: a ramp with a dip below zero, 1 mV steps per second.
CChromatogram MakeAnalysis()
{
    CChromatogram c;
    std::vector<int32_t> samples(450);
    // Integer division holds the value for 15 samples, one second. At 10000 units per mV, second 0
    // is -5000 (-0.5 mV), second 1 is 5000 and second 29 is 285000.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>((static_cast<int>(i) / 15) * 10000 - 5000);
    c.SetData(static_cast<int>(samples.size()), samples.data(), 450);
    return c;
}

} // namespace

TEST(LinkwayStandIn, ReadsOurRawFilesAndRefusesDamagedOnes)
{
    TempDir dir;
    const std::string path = dir.File("RUN5.RAW");
    ASSERT_EQ(MakeAnalysis().SaveLQ41FormatFile(path.c_str()), 1);
    const std::string good = ReadFile(path);

    // One object serves the good load and then all the damaged ones, so the loop below also shows
    // that a refused load leaves no data from the run before it.
    CLinkwayStandIn standIn;
    ASSERT_EQ(standIn.LoadRaw(good), 1) << standIn.GetError();
    EXPECT_FLOAT_EQ(standIn.GetRate(), 15.0f);
    EXPECT_EQ(standIn.GetSamples().size(), 15u * 30u);

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string hugeCount = good;
    // Four 0xff bytes make the count far larger than the samples in the file, or -1 if read as
    // signed.
    hugeCount[460] = hugeCount[461] = hugeCount[462] = hugeCount[463] = '\xff';
    std::string noRate = good;
    // Comes to 1524 + 1800 + 836 = 4160. The 450 is the sample count of MakeAnalysis and must
    // change with it. Four zero bytes read as the float 0.
    const size_t rateAt = 1524 + 4 * 450 + 836;
    noRate[rateAt] = noRate[rateAt + 1] = noRate[rateAt + 2] = noRate[rateAt + 3] = '\0';
    for (const Case& c : { Case { "empty", "" }, Case { "header cut", good.substr(0, 1000) },
             Case { "trailer cut", good.substr(0, good.size() - 1000) }, Case { "count past the end", hugeCount },
             Case { "rate zero", noRate } }) {
        EXPECT_EQ(standIn.LoadRaw(c.bytes), 0) << c.what;
        std::string data;
        // A refused file must also leave nothing to request.
        EXPECT_EQ(standIn.OnRequest("RAW", "AD_NUM_POINTS", data), 0) << c.what;
    }
    EXPECT_EQ(standIn.LoadRawFile(dir.File("missing.raw")), 0);
}

TEST(LinkwayStandIn, RawExportComesBackThroughTheExchange)
{
    EnsureQtApp();
    TempDir dir;
    // The XDG rules want a runtime directory that only its owner can enter.
    chmod(dir.Path().c_str(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the directory through its own environment and this process through setenv
    // below, so that both look for the socket in the same place.
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.Path().string()));
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);

    QProcess standIn;
    standIn.setProcessEnvironment(env);
    standIn.start(LINKWAY_STANDIN_PATH, {});
    ASSERT_TRUE(standIn.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return standIn.canReadLine(); }, 10000)) << "the stand-in did not get ready";
    EXPECT_TRUE(standIn.readLine().startsWith("serving Linkway at "));

    {
        ScriptedUiServices ui;
        const std::string raw = dir.File("RUN5.RAW");
        const CChromatogram analysis = MakeAnalysis();
        CChromatogram source = analysis;
        ASSERT_EQ(source.SaveLQ41FormatFile(raw.c_str()), 1);

        CInterAppExchangeClient linkway(2000);
        CFileConverter converter(&linkway);
        // The raw export to convert, then the file that the result is loaded from below.
        ui.files = { raw, dir.File("BACK.PID") };
        converter.OnConvertFrom();
        EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text);

        CChromatogram back;
        ASSERT_EQ(back.Load(dir.File("BACK.PID"), 1), 1);
        // The writer wrote each whole second's signal in microvolts, lifted by
        // the 0.5 mV dip; every stored sample of that second comes back as
        // that value x 10 (0.0001 mV at signal scale 1).
        const std::vector<int32_t>& stored = back.GetRawSamples();
        // Without this, an empty or short result would pass the loop below unnoticed.
        ASSERT_GE(back.GetStopTime(), 29.0f);
        for (int i = 0; i < static_cast<int>(stored.size()); ++i) {
            // Stored samples need not lie one per time position, so the index is first turned into
            // a linear position, 15 to the second.
            const int second = TimeAxis::ToLinearIndex(i) / 15;
            // Second 0 is -0.5 mV, so -500 + 500 = 0. Second 3 is 2.5 mV, so 2500 + 500 = 3000
            // microvolts, stored as 30000.
            const int microvolts = static_cast<int>(source.GetData(static_cast<float>(second)) * 1000.0f + 500.0f);
            ASSERT_EQ(stored[static_cast<size_t>(i)], 10 * microvolts) << "stored sample " << i;
        }
        EXPECT_EQ(back.GetSignalScale(), 1.0f);
        EXPECT_FALSE(converter.HasConversation());
    }

    standIn.terminate();
    EXPECT_TRUE(standIn.waitForFinished(5000));
    EXPECT_EQ(standIn.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("orvane/Linkway"))) << "socket left behind";
    // A variable that was not set is removed again, not left behind empty.
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
