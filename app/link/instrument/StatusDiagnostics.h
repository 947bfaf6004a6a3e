#pragma once
// The service diagnostics text of one status record: labelled lines written
// with the text archive, served to other programs as "PIDStatus" and
// "ECDStatus".

#include "quelio/CString.h"

struct CStatusRecord;

CString BuildStatusDiagnostics(const CStatusRecord& status);
