#pragma once
// CQuelIOAssayLink: the assay link over the serial link library. Create and
// use it on the link's thread (the window thread).

#include "document/AssayLink.h"

class CQuelIOAssayLink : public IAssayLink
{
public:
    int SendData(int type, int control, const void* data, int offset, int length) override;
    int GetSendStatus() override;
    unsigned long long GetDropCount() override;
};
