#pragma once
// IAssayLink: what the assay transfer needs of the serial link. SendData only
// queues: the link reads the bytes again until they are delivered, so they
// must stay valid and unchanged until GetSendStatus returns 0. The program
// installs the adapter over the link library (QuelIOAssayLink.h); tests and
// orvtool use CAssayLinkRecorder.

class IAssayLink
{
public:
    virtual ~IAssayLink() = default;

    // Queues length bytes for the instrument's table of type at offset.
    virtual int SendData(int type, int control, const void* data, int offset, int length) = 0;
    // Bytes queued and not yet delivered; 0 when everything is delivered.
    virtual int GetSendStatus() = 0;
    // Counts every time queued data was dropped undelivered (the link aborted
    // or closed): a send status of 0 after a drop is not a delivery.
    virtual unsigned long long GetDropCount() { return 0; }
};
