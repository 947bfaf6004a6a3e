// Sending the assay to the instrument: the checks against the connected
// instrument; the records are built and queued by the assay sender.

#include "document/GravikDoc.h"

#include "document/AssaySender.h"
#include "quelio/InstrumentLink.h"
#include "services/UiServices.h"

namespace {

bool Agrees(const char* question)
{
    return UiServices().Ask(question, CString(), IUiServices::YesNo, IUiServices::Question) == IUiServices::IdYes;
}

} // namespace

int CGravikDoc::MaxSentCompounds()
{
    return CAssaySender::MaxSentCompounds();
}

const CAssayStaging& CGravikDoc::GetAssayStaging() const
{
    return m_sender->GetStaging();
}

// 1 when every library fits the instrument's table and the link is free to
// take the records; otherwise shows why not and returns 0.
int CGravikDoc::CheckSendable()
{
    if (!m_assayLink)
        return 0;
    for (int d = 0; d < kDetectors; ++d) {
        for (int c = 0; c < kColumns; ++c) {
            int count = static_cast<int>(m_assay.GetLibrary(d, c).size());
            if (count > MaxSentCompounds()) {
                UiServices().Show(QuelFormat("The library of %c - %s holds %d compounds, but the instrument takes at "
                                             "most %d per column and detector. The assay was not sent!",
                                      'A' + c, d == kDetectorECD ? "ECD" : "PID", count, MaxSentCompounds()),
                    "ERROR", IUiServices::Exclamation);
                return 0;
            }
        }
    }
    // The link reads queued records from the staging area until they are
    // delivered: rewriting it now would change records already in flight.
    if (m_assayLink->GetSendStatus() != 0) {
        UiServices().Show("The instrument is still receiving an assay. Please wait until the transfer has finished!",
            "ERROR", IUiServices::Exclamation);
        return 0;
    }
    return 1;
}

int CGravikDoc::SendAssay()
{
    m_lastSend = 0;
    if (!CheckSendable())
        return 0;

    const CString& serial = m_assay.GetSerialNumber();
    if (!serial.empty() && m_instrument.GetSerial() != serial
        && !Agrees("This Assay was not intended to be used with this Instrument. Continuing may cause compounds to be "
                   "improperly identified! Do you wish to continue?"))
        return 0;
    if (m_assay.GetECDSupport() == 1 && m_instrument.GetHasECD() == 0) {
        if (!Agrees("The Assay contains information for an ECD, which the instrument does not contain! Continue "
                    "anyway?"))
            return 0;
    } else if (m_assay.GetECDSupport() == 0 && m_instrument.GetHasECD() == 1) {
        if (!Agrees("This instrument has an ECD, for which the Assay contains no information! Continue anyway?"))
            return 0;
    }

    // A value that is not a number never reaches the instrument.
    const CString notNumbers = MethodValues(m_assay, false);
    if (!notNumbers.empty()) {
        UiServices().ShowDetail("The Assay holds values that are not numbers! It is not sent.", notNumbers, "ERROR",
            IUiServices::Exclamation);
        return 0;
    }
    m_dropsAtSend = m_assayLink->GetDropCount();
    m_sender->Send(m_assay, *m_assayLink);
    m_lastSend = 1;
    return 1;
}

CGravikDoc::AssayTransfer CGravikDoc::GetAssayTransfer(int& queued) const
{
    queued = 0;
    if (m_lastSend < 0)
        return AssayTransfer::None;
    if (m_lastSend == 0 || !m_assayLink)
        return AssayTransfer::Refused;
    if (m_assayLink->GetDropCount() != m_dropsAtSend)
        return AssayTransfer::Dropped;
    queued = m_assayLink->GetSendStatus();
    return queued > 0 ? AssayTransfer::Sending : AssayTransfer::Delivered;
}
