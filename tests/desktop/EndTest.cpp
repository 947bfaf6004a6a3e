// The program ends without questions on the inter-application Quit and on
// SIGTERM, SIGINT and SIGHUP: with a modified assay nothing is asked and
// nothing saved, and a start-up message box open at the time closes with it.

#include "ProgramOnDisplay.h"

#include "document/server/DocumentServer.h"
#include "interapp/InterAppClient.h"
#include "quelio/ArchiveString.h"
#include "shell/ProgramEnd.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <thread>

namespace {

class ProgramEnds : public ProgramOnDisplay
{
public:
    ~ProgramEnds() override
    {
        // What is still queued runs, and the loops' quit flag goes with a
        // run of the main loop; then the request is forgotten.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        ProgramEnd::Reset();
    }

    // What another program sends: "Quit" to the service of this port, from a
    // thread of its own so that the program's loop serves it.
    void SendQuit(const std::string& port)
    {
        m_client = std::thread([this, port] {
            CInterAppClient client;
            CArchiveString command;
            command << CString("Quit") << "\r\n";
            quitSent
                = client.Connect(CDocumentServer::ServiceName(port), CDocumentServer::kTopic) == CInterAppClient::Ok
                && client.Execute(command.GetString()) == CInterAppClient::Ok;
        });
    }
    // Runs the program's main loop as main() does; false when it did not end in 10 s.
    bool RunMainLoop(const std::function<void()>& then)
    {
        bool timedOut = false;
        QTimer::singleShot(0, then);
        QTimer::singleShot(10000, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QApplication::exec();
        JoinClient();
        return !timedOut;
    }
    void JoinClient()
    {
        if (m_client.joinable())
            m_client.join();
    }

    bool quitSent = false;

private:
    std::thread m_client;
};

TEST_F(ProgramEnds, QuitWithAModifiedAssayAsksNothingAndSavesNothing)
{
    Start();
    OpenModifiedAssay();
    ProgramEnd::RequestOnSignals();
    ASSERT_TRUE(RunMainLoop([&] { SendQuit(sim->DevicePath()); }));
    EXPECT_TRUE(quitSent);
    EXPECT_TRUE(ProgramEnd::IsRequested());
    EXPECT_TRUE(answer.seen.isEmpty()) << answer.seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(SavedModified());
}

class EndSignal : public ProgramEnds, public ::testing::WithParamInterface<int>
{ };

TEST_P(EndSignal, WithAModifiedAssayAsksNothingAndSavesNothing)
{
    Start();
    OpenModifiedAssay();
    ProgramEnd::RequestOnSignals();
    ASSERT_TRUE(RunMainLoop([] { std::raise(GetParam()); }));
    EXPECT_TRUE(answer.seen.isEmpty()) << answer.seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(SavedModified());
}

// The box comes while the program starts, before its main loop runs.
TEST_P(EndSignal, ClosesAStartUpMessageBox)
{
    ProgramEnd::RequestOnSignals();
    answer.Box(QStringLiteral("Could not open communications port!"), [](QMessageBox*) { std::raise(GetParam()); });
    ProgramOptions options;
    options.simulator = false;
    options.arguments = { "--port", home.File("no-such-port") };
    Start(options);
    EXPECT_TRUE(ProgramEnd::IsRequested());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    TermIntHup, EndSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });

TEST_F(ProgramEnds, QuitClosesAStartUpMessageBox)
{
    const std::string port = home.File("no-such-port");
    answer.Box(QStringLiteral("Could not open communications port!"), [&](QMessageBox*) { SendQuit(port); });
    ProgramOptions options;
    options.simulator = false;
    options.arguments = { "--port", port };
    Start(options);
    JoinClient();
    EXPECT_TRUE(quitSent);
    EXPECT_TRUE(ProgramEnd::IsRequested());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
