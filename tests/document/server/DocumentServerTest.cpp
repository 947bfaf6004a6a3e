// The document's inter-application server: its service name, the items of
// topic "Instrument", the assay poke, the executed commands and the
// client-connected flag; once over a real socket.

#include "document/server/DocumentServer.h"
#include "DocumentTestSupport.h"
#include "InterAppServerThread.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/AssayLinkRecorder.h"
#include "document/GravikDoc.h"
#include "integrator/SyntheticChromatogram.h"
#include "interapp/InterAppClient.h"
#include "quelio/ArchiveString.h"
#include "quelio/InstrumentLink.h"
#include "quelio/PacketTypes.h"
#include "quelio/QuelLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// Keeps each packet as (type, control, value) in the order sent and reports success with 1. Tests
// compare the whole list, so an extra, missing or misplaced packet fails as well as a wrong value.
struct RecordingCommandLink : IInstrumentLink
{
    std::vector<std::tuple<int, int, int>> packets;
    int SendPacket(int type, int control, int value) override
    {
        packets.emplace_back(type, control, value);
        return 1;
    }
};

// One execute line in the archive encoding: the word, then the arguments.
std::string Command(const CString& word, std::vector<CString> args = {})
{
    CArchiveString ar;
    ar << word;
    for (const CString& arg : args)
        ar << arg;
    ar << "\r\n";
    return ar.GetString();
}

// Builds a chromatogram with three peaks, at 60, 150 and 280 s. The reintegration test relies on
// the middle one lying at the retention time of its library compounds, 150 s.
CChromatogram ThreePeakSample()
{
    Synthetic::Run run;
    run.storedCount = 2400;
    run.baseline = 5.0;
    run.noise = 0.02;
    run.peaks = { { 60.0, 40.0, 1.5, 1.0 }, { 150.0, 25.0, 2.0, 1.3 }, { 280.0, 12.0, 4.0, 1.0 } };
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
        static_cast<float>(samples.packFactor));
    return c;
}

// A server for port COM3 on an empty document. The server is built from the document and the link,
// so it has to be declared after both; members are made in order of declaration and destroyed in
// reverse.
class DocumentServerTest : public ::testing::Test
{
protected:
    ScriptedUiServices ui;
    CGravikDoc doc;
    RecordingCommandLink link;
    CDocumentServer server { doc, &link, "COM3" };

    void Connect() { ASSERT_EQ(server.OnConnect(1, "Gravik-COM3", "Instrument"), 1); }
    std::string Request(const std::string& item, const std::string& topic = "Instrument")
    {
        // The text stays as it is when the server does not serve the item, so a test can tell a
        // refused request from one answered with an empty string.
        std::string data = "(no data)";
        server.OnRequest(topic, item, data);
        return data;
    }
    // OnExecute is expected to return 1 for unknown and failing commands too. The result therefore
    // says nothing about success, and tests have to look at the packets, the document or the log.
    void Execute(const std::string& data) { EXPECT_EQ(server.OnExecute("Instrument", data), 1); }
};

} // namespace

TEST_F(DocumentServerTest, ServiceIsNamedAfterThePort)
{
    EXPECT_EQ(server.GetService(), "Gravik-COM3");
    EXPECT_EQ(server.OnConnect(1, "Gravik-COM1", "Instrument"), 0);
    // Service names are compared with regard to case, and a refused connection must not set the
    // connected flag.
    EXPECT_EQ(server.OnConnect(1, "gravik-com3", "Instrument"), 0);
    EXPECT_EQ(doc.IsClientConnected(), 0);
    // The topic is not checked on connecting; only the service name decides.
    EXPECT_EQ(server.OnConnect(2, "Gravik-COM3", "Any topic"), 1);
    EXPECT_EQ(server.GetConversation(), 2);
    // The port text is appended as given, with its colon.
    EXPECT_EQ(CDocumentServer::ServiceName("COM2:"), "Gravik-COM2:");
}

