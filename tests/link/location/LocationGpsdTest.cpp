// The GPS receiver read through a real gpsd that the test starts on a private port, fed NMEA
// sentences through a pseudo-terminal.

#include "link/location/GpsdLocationSource.h"

#include "PtyPair.h"
#include "QtTestSupport.h"
#include "TempDir.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace {

// A GPS receiver on a pseudo-terminal: writes one second of NMEA sentences
// every 200 ms while running, with or without a fix.
class NmeaFeeder
{
public:
    // Silent writes nothing but keeps the thread ticking; NoFix still sends sentences, which say
    // that there is no position.
    enum Mode { Fix, NoFix, Silent };

    // Feeding starts at once, in Fix mode, on the new thread. The descriptor stays the caller's
    // and must outlive the feeder.
    explicit NmeaFeeder(int master)
        : m_master(master)
        , m_thread([this] { Run(); })
    { }
    ~NmeaFeeder()
    {
        // Run looks at the flag once per pass, so the join can take a whole 200 ms sleep.
        // Destroying the thread unjoined would end the program.
        m_stop = true;
        m_thread.join();
    }
    void SetMode(Mode mode) { m_mode = mode; }

private:
    static std::string Sentence(const std::string& body)
    {
        // The NMEA checksum is the XOR of the characters between $ and *, as two hex digits: "AB"
        // gives 0x41 ^ 0x42 = 0x03, so "$AB*03" and CR LF.
        unsigned char sum = 0;
        for (char c : body)
            sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return "$" + body + tail;
    }
    void Run()
    {
        // Counts passes, not real time: the receiver's clock gains a second every 200 ms. Pass 75
        // is sent as 120115.00, and the hour stays 12.
        for (int second = 0; !m_stop; ++second) {
            // Read once per pass, so that a SetMode in between cannot mix two modes in one burst.
            const Mode mode = m_mode;
            if (mode != Silent) {
                char time[16];
                std::snprintf(time, sizeof time, "12%02d%02d.00", (second / 60) % 60, second % 60);
                std::string out;
                // A receiver without a fix leaves the position fields empty.
                if (mode == Fix) {
                    // Degrees and minutes run together: 5207.1234 is 52 degrees 7.1234 minutes. A
                    // marks the data as valid, and 191226 is the date, day first.
                    out = Sentence(std::string("GPRMC,") + time + ",A,5207.1234,N,00429.5000,E,0.0,0.0,191226,,,A");
                    out += Sentence(
                        std::string("GPGGA,") + time + ",5207.1234,N,00429.5000,E,1,08,1.0,10.0,M,47.0,M,,");
                    out += Sentence("GPGSA,A,3,01,02,03,04,,,,,,,,,2.0,1.0,1.7");
                } else {
                    // V marks the data as void, and quality 0 and GSA mode 1 say the same, while
                    // the time goes on.
                    out = Sentence(std::string("GPRMC,") + time + ",V,,,,,,,191226,,,N");
                    out += Sentence(std::string("GPGGA,") + time + ",,,,,0,00,99.99,,,,,,");
                    out += Sentence("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99");
                }
                // A failed write loses this burst alone; the loop goes on.
                if (::write(m_master, out.data(), out.size()) < 0) { }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    int m_master;
    std::atomic<bool> m_stop { false };
    std::atomic<Mode> m_mode { Fix };
    // Declared last, so that the flag and the mode are initialised before the thread reads them.
    std::thread m_thread;
};

class GpsdSource : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        ASSERT_TRUE(m_pty.IsOpen());
        // The system picks a free port; the listener is closed again so that gpsd can bind that
        // number.
        QTcpServer reserve;
        ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
        m_port = QString::number(reserve.serverPort());
        reserve.close();
        // -N foreground, -n poll the device without clients, -b never write
        // to the device, -S a private port, -F a private control socket.
        m_gpsd.setProcessChannelMode(QProcess::ForwardedChannels);
        m_gpsd.start(GPSD_PROGRAM,
            { "-N", "-n", "-b", "-S", m_port, "-F", QString::fromStdString(m_dir.File("gpsd.sock")),
                QString::fromStdString(m_pty.SlavePath()) });
        // Launched does not mean listening yet, hence the 20 s the tests allow for the first
        // contact.
        ASSERT_TRUE(m_gpsd.waitForStarted(10000));
    }
    void TearDown() override
    {
        m_gpsd.terminate();
        if (!m_gpsd.waitForFinished(5000))
            m_gpsd.kill();
        m_gpsd.waitForFinished(5000);
    }

    // Destroyed in reverse order: the process goes before the terminal and the directory it uses.
    TempDir m_dir;
    PtyPair m_pty;
    QProcess m_gpsd;
    QString m_port;
};

TEST_F(GpsdSource, GivesTheFixAndDropsItWhenTheReceiverLosesItOrFallsSilent)
{
    NmeaFeeder feeder(m_pty.Master());
    CGpsdLocationSource source("127.0.0.1", m_port.toStdString());
    // Ten bursts fit into this age, so a fix does not expire while the feeder runs, and silence
    // shows well within the 10 s wait below.
    source.SetMaxAgeMs(2000);
    source.Start();
    ASSERT_TRUE(WaitFor([&] { return source.Current().valid; }, 20000)) << source.StateText();
    // One copy for the checks below, as the source keeps updating.
    const CLocationFix fix = source.Current();
    EXPECT_NEAR(fix.latitude, 52 + 7.1234 / 60, 1e-6);
    EXPECT_NEAR(fix.longitude, 4 + 29.5 / 60, 1e-6);
    const std::string time = CLocationFix::TimeText(fix.fixTime);
    // The first 14 characters end after the hour; minutes and seconds depend on which burst gave
    // the fix.
    EXPECT_EQ(time.substr(0, 14), "2026-12-19T12:") << time;
    EXPECT_EQ(source.GetState(), CGpsdLocationSource::State::Fix);
    EXPECT_EQ(source.StateText(), "GPS: 52.11872 N, 4.49167 E");

    // Fix lost mid-run: the receiver says so.
    feeder.SetMode(NmeaFeeder::NoFix);
    ASSERT_TRUE(WaitFor([&] { return !source.Current().valid; }, 10000));
    // NoFix, not NotConnected: gpsd itself is still there.
    EXPECT_EQ(source.GetState(), CGpsdLocationSource::State::NoFix);
    EXPECT_EQ(source.StateText(), "GPS: no fix");

    // Back, then the receiver falls silent: the last fix grows too old.
    feeder.SetMode(NmeaFeeder::Fix);
    ASSERT_TRUE(WaitFor([&] { return source.Current().valid; }, 10000));
    feeder.SetMode(NmeaFeeder::Silent);
    ASSERT_TRUE(WaitFor([&] { return !source.Current().valid; }, 10000));
    source.Stop();
}

TEST_F(GpsdSource, AReceiverWithoutAFixGivesNoFix)
{
    NmeaFeeder feeder(m_pty.Master());
    feeder.SetMode(NmeaFeeder::NoFix);
    CGpsdLocationSource source("127.0.0.1", m_port.toStdString());
    source.Start();
    // Contact has to come first: a source that never reached gpsd has no valid fix either, as the
    // last test shows.
    ASSERT_TRUE(WaitFor([&] { return source.GetState() != CGpsdLocationSource::State::NotConnected; }, 20000));
    RunFor(2000); // reports keep coming, none with a fix
    EXPECT_FALSE(source.Current().valid);
    EXPECT_EQ(source.GetState(), CGpsdLocationSource::State::NoFix);
}

TEST(GpsdSourceWithoutGpsd, IsNotConnectedAndStopsPromptly)
{
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
    const std::string port = std::to_string(reserve.serverPort());
    reserve.close();
    CGpsdLocationSource source("127.0.0.1", port);
    source.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(source.GetState(), CGpsdLocationSource::State::NotConnected);
    EXPECT_FALSE(source.Current().valid);
    EXPECT_EQ(source.StateText(), "GPS: gpsd not reachable");
    source.Stop();
}

} // namespace
