/*
 * Writes one status record as a fixed sequence of labels and values through a text archive, each
 * line ended by the same string, and returns the collected text. Readers are other programs, so
 * labels and their order are part of the interface.
 */
#include "link/instrument/StatusDiagnostics.h"

#include "link/protocol/StatusRecord.h"
#include "quelio/ArchiveString.h"

CString BuildStatusDiagnostics(const CStatusRecord& s)
{
    CArchiveString ar;
    const char* end = "\r\n";
    // The casts here and below fix the type each value is written with, independent of the field's
    // own type.
    ar << "Fault" << static_cast<unsigned char>(s.faults) << end;
    ar << "Pressure(psi)" << static_cast<float>(s.Pressure()) << end;
    ar << "ColumnTemp(C)" << static_cast<float>(s.ColumnTemp()) << end;
    ar << "Battery(V)" << static_cast<float>(s.Battery()) << end;
    ar << "State(ON/OFF)" << CString(s.detectorOn ? "ON" : "OFF") << end;
    ar << "DetTemp(C)" << static_cast<float>(s.DetectorTemp()) << end;
    ar << "Signal(mV)" << s.signal << end;
    ar << "TuneParms(Status,Target,Actual,ControlV)" << static_cast<int>(s.tuneStatus) << static_cast<int>(s.tuneTarget)
       << static_cast<int>(s.tuneActual) << static_cast<int>(s.tuneVoltage) << end;
    // The sum is an int, so column 0 is written as the number 65 and not as a character.
    ar << "Column" << static_cast<int>(s.column) + 65 << end;
    ar << "PressureResponseTime(S)" << static_cast<int>(s.pressureResponseTime) << end;
    ar << "PressureDutyCycle(%)" << static_cast<int>(s.pressureDutyCycle) << end;
    ar << "PressureRipple(psi)" << s.pressureRipple << end;
    ar << "OvenResponseTime(->1%,S)" << static_cast<int>(s.ovenResponseTime) << end;
    ar << "OvenRipple(C)" << s.ovenRipple << end;
    ar << "SignalNoise(mV)" << s.signalNoise << end;
    return ar.GetString();
}