TEST_F(DocumentServerTest, ClientConnectedWhileAnyConversationIsOpen)
{
    server.OnConnect(1, "Gravik-COM3", "Instrument");
    server.OnConnect(2, "Gravik-COM3", "Instrument");
    EXPECT_EQ(doc.IsClientConnected(), 1);
    // GetConversation tells the latest conversation.
    EXPECT_EQ(server.GetConversation(), 2);
    server.OnDisconnect(2);
    EXPECT_EQ(doc.IsClientConnected(), 1) << "conversation 1 is still open";
    // Closing the latest conversation gives 0 and does not fall back to conversation 1. The
    // connected flag therefore has to come from the open conversations and not from this number.
    EXPECT_EQ(server.GetConversation(), 0);
    server.OnDisconnect(1);
    EXPECT_EQ(doc.IsClientConnected(), 0);
}

TEST_F(DocumentServerTest, RequestItems)
{
    Connect();
    // The quotes inside the text would show any quoting or escaping: status items go out raw,
    // while the test string and the serial number are sent in quotes.
    doc.SetStatusText(CGravikDoc::kDetectorPID, "PID: Ready \"1\"");
    doc.SetStatusText(CGravikDoc::kDetectorECD, "ECD: Off");
    doc.SetInstrumentSerial("PX-0042");
    doc.GetPIDSample().SetAssayName("BTEX");

    EXPECT_EQ(Request("Test"), "\"This is a test string\"");
    // Requests do depend on the topic, unlike connecting and poking.
    EXPECT_EQ(Request("Test", "System"), "(no data)");
    EXPECT_EQ(Request("PIDStatus"), "PID: Ready \"1\"") << "status texts are passed unchanged";
    EXPECT_EQ(Request("ECDStatus"), "ECD: Off");
    EXPECT_EQ(Request("SerialNumber"), "\"PX-0042\"");
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the reply starts with this text. What follows it in the record is left open.
    EXPECT_EQ(Request("PIDSample").rfind("[Assay]\r\n\"AssayName\" \"BTEX\"\r\n", 0), 0u) << Request("PIDSample");
    EXPECT_EQ(Request("ECDSample").rfind("[Assay]\r\n", 0), 0u);
    EXPECT_EQ(Request("Nothing"), "(no data)");
    // Item names are matched with regard to case.
    EXPECT_EQ(Request("test"), "(no data)");
}

// The state of the latest SendAssay, for a client that waits for its end.
TEST_F(DocumentServerTest, AssayTransferItemSaysWhereTheLatestSendStands)
{
    CAssayLinkRecorder assayLink;
    EXPECT_EQ(Request("AssayTransfer"), "\"None\" 0\r\n");
    // The command itself is accepted even with no link set; only the AssayTransfer item shows that
    // nothing could be sent.
    EXPECT_EQ(server.OnExecute("Instrument", "\"SendAssay\"\r\n"), 1);
    EXPECT_EQ(Request("AssayTransfer"), "\"Refused\" 0\r\n") << "no link to send on";
    doc.SetAssayLink(&assayLink);
    EXPECT_EQ(server.OnExecute("Instrument", "\"SendAssay\"\r\n"), 1);
    // The recorder's sendStatus stands for the bytes still queued. Above 0 the item says Sending
    // and repeats the number.
    assayLink.sendStatus = 640;
    EXPECT_EQ(Request("AssayTransfer"), "\"Sending\" 640\r\n");
    assayLink.sendStatus = 0;
    EXPECT_EQ(Request("AssayTransfer"), "\"Delivered\" 0\r\n");
    // The queue is at 0 as for a delivered assay, but a drop has been counted since the send, and
    // that has to win over the empty queue.
    assayLink.drops = 1;
    EXPECT_EQ(Request("AssayTransfer"), "\"Dropped\" 0\r\n");
    // The recorder is local to this test while the document belongs to the fixture and lives
    // longer, so its pointer is taken back here.
    doc.SetAssayLink(nullptr);
}

TEST_F(DocumentServerTest, RequestingTheAssayClearsTheModifiedFlag)
{
    doc.SetNotes("Field notes");
    // Set explicitly, so that the check at the end shows the request clearing it. Reading this
    // item has a side effect: once the client has the assay, the document no longer counts as
    // modified.
    doc.SetModified(1);
    const std::string assay = Request("Assay");
    EXPECT_EQ(assay.rfind("[Assay Notes]\r\n\"Notes\" \"Field notes\"\r\n", 0), 0u);
    EXPECT_EQ(doc.IsModified(), 0);
}

