#pragma once
// Report kinds of "orvtool report": one function per record type, chosen by
// the file's extension in ReportCommand.cpp. Each prints the record's fields
// on standard output and returns an OrvExit code.

#include "quelio/CString.h"

// "Label: value" lines.
int ReportVoc(const CString& path);
// The full analysis report as the print library's string printer lays it out.
int ReportAnalysis(const CString& path);
