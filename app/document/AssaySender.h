#pragma once
// CAssaySender: builds the records of an assay transfer from an assay, by
// column and detector, into its staging area and hands them to a link in the
// instrument's order: the header, then per column the method and per
// detector (ECD, PID) the integration method and the library with its
// terminator. The staging area keeps the bytes while the link sends them.

#include "document/AssayStaging.h"

class CAssay;
class IInstrumentLink;

class CAssaySender
{
public:
    // Compounds a library may hold to be sent (the table's last record is the
    // terminator).
    static int MaxSentCompounds();

    // Stages every record of assay and queues each on link. The caller checks
    // first that every library fits and that the link is free.
    void Send(const CAssay& assay, IInstrumentLink& link);
    const CAssayStaging& GetStaging() const { return m_staging; }

private:
    CAssayStaging m_staging {};
};
