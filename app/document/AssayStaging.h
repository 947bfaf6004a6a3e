#pragma once
// CAssayStaging: the records of an assay transfer, laid out like the
// instrument's tables, kept here while the link sends them (the link does not
// copy them). Tables by detector and column are detector-major (detector 0
// ECD, 1 PID).

#include "link/protocol/ProtocolConstants.h"

#include <cstdint>

struct CAssayStaging
{
    static constexpr int kColumns = 3;
    static constexpr int kDetectors = 2;

    uint8_t header[kAssayHeaderSize];
    uint8_t methods[kColumns][kMethodRecordSize];
    uint8_t intMethods[kDetectors][kColumns][kIntMethodRecordSize];
    uint8_t libraries[kDetectors][kColumns][kLibraryRecordCount][kCompoundRecordSize];
};
