/*
 * Encodes an assay's records into the member staging area and queues each one on the link as soon
 * as its bytes are in place. The link gets pointers into that area, so a sender must outlive the
 * transfer, and a second Send before it ends would overwrite queued bytes.
 */
#include "document/AssaySender.h"

#include "document/Assay.h"
#include "document/AssayLink.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "quelio/PacketTypes.h"

#include <cstring>

namespace {

int ControlOf(int detector)
{
    return detector == CAssay::kDetectorECD ? kDataControlEcd : kDataControlPid;
}

} // namespace

int CAssaySender::MaxSentCompounds()
{
    return static_cast<int>(kLibraryRecordCount) - 1;
}

void CAssaySender::Send(const CAssay& assay, IAssayLink& link)
{
    CAssayHeaderRecord header;
    header.title = assay.GetAssayFileTitle();
    // Just the low 16 bits of the ID fit the record, so 65537 goes out as 1.
    header.assayId = static_cast<uint16_t>(static_cast<uint32_t>(assay.GetAssayID()) & 0xFFFFu);
    auto headerBytes = header.Encode();
    std::memcpy(m_staging.header, headerBytes.data(), sizeof m_staging.header);
    link.SendData(QUEL_TYPE_ASSAY_HEADER, 0, m_staging.header, 0, static_cast<int>(sizeof m_staging.header));

    for (int c = 0; c < CAssay::kColumns; ++c) {
        EncodeMethodRecord(assay.GetMethod(c), m_staging.methods[c]);
        link.SendData(QUEL_TYPE_METHOD, 0, m_staging.methods[c], c * static_cast<int>(kMethodRecordSize),
            static_cast<int>(kMethodRecordSize));
        for (int d = 0; d < CAssay::kDetectors; ++d) {
            EncodeIntMethodRecord(assay.GetIntMethod(d, c), m_staging.intMethods[d][c]);
            link.SendData(QUEL_TYPE_INT_METHOD, ControlOf(d), m_staging.intMethods[d][c],
                c * static_cast<int>(kIntMethodRecordSize), static_cast<int>(kIntMethodRecordSize));

            const CAssay::Library& library = assay.GetLibrary(d, c);
            const CLibraryCompound terminator;
            // A library of two sends compounds as records 0 and 1 and the terminator as record 2;
            // an empty one sends the terminator alone. The second bound keeps writes inside the
            // table, but a library that fills it leaves no place for a terminator.
            for (size_t j = 0; j <= library.size() && j < kLibraryRecordCount; ++j) {
                uint8_t* place = m_staging.libraries[d][c][j];
                (j < library.size() ? library[j] : terminator).PackRecord(place);
                int offset = c * static_cast<int>(kLibraryTableStride) + static_cast<int>(j * kCompoundRecordSize);
                link.SendData(QUEL_TYPE_LIBRARY, ControlOf(d), place, offset, static_cast<int>(kCompoundRecordSize));
            }
        }
    }
}
