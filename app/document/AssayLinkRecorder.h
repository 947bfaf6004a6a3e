#pragma once
// CAssayLinkRecorder: an instrument link for the assay transfer that sends nothing and keeps every record
// handed to it, with a copy of its bytes as they were at that moment and the
// address they were handed at. The send status is whatever the owner sets.

#include "quelio/InstrumentLink.h"

#include <cstdint>
#include <vector>

class CAssayLinkRecorder : public IInstrumentLink
{
public:
    struct Record
    {
        int type;
        int control;
        int offset;
        int length;
        const void* data; // as handed over (in the sender's staging area)
        std::vector<uint8_t> bytes; // copied at hand-over
    };

    int SendData(int type, int control, const void* data, int offset, int length) override
    {
        const auto* first = static_cast<const uint8_t*>(data);
        Record record { type, control, offset, length, data, {} };
        if (first && length > 0)
            record.bytes.assign(first, first + length);
        records.push_back(std::move(record));
        return 1;
    }
    int GetSendStatus() override { return sendStatus; }
    unsigned long long GetDropCount() override { return drops; }

    std::vector<Record> records;
    int sendStatus = 0; // bytes "still queued"
    unsigned long long drops = 0; // transfers "dropped"
};