TEST_F(DocumentServerTest, PokedAssayReplacesTheAssay)
{
    CGravikDoc source;
    source.SetNotes("From the client");
    // Column 1 is chosen rather than 0 so that the check on the library also shows the compound
    // arriving under its own detector and column.
    source.SetDetector(CGravikDoc::kDetectorPID);
    source.SetColumn(1);
    source.AddCompound(MakeCompound("Toluene", 150.0f));
    CArchiveString ar;
    source.ArchiveOut(ar);

    // The record is good but the item is not the assay, so the poke returns 0 and the document
    // keeps its empty notes.
    EXPECT_EQ(server.OnPoke("Instrument", "Sample", ar.GetString()), 0);
    EXPECT_EQ(doc.GetNotes(), "");
    // The same record under a foreign topic is taken: for a poke the item name counts and the
    // topic does not.
    EXPECT_EQ(server.OnPoke("Other topic", "Assay", ar.GetString()), 1);
    EXPECT_EQ(doc.GetNotes(), "From the client");
    ASSERT_EQ(doc.GetLibrary(CGravikDoc::kDetectorPID, 1).size(), 1u);
    EXPECT_EQ(doc.GetLibrary(CGravikDoc::kDetectorPID, 1)[0].GetName(), "Toluene");
}

// A poke that is not a whole assay record is refused with a reason and
// changes nothing: not the ECD methods and libraries, not a library whose
// count was damaged.
TEST_F(DocumentServerTest, AGarbagePokeIsRefusedAndTheAssayIsKept)
{
    doc.SetNotes("Kept");
    doc.SetECDSupport(1);
    // Puts one compound into column 0 of both detectors, so that the record holds a count of 1
    // near its start and another in its last library. The damaged records below are cut or altered
    // at these places.
    for (int detector : { CGravikDoc::kDetectorPID, CGravikDoc::kDetectorECD }) {
        doc.SetDetector(detector);
        doc.SetColumn(0);
        doc.AddCompound(MakeCompound(detector == CGravikDoc::kDetectorPID ? "Benzene" : "Lindane", 100.0f));
    }
    CArchiveString whole;
    doc.ArchiveOut(whole);
    const std::string good = whole.GetString();
    std::string hugeCount = good;
    const size_t at = hugeCount.find("\"CompoundCount\" 1");
    ASSERT_NE(at, std::string::npos);
    // The count line without its line break is 17 characters long: 15 for the quoted word, a space
    // and the digit. Only the number changes, so the record then promises two thousand million
    // compounds and holds one.
    hugeCount.replace(at, 17, "\"CompoundCount\" 2000000000");
    // Cut after the last library's count: its compound is missing.
    const size_t last = good.rfind("\"CompoundCount\" 1\r\n");
    ASSERT_NE(last, std::string::npos);
    // 19 is the same 17 characters and the line break, so the record ends right after a count that
    // announces one more compound.
    const std::string cut = good.substr(0, last + 19);
    std::string negative = good;
    negative.replace(negative.find("\"CompoundCount\" 1"), 17, "\"CompoundCount\" -5");
    // Two reasons are told apart: input that is no record at all, and a record that starts well
    // but breaks off or carries an impossible count. The binary case states its length of 7,
    // because it begins with a zero byte and would otherwise be taken as an empty string.
    const struct
    {
        const char* name;
        std::string data;
        const char* reason;
    } cases[] = {
        { "empty", "", "not an assay record" },
        { "text", "hello world\r\n", "not an assay record" },
        { "binary", std::string("\x00\xff[\x01]\r\n", 7), "not an assay record" },
        { "a library cut short", cut, "damaged assay record" },
        { "huge count", hugeCount, "damaged assay record" },
        { "negative count", negative, "damaged assay record" },
    };
    // All cases run against the same document, so damage done by one of them would also show in
    // those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server.OnPoke("Instrument", "Assay", c.data), 0);
        EXPECT_NE(server.GetRefusal().find(c.reason), std::string::npos) << server.GetRefusal();
        EXPECT_EQ(doc.GetNotes(), "Kept");
        EXPECT_EQ(doc.GetLibrary(CGravikDoc::kDetectorPID, 0).size(), 1u);
        // The shortened record is sound up to its last library. Everything can only stay as it was
        // if the whole record is checked before any of it reaches the document.
        EXPECT_EQ(doc.GetLibrary(CGravikDoc::kDetectorECD, 0).size(), 1u);
    }
    // The whole record is taken.
    EXPECT_EQ(server.OnPoke("Instrument", "Assay", good), 1);
    // An accepted poke also clears the reason left by the refusal before it.
    EXPECT_TRUE(server.GetRefusal().empty());
}

