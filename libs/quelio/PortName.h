#pragma once
// Serial port names as the settings hold them, mapped to device paths.

#include <string>

// "COMn" and "COMn:" (any case, n from 1) give /dev/ttyS(n-1); a name that
// starts with "/" is a device path and is kept; any other name is returned as
// it is. An empty result means the name cannot name a port ("COM0", "").
std::string MapSerialPortName(const std::string& name);
