// Sending the assay to the instrument: the checks against the connected
// instrument and the records queued to the link.

#include "document/GravikDoc.h"

#include "document/AssayLink.h"
#include "link/protocol/AssayRecords.h"
#include "document/AssayStaging.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "services/UiServices.h"

#include <cstring>

namespace {

constexpr int kTypeCompound = 1;
constexpr int kTypeMethod = 4;
constexpr int kTypeIntMethod = 6;
constexpr int kTypeHeader = 14;

int ControlOf(int detector)
{
    return detector == CGravikDoc::kDetectorECD ? kDataControlEcd : kDataControlPid;
}

bool Agrees(const char* question)
{
    return UiServices().Ask(question, CString(), IUiServices::YesNo, IUiServices::Question) == IUiServices::IdYes;
}

} // namespace

int CGravikDoc::MaxSentCompounds()
{
    return static_cast<int>(kLibraryRecordCount) - 1;
}

// 1 when every library fits the instrument's table and the link is free to
// take the records; otherwise shows why not and returns 0.
int CGravikDoc::CheckSendable()
{
    if (!m_assayLink)
        return 0;
    for (int d = 0; d < kDetectors; ++d) {
        for (int c = 0; c < kColumns; ++c) {
            int count = static_cast<int>(m_libraries[Slot(d, c)].size());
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
    if (!CheckSendable())
        return 0;

    if (!m_serialNumber.empty() && m_instrumentSerial != m_serialNumber
        && !Agrees("This Assay was not intended to be used with this Instrument. Continuing may cause compounds to be "
                   "improperly identified! Do you wish to continue?"))
        return 0;
    if (m_ecdSupport == 1 && m_instrumentHasECD == 0) {
        if (!Agrees("The Assay contains information for an ECD, which the instrument does not contain! Continue "
                    "anyway?"))
            return 0;
    } else if (m_ecdSupport == 0 && m_instrumentHasECD == 1) {
        if (!Agrees("This instrument has an ECD, for which the Assay contains no information! Continue anyway?"))
            return 0;
    }

    CAssayStaging& staging = *m_staging;
    CAssayHeaderRecord header;
    header.title = GetAssayFileTitle();
    header.assayId = static_cast<uint16_t>(static_cast<uint32_t>(m_assayID) & 0xFFFFu);
    auto headerBytes = header.Encode();
    std::memcpy(staging.header, headerBytes.data(), sizeof staging.header);
    m_assayLink->SendData(kTypeHeader, 0, staging.header, 0, static_cast<int>(sizeof staging.header));

    Selection saved = GetSelection();
    for (int c = 0; c < kColumns; ++c) {
        SetColumn(c);
        EncodeMethodRecord(GetMethod(), staging.methods[c]);
        m_assayLink->SendData(kTypeMethod, 0, staging.methods[c], c * static_cast<int>(kMethodRecordSize),
            static_cast<int>(kMethodRecordSize));
        for (int d = 0; d < kDetectors; ++d) {
            SetDetector(d);
            EncodeIntMethodRecord(GetIntMethod(), staging.intMethods[d][c]);
            m_assayLink->SendData(kTypeIntMethod, ControlOf(d), staging.intMethods[d][c],
                c * static_cast<int>(kIntMethodRecordSize), static_cast<int>(kIntMethodRecordSize));

            const std::vector<CLibraryCompound>& library = CurrentLibrary();
            const CLibraryCompound terminator;
            for (size_t j = 0; j <= library.size(); ++j) {
                uint8_t* place = staging.libraries[d][c][j];
                (j < library.size() ? library[j] : terminator).PackRecord(place);
                int offset = c * static_cast<int>(kLibraryTableStride) + static_cast<int>(j * kCompoundRecordSize);
                m_assayLink->SendData(
                    kTypeCompound, ControlOf(d), place, offset, static_cast<int>(kCompoundRecordSize));
            }
        }
    }
    RestoreSelection(saved);
    return 1;
}
