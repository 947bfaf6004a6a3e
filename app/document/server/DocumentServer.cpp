/*
 * Turns the calls of an inter-application server into actions on one document and its instrument
 * link. Start creates the transport with this object as its handler; after that OnConnect and
 * OnDisconnect track the clients, OnRequest hands out document data as text, OnPoke replaces the
 * assay once a trial read has succeeded, and OnExecute reads a command word and its arguments and
 * runs it. The handlers that return a result use 1 for accepted and 0 for refused.
 */
#include "document/server/DocumentServer.h"

#include "document/Assay.h"
#include "document/GravikDoc.h"
#include "integrator/Integrate.h"
#include "interapp/InterAppServer.h"
#include "quelio/ArchiveString.h"
#include "quelio/InstrumentLink.h"
#include "quelio/PacketTypes.h"
#include "quelio/QuelLog.h"

CDocumentServer::CDocumentServer(CGravikDoc& doc, IInstrumentLink* link, const std::string& portName)
    : m_doc(doc)
    , m_link(link)
    , m_service(ServiceName(portName))
{ }

CDocumentServer::~CDocumentServer()
{
    // Closes the transport while the members its callbacks use still exist.
    Stop();
}

std::string CDocumentServer::ServiceName(const std::string& portName)
{
    return kServicePrefix + portName;
}

int CDocumentServer::Start()
{
    // Drops a server left from an earlier Start, so a second call does not listen twice.
    Stop();
    m_server = std::make_unique<CInterAppServer>(*this);
    if (!m_server->Listen(m_service)) {
        // The text is copied before the reset below destroys the server that gave it.
        m_error = m_server->GetError();
        QuelLog(QuelLogArea::Document, "inter-application service not available: " + m_error);
        m_server.reset();
        return 0;
    }
    m_error.clear();
    return 1;
}

void CDocumentServer::Stop()
{
    if (m_server) {
        m_server->Close();
        m_server.reset();
    }
}

bool CDocumentServer::IsServing() const
{
    return m_server && m_server->IsListening();
}

int CDocumentServer::OnConnect(int conversation, const std::string& service, const std::string&)
{
    // Any topic; only this program's service.
    if (m_service.empty() || service != m_service) {
        QuelLog(QuelLogArea::Document, "inter-application connection to service \"" + service + "\" refused");
        return 0;
    }
    m_conversation = conversation;
    ++m_conversations;
    m_doc.SetClientConnected(1);
    return 1;
}

void CDocumentServer::OnDisconnect(int conversation)
{
    if (m_conversations > 0)
        --m_conversations;
    // Just the newest conversation's number is kept, so the count, not this number, decides
    // whether clients remain.
    if (conversation == m_conversation)
        m_conversation = 0;
    // Status texts are kept up to date while any client is still talking.
    m_doc.SetClientConnected(m_conversations > 0 ? 1 : 0);
}

int CDocumentServer::OnRequest(const std::string& topic, const std::string& item, std::string& data)
{
    // A foreign topic or an unknown item returns 0 and leaves data unassigned.
    if (topic != kTopic)
        return 0;
    CArchiveString ar;
    if (item == "PIDStatus") {
        data = m_doc.GetStatusText(CGravikDoc::kDetectorPID);
        return 1;
    }
    if (item == "ECDStatus") {
        data = m_doc.GetStatusText(CGravikDoc::kDetectorECD);
        return 1;
    }
    if (item == "PIDSample")
        m_doc.GetPIDSample().ArchiveOut(ar);
    else if (item == "ECDSample")
        m_doc.GetECDSample().ArchiveOut(ar);
    else if (item == "Assay")
        m_doc.ArchiveOut(ar); // clears the modified flag, as saving does
    else if (item == "Test")
        ar << "This is a test string";
    else if (item == "SerialNumber")
        ar << m_doc.GetInstrumentSerial();
    else if (item == "AssayTransfer")
        WriteAssayTransfer(ar);
    else
        return 0;
    data = ar.GetString();
    return 1;
}