TEST_F(DocumentServerTest, InstrumentCommands)
{
    using Packet = std::tuple<int, int, int>;
    struct Case
    {
        std::string command;
        std::vector<Packet> sent;
    };
    // Each row gives a command and the full list of packets it must cause; an empty list means it
    // is ignored. Start sends the column as a number: A is 0, C is 2 and VOC is 3, while D and a
    // small \"a\" send nothing. The power commands differ: a small \"on\" is not ignored but sends
    // 0, just like OFF.
    const std::vector<Case> cases = {
        { Command("Start", { "A" }), { { 0x83, 0x40, 0 } } },
        { Command("Start", { "C" }), { { 0x83, 0x40, 2 } } },
        { Command("Start", { "VOC" }), { { 0x83, 0x40, 3 } } },
        { Command("Start", { "D" }), {} },
        { Command("Start", { "a" }), {} },
        { Command("Stop"), { { 0x84, 0x40, 0 } } },
        { Command("PIDPower", { "ON" }), { { 0x89, 0x40, 1 } } },
        { Command("PIDPower", { "on" }), { { 0x89, 0x40, 0 } } },
        { Command("ECDPower", { "ON" }), { { 0x89, 0x60, 1 } } },
        { Command("ECDPower", { "OFF" }), { { 0x89, 0x60, 0 } } },
        { Command("Calibrate", { "ECD" }), { { 0x8D, 0x60, 0 } } },
        { Command("Calibrate", { "PID" }), { { 0x8D, 0x40, 0 } } },
        { Command("Calibrate", { "TVOC" }), {} },
        { Command("Begin", { "A" }), {} },
        { Command("start", { "A" }), {} },
        { "", {} },
        { "garbage \x01\x1a\"", {} },
    };
    for (const Case& c : cases) {
        // The link collects over all cases, so it is emptied before each command.
        link.packets.clear();
        Execute(c.command);
        EXPECT_EQ(link.packets, c.sent) << c.command;
    }
}

TEST_F(DocumentServerTest, FileAndLogCommands)
{
    TempDir dir;
    QuelMessageRecorder messages;
    doc.GetPIDSample().SetAssayName("PID sample");
    doc.GetECDSample().SetAssayName("ECD sample");
    // The file extension picks the detector: \".ECD\" stores the ECD sample and \".PID\" the PID
    // sample, in capitals only.
    const std::string ecdPath = dir.File("RUN5.ECD");
    const std::string pidPath = dir.File("RUN5.PID");
    Execute(Command("SaveAssaySampleFile", { ecdPath }));
    Execute(Command("SaveAssaySampleFile", { pidPath }));
    Execute(Command("SaveAssaySampleFile", { dir.File("RUN5.ecd") }));
    EXPECT_TRUE(std::filesystem::exists(ecdPath));
    EXPECT_TRUE(std::filesystem::exists(pidPath));
    EXPECT_FALSE(std::filesystem::exists(dir.File("RUN5.ecd"))) << "\".ecd\" names no detector";

    // Both samples are renamed, so that loading the PID file shows in one name and a load into the
    // wrong detector would show in the other.
    doc.GetPIDSample().SetAssayName("changed");
    doc.GetECDSample().SetAssayName("changed");
    // Cleared here so that the check below proves that opening a sample file does not mark the
    // assay as modified.
    doc.SetModified(0);
    Execute(Command("OpenAssaySampleFile", { pidPath }));
    EXPECT_EQ(doc.GetPIDSample().GetAssayName(), "PID sample");
    EXPECT_EQ(doc.GetECDSample().GetAssayName(), "changed");
    EXPECT_EQ(doc.GetSampleFileName(CGravikDoc::kDetectorPID), "") << "sample file names stay";
    EXPECT_EQ(doc.IsModified(), 0);

    // The extension given is replaced: field.txt is stored as field.APP.
    Execute(Command("SaveAssayFile", { dir.File("field.txt") }));
    EXPECT_TRUE(std::filesystem::exists(dir.File("field.APP")));
    // The file was saved with empty notes, so loading it has to wipe out this text.
    doc.SetNotes("other");
    Execute(Command("OpenAssayFile", { dir.File("field.APP") }));
    EXPECT_EQ(doc.GetNotes(), "");
    EXPECT_TRUE(ui.messages.empty()) << "no questions";

    Execute(Command("LogPIDFile", { "/data/pid.log" }));
    Execute(Command("LogECDFile", { "/data/ecd.log" }));
    EXPECT_EQ(doc.GetLogFileName(CGravikDoc::kDetectorPID), "/data/pid.log");
    EXPECT_EQ(doc.GetLogFileName(CGravikDoc::kDetectorECD), "/data/ecd.log");
    EXPECT_TRUE(messages.texts.empty());

    int quits = 0;
    // The handler only counts, so the Quit command leaves the test running.
    server.SetQuitHandler([&] { ++quits; });
    Execute(Command("Quit"));
    EXPECT_EQ(quits, 1);
}

