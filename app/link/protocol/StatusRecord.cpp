#include "link/protocol/StatusRecord.h"

#include "link/protocol/RecordConvert.h"

#include <cstring>

int CStatusRecord::Decode(const uint8_t* data, size_t length, CStatusRecord& r)
{
    const size_t n = data ? (length < kStatusRecordSize ? length : kStatusRecordSize) : 0;
    CByteBlock b(kStatusRecordSize);
    if (n)
        b.Put(0, data, n);
    r.faults = b.GetU8(0);
    r.state = b.GetU8(1);
    r.ecdFitted = b.GetU8(2);
    r.column = b.GetU8(3);
    r.injectionKind = b.GetU8(5);
    r.injectionVolume = b.GetF32(6);
    r.signal = b.GetF32(10);
    r.injectionTime = b.GetU16(14);
    r.signalOffset = b.GetS16(16);
    r.columnTemp = b.GetS16(20);
    r.detectorTemp = b.GetS16(22);
    r.pressure = b.GetS16(24);
    r.battery = b.GetS16(28);
    r.tuneStatus = b.GetS16(38);
    r.tuneActual = b.GetS16(40);
    r.tuneTarget = b.GetS16(42);
    r.tuneVoltage = b.GetS16(44);
    r.detectorOn = b.GetU8(67);
    r.pressureResponseTime = b.GetS16(68);
    r.pressureDutyCycle = b.GetS16(70);
    r.ovenResponseTime = b.GetS16(72);
    r.pressureRipple = b.GetF32(76);
    r.signalNoise = b.GetF32(80);
    r.ovenRipple = b.GetF32(84);
    return n == kStatusRecordSize ? 1 : 0;
}

std::array<uint8_t, kStatusRecordSize> CStatusRecord::Encode() const
{
    CByteBlock b(kStatusRecordSize);
    b.PutU8(0, faults);
    b.PutU8(1, state);
    b.PutU8(2, ecdFitted);
    b.PutU8(3, column);
    b.PutU8(5, injectionKind);
    b.PutF32(6, injectionVolume);
    b.PutF32(10, signal);
    b.PutU16(14, injectionTime);
    b.PutS16(16, signalOffset);
    b.PutS16(20, columnTemp);
    b.PutS16(22, detectorTemp);
    b.PutS16(24, pressure);
    b.PutS16(28, battery);
    b.PutS16(38, tuneStatus);
    b.PutS16(40, tuneActual);
    b.PutS16(42, tuneTarget);
    b.PutS16(44, tuneVoltage);
    b.PutU8(67, detectorOn);
    b.PutS16(68, pressureResponseTime);
    b.PutS16(70, pressureDutyCycle);
    b.PutS16(72, ovenResponseTime);
    b.PutF32(76, pressureRipple);
    b.PutF32(80, signalNoise);
    b.PutF32(84, ovenRipple);
    std::array<uint8_t, kStatusRecordSize> bytes {};
    std::memcpy(bytes.data(), b.Data(), kStatusRecordSize);
    return bytes;
}
