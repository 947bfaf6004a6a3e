#pragma once
// The entries of the Com Setup dialog's "Port:" list and the entry selected
// when it opens.

#include "quelio/CString.h"

#include <vector>

// "COM1" to "COM10", then the serial devices of systemDevices that are none of
// those ports (a USB adapter such as /dev/ttyUSB0), then those of ownDevices
// (the port in use, the devices used in this run: a pseudo-terminal given with
// --port, a path typed in Com Setup) that are device paths not listed yet.
std::vector<CString> ComSetupEntries(const std::vector<CString>& systemDevices, const std::vector<CString>& ownDevices);
// Index of the first entry that begins with port, ignoring case; -1 when none
// does (so the initial "COM2:" selects nothing). An empty port selects nothing.
int FindComSetupEntry(const std::vector<CString>& entries, const CString& port);
// Device paths of the serial ports the system reports.
std::vector<CString> SystemSerialDevices();