// What a client was refused, and what failed for it, goes to the log.
TEST_F(DocumentServerTest, RefusalsAndFailuresAreLogged)
{
    TempDir dir;
    QuelMessageRecorder messages;
    std::vector<std::pair<QuelLogArea, CString>> logged;
    // The hook is shared by the whole process and this one writes to a local list. The previous
    // hook is put back as soon as the commands are done, before the list goes out of scope.
    const QuelLogHook previous
        = QuelSetLogHook([&](QuelLogArea area, const CString& text) { logged.emplace_back(area, text); });
    const CString missing = dir.File("MISSING.PID");
    EXPECT_EQ(server.OnConnect(1, "Gravik-COM9", "Instrument"), 0);
    EXPECT_EQ(server.OnPoke("Instrument", "Assay", "junk"), 0);
    Execute(Command("Dance"));
    // This still returns 1 to the client, which makes the log the place where the failure can be
    // found.
    Execute(Command("OpenAssaySampleFile", { missing }));
    QuelSetLogHook(previous);
    // Other areas log through the same hook, so only the Document entries are picked out. These
    // are then compared as a complete list, which also fixes their order and rules out extra
    // entries.
    std::vector<CString> document;
    for (const auto& [area, text] : logged)
        if (area == QuelLogArea::Document)
            document.push_back(text);
    EXPECT_EQ(document,
        (std::vector<CString> { "inter-application connection to service \"Gravik-COM9\" refused",
            "inter-application poke refused: not an assay record (it has no Assay Info block); the assay is unchanged",
            "inter-application command \"Dance\" ignored",
            "inter-application OpenAssaySampleFile failed: " + missing }));
    // The archive says why the file could not be read.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const auto& entry) {
        return entry.first == QuelLogArea::Archive && entry.second.find(missing) != CString::npos;
    }));
}

