#pragma once
// Report kinds of "orvtool report": one function per record type, chosen by
// the file's extension in ReportCommand.cpp. Each prints the record's fields
// as "Label: value" lines on standard output and returns an OrvExit code.

#include "CString.h"

int ReportVoc(const CString& path);
