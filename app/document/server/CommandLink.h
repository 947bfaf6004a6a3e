#pragma once
// ICommandLink: the instrument commands the document server sends (start,
// stop, detector power, calibrate). The program sends them over the serial
// link library (QuelIOCommandLink.h); tests record them.

class ICommandLink
{
public:
    virtual ~ICommandLink() = default;

    // A command packet carrying value (16 bits); 0 when it was not sent.
    virtual int SendPacket(int type, int control, int value) = 0;
};