TEST_F(DocumentServerTest, ReintegrateUsesThatDetectorAndColumnAndRestoresTheSelection)
{
    CIntMethod found;
    found.SetMode(1);
    found.SetAutoSlopeUp(0.1f);
    found.SetAutoSlopeDown(0.1f);
    found.SetAutoMinHeight(1.0f);
    found.SetFilterLevel(2);
    CIntMethod nothing = found;
    // Far above the height of any peak in the sample, so integrating with this method finds
    // nothing.
    nothing.SetAutoMinHeight(100000.0f);
    // PID B finds the peaks and names the one at 150 s Toluene; PID A and ECD
    // B would find nothing or call it Benzene.
    doc.SetDetector(CGravikDoc::kDetectorPID);
    doc.SetColumn(1);
    doc.SetIntMethod(found);
    doc.AddCompound(MakeCompound("Toluene", 150.0f));
    doc.SetColumn(0);
    doc.SetIntMethod(nothing);
    doc.AddCompound(MakeCompound("Benzene", 150.0f));
    doc.SetDetector(CGravikDoc::kDetectorECD);
    doc.SetColumn(1);
    doc.SetIntMethod(found);
    doc.AddCompound(MakeCompound("Benzene", 150.0f));
    doc.GetPIDSample() = ThreePeakSample();
    // ECD and column 2 differ from the PID and column B named in the command, so a selection that
    // was not restored would be noticed.
    doc.SetDetector(CGravikDoc::kDetectorECD);
    doc.SetColumn(2);

    Execute(Command("Reintegrate", { "PIDSample", "B" }));
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorECD);
    EXPECT_EQ(doc.GetColumn(), 2);
    // A reference into the document, so the checks after the later commands see the sample as
    // those commands left it.
    CChromatogram& sample = doc.GetPIDSample();
    ASSERT_EQ(sample.GetPeakCount(), 3);
    CPeak peak;
    // Peaks are counted from 0 in order of time, so index 1 is the one at 150 s.
    ASSERT_TRUE(sample.GetPeak(1, &peak));
    EXPECT_EQ(peak.GetName(), "Toluene");
    // The sample now carries the minimum height of PID B's method, which shows that the method was
    // copied into it.
    EXPECT_FLOAT_EQ(sample.GetAutoMinHeight(), 1.0f);

    // Another sample word does nothing; another column word means A.
    Execute(Command("Reintegrate", { "Sample", "B" }));
    EXPECT_EQ(sample.GetPeakCount(), 3);
    // Z falls back to column A. Its method finds no peaks, so the count of 0 also shows that the
    // three earlier peaks were removed and not kept.
    Execute(Command("Reintegrate", { "PIDSample", "Z" }));
    EXPECT_EQ(sample.GetPeakCount(), 0) << "PID A's method finds nothing";
    EXPECT_TRUE(ui.messages.empty());
}

TEST(DocumentServerSocket, AClientReachesTheServerOfItsPort)
{
    EnsureQtApp();
    TempDir runtime;
    // The XDG rules ask for a runtime directory that only its owner may enter, so the temporary
    // one is given that mode.
    chmod(runtime.Path().c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = old ? old : "";
    // Set before the server listens, which keeps the test apart from the runtime directory of the
    // user's session.
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    {
        // The inner block makes sure that client, thread and document are gone before the variable
        // is restored.
        ScriptedUiServices ui;
        CGravikDoc doc;
        RecordingCommandLink link;
        CDocumentServer server(doc, &link, "COM3");
        InterAppServerThread thread(server);
        ASSERT_EQ(thread.Listen(server.GetService()), 1);

        CInterAppClient client(2000);
        // No server has this name, and the failed attempt must leave the client usable for the
        // next Connect.
        EXPECT_EQ(client.Connect("Gravik-COM1", "Instrument"), CInterAppClient::NoServer);
        ASSERT_EQ(client.Connect("Gravik-COM3", "Instrument"), CInterAppClient::Ok) << client.GetMessage();
        // While the server thread is running the document is looked at through Run; after Stop the
        // test reads it directly.
        thread.Run([&] { EXPECT_EQ(doc.IsClientConnected(), 1); });
        std::string data;
        EXPECT_EQ(client.Request("Test", data), CInterAppClient::Ok);
        EXPECT_EQ(data, "\"This is a test string\"");
        // A refusal reaches the client as Negative with a reason: \"no-data\" for an item that is
        // not served, \"not-processed\" for a poke that is not taken.
        EXPECT_EQ(client.Request("Nothing", data), CInterAppClient::Negative);
        EXPECT_EQ(client.GetReason(), "no-data");
        EXPECT_EQ(client.Execute(Command("Start", { "VOC" })), CInterAppClient::Ok);
        EXPECT_EQ(client.Poke("Other", "x"), CInterAppClient::Negative);
        EXPECT_EQ(client.GetReason(), "not-processed");
        EXPECT_EQ(client.Disconnect(), CInterAppClient::Ok);
        thread.Stop();
        EXPECT_EQ(doc.IsClientConnected(), 0);
        EXPECT_EQ(link.packets, (std::vector<std::tuple<int, int, int>> { { 0x83, 0x40, 3 } }));
    }
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
