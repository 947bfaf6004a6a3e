/*
 * Maps a port name from the settings to a device path by its text alone; the device is not looked
 * up.
 */
#include "quelio/PortName.h"

#include <cctype>
#include <charconv>

std::string MapSerialPortName(const std::string& name)
{
    if (name.empty())
        return {};
    if (name[0] == '/')
        return name;
    if (name.size() >= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C'
        && std::toupper(static_cast<unsigned char>(name[1])) == 'O'
        && std::toupper(static_cast<unsigned char>(name[2])) == 'M') {
        const char* first = name.data() + 3;
        const char* last = name.data() + name.size();
        // One trailing colon goes, so "COM2:" gives /dev/ttyS1. "COM" and "COM:" leave no digits
        // and are refused below, as is "COM3x", where end stops before last.
        if (last[-1] == ':')
            --last;
        unsigned number = 0;
        auto [end, error] = std::from_chars(first, last, number);
        if (first == last || error != std::errc() || end != last || number < 1 || number > 256)
            return {};
        return "/dev/ttyS" + std::to_string(number - 1);
    }
    return name;
}