namespace {

// What a poked assay record holds: whether it has the block every assay
// record has (a client may poke only some of the others: those missing are
// emptied, as a request of the result shows), and how many compounds its
// libraries announce.
struct AssaySurvey
{
    bool assayInfo = false;
    long long compounds = 0;
    bool badCount = false; // a count below zero
};

AssaySurvey SurveyAssay(const std::string& data)
{
    // Walks the record's blocks without building an assay, looking only at the labels near the
    // start of each.
    AssaySurvey survey;
    CArchiveString ar { CString(data) };
    int emptyAnswers = 0;
    for (;;) {
        CString name;
        const int result = ar.ReadBlockName(&name);
        if (result == 0) {
            // A result of 0 yields no block, and 100 of them in a row end the scan, so text
            // without blocks cannot keep it looping.
            if (++emptyAnswers >= 100)
                break;
            continue;
        }
        emptyAnswers = 0;
        if (name == "Assay Info")
            survey.assayInfo = true;
        CString label;
        ar >> label;
        // A ColumnName entry may stand before the count, so it is read past to reach the next
        // label.
        if (label == "ColumnName") {
            CString column;
            ar >> column >> "\r\n" >> label;
        }
        if (label == "CompoundCount") {
            int count = 0;
            ar >> count;
            // The flag is kept apart from the sum, because counts of -2 and 5 would add up to a
            // plausible 3.
            survey.badCount = survey.badCount || count < 0;
            survey.compounds += count;
        }
        // Tested at the end so that the block that comes with -1 is still surveyed.
        if (result == -1)
            break;
    }
    return survey;
}

long long CompoundsIn(const CAssay& assay)
{
    long long n = 0;
    for (int detector = 0; detector < CAssay::kDetectors; ++detector)
        for (int column = 0; column < CAssay::kColumns; ++column)
            n += static_cast<long long>(
                assay.GetLibrary(detector, column).size() + assay.GetRefLibrary(detector, column).size());
    return n;
}

} // namespace

int CDocumentServer::OnPoke(const std::string&, const std::string& item, const std::string& data)
{
    // Cleared first, so GetRefusal does not repeat the reason of an earlier poke. An item other
    // than Assay is refused with the text left empty.
    m_refusal.clear();
    if (item != "Assay")
        return 0;
    // Read into a copy first: the program's assay is replaced only by an
    // assay record read whole, so that a damaged or foreign poke loses
    // nothing.
    const AssaySurvey survey = SurveyAssay(data);
    if (!survey.assayInfo) {
        m_refusal = "not an assay record (it has no Assay Info block); the assay is unchanged";
        QuelLog(QuelLogArea::Document, "inter-application poke refused: " + m_refusal);
        return 0;
    }
    CAssay copy;
    int duplicates = 0;
    {
        CArchiveString ar { CString(data) };
        copy.ArchiveIn(ar, [&duplicates] { ++duplicates; });
    }
    // Adds the duplicates reported by the callback to the compounds stored: with 12 announced, 11
    // stored and 1 duplicate give 12, and the record is accepted.
    const long long read = CompoundsIn(copy) + duplicates;
    if (survey.badCount || read != survey.compounds) {
        m_refusal = QuelFormat("a damaged assay record (%lld compounds announced, %lld read); the assay is unchanged",
            survey.compounds, read);
        QuelLog(QuelLogArea::Document, "inter-application poke refused: " + m_refusal);
        return 0;
    }
    // The trial read has used up its own reader, so the document gets a new one over the same
    // text.
    CArchiveString ar { CString(data) };
    m_doc.ArchiveIn(ar);
    return 1;
}

void CDocumentServer::WriteAssayTransfer(CArchiveString& ar)
{
    static const char* const states[] = { "None", "Refused", "Sending", "Delivered", "Dropped" };
    int queued = 0;
    const CGravikDoc::AssayTransfer state = m_doc.GetAssayTransfer(queued);
    // The state's value indexes the words, so their order must follow the enumeration.
    ar << CString(states[static_cast<int>(state)]) << queued;
    ar << "\r\n";
}

void CDocumentServer::Send(int type, int control, int value)
{
    // Without a link the command is dropped, and the client still gets its acknowledgement.
    if (m_link)
        m_link->SendPacket(type, control, value);
}

