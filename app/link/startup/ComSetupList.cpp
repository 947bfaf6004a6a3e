/*
 * Builds the choices for a serial port list and finds the one to preselect. ComSetupEntries puts
 * the fixed COM names first, then adds device paths that no earlier entry stands for. An index
 * from FindComSetupEntry is valid only for the list it was given.
 */
#include "link/startup/ComSetupList.h"

#include "quelio/PortName.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>

std::vector<CString> ComSetupEntries(const std::vector<CString>& systemDevices, const std::vector<CString>& ownDevices)
{
    std::vector<CString> entries;
    std::vector<std::string> comDevices;
    for (int n = 1; n <= 10; ++n) {
        CString name = QuelFormat("COM%i", n);
        entries.push_back(name);
        comDevices.push_back(MapSerialPortName(name));
    }
    // Compares with the devices behind the COM names as well as with the entries so far. The list
    // is captured by reference, so a device added by the first loop is not added again by the
    // second.
    auto listed = [&](const CString& device) {
        return std::find(comDevices.begin(), comDevices.end(), device) != comDevices.end()
            || std::find(entries.begin(), entries.end(), device) != entries.end();
    };
    for (const CString& device : systemDevices) {
        if (!device.IsEmpty() && !listed(device))
            entries.push_back(device);
    }
    for (const CString& device : ownDevices) {
        if (!device.IsEmpty() && device[0] == '/' && !listed(device))
            entries.push_back(device);
    }
    return entries;
}

int FindComSetupEntry(const std::vector<CString>& entries, const CString& port)
{
    if (port.IsEmpty())
        return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CString& entry = entries[i];
        // "COM1" selects "COM1" and not "COM10" because the shorter name comes first in the list;
        // "COM2:" is longer than "COM2", so that entry is passed over here.
        if (entry.size() < port.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < port.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(entry[k]))
                == std::toupper(static_cast<unsigned char>(port[k]));
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<CString> SystemSerialDevices()
{
    std::vector<CString> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QByteArray location = info.systemLocation().toLocal8Bit();
        devices.emplace_back(location.constData(), static_cast<size_t>(location.size()));
    }
    std::sort(devices.begin(), devices.end());
    return devices;
}