int CDocumentServer::OnExecute(const std::string&, const std::string& data)
{
    CArchiveString ar { CString(data) };
    CString command;
    ar >> command;
    // The commands' arguments, then the end of the line.
    auto arguments = [&ar](int count) {
        // Each call moves the reader past the line end, so a command takes all its arguments in
        // one call.
        std::vector<CString> args(static_cast<size_t>(count));
        for (CString& arg : args)
            ar >> arg;
        ar >> "\r\n";
        return args;
    };

    if (command == "OpenAssayFile") {
        m_doc.OpenAssay(arguments(1)[0]);
    } else if (command == "SaveAssayFile") {
        m_doc.SaveAssay(arguments(1)[0]);
    } else if (command == "OpenAssaySampleFile" || command == "SaveAssaySampleFile") {
        const CString path = arguments(1)[0];
        const bool open = command == "OpenAssaySampleFile";
        // Case-sensitive: ".ecd" names no detector.
        CChromatogram* sample = nullptr;
        // ECD is tested first, so a path holding both marks goes to the ECD sample. With neither,
        // nothing is loaded or saved.
        if (path.find(".ECD") != CString::npos)
            sample = &m_doc.GetECDSample();
        else if (path.find(".PID") != CString::npos)
            sample = &m_doc.GetPIDSample();
        if (sample && !(open ? sample->Load(path, 1) : sample->Save(path)))
            QuelLog(QuelLogArea::Document, "inter-application " + command + " failed: " + path);
    } else if (command == "LogECDFile") {
        m_doc.SetLogFileName(CGravikDoc::kDetectorECD, arguments(1)[0]);
    } else if (command == "LogPIDFile") {
        m_doc.SetLogFileName(CGravikDoc::kDetectorPID, arguments(1)[0]);
    } else if (command == "Start") {
        const CString channel = arguments(1)[0];
        static const char* const channels[] = { "A", "B", "C", "VOC" };
        // The position in the table is the value sent: B sends 1 and VOC sends 3. An unlisted
        // channel sends nothing.
        for (int value = 0; value < 4; ++value)
            if (channel == channels[value])
                Send(QUEL_CMD_START, QUEL_CONTROL_PID, value);
    } else if (command == "Stop") {
        Send(QUEL_CMD_STOP, QUEL_CONTROL_PID, 0);
    } else if (command == "Reintegrate") {
        const std::vector<CString> args = arguments(2);
        Reintegrate(args[0], args[1]);
    } else if (command == "Quit") {
        if (m_quit)
            m_quit();
    } else if (command == "PIDPower") {
        // The comparison is exact, so a word other than ON sends 0.
        Send(QUEL_CMD_POWER, QUEL_CONTROL_PID, arguments(1)[0] == "ON" ? 1 : 0);
    } else if (command == "ECDPower") {
        Send(QUEL_CMD_POWER, QUEL_CONTROL_ECD, arguments(1)[0] == "ON" ? 1 : 0);
    } else if (command == "Calibrate") {
        const CString detector = arguments(1)[0];
        if (detector == "ECD")
            Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_ECD, 0);
        else if (detector == "PID")
            Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_PID, 0);
    } else if (command == "SendAssay") {
        m_doc.SendAssay();
    } else {
        QuelLog(QuelLogArea::Document, "inter-application command \"" + command + "\" ignored");
    }
    // Unknown words are acknowledged and ignored.
    return 1;
}

void CDocumentServer::Reintegrate(const std::string& sampleWord, const std::string& columnWord)
{
    int detector;
    if (sampleWord == "ECDSample")
        detector = CGravikDoc::kDetectorECD;
    else if (sampleWord == "PIDSample")
        detector = CGravikDoc::kDetectorPID;
    else
        return;
    // B gives 1 and C gives 2; any other word, an empty one included, falls back to column 0.
    const int column = columnWord == "B" ? 1 : columnWord == "C" ? 2 : 0;
    CChromatogram& sample = m_doc.GetSample(detector);

    // The steps below move the document's own selection, so it is saved here and restored whether
    // or not the check passes.
    const CGravikDoc::Selection saved = m_doc.GetSelection();
    m_doc.SetDetector(detector);
    m_doc.SetColumn(column);
    if (m_doc.CheckAnalysis(sample, 1)) {
        // Integrate is given nothing but the sample, so the method of this detector and column has
        // to be put into it first.
        sample.SetIntMethod(m_doc.GetIntMethod(detector, column));
        Integrate(sample);
        m_doc.IdentifyClosest(sample);
        m_doc.IdentifyLargest(sample);
    }
    m_doc.RestoreSelection(saved);
}
