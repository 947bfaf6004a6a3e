/*
 * Maps the status record to and from its bytes with a single table of offsets. Decode and Encode
 * each pass ForEachField a small function that calls Get or Put, and the overload chosen by the
 * member's type sets how many bytes are moved. Changing a member's type therefore changes the
 * record's layout in both directions.
 */
#include "link/protocol/StatusRecord.h"

#include "link/protocol/RecordConvert.h"

#include <cstring>

namespace {

// Every field of the record at its byte offset, written once for both
// directions: visit(offset, field) for each, in record order.
template<typename Record, typename Visit> void ForEachField(Record& r, Visit&& visit)
{
    // Offsets are written out because the record has gaps, such as byte 4 and bytes 30 to 37. The
    // last field, a float at 84, ends exactly at byte 88.
    visit(0, r.faults);
    visit(1, r.state);
    visit(2, r.ecdFitted);
    visit(3, r.column);
    visit(5, r.injectionKind);
    visit(6, r.injectionVolume);
    visit(10, r.signal);
    visit(14, r.injectionTime);
    visit(16, r.signalOffset);
    visit(20, r.columnTemp);
    visit(22, r.detectorTemp);
    visit(24, r.pressure);
    visit(28, r.battery);
    visit(38, r.tuneStatus);
    visit(40, r.tuneActual);
    visit(42, r.tuneTarget);
    visit(44, r.tuneVoltage);
    visit(67, r.detectorOn);
    visit(68, r.pressureResponseTime);
    visit(70, r.pressureDutyCycle);
    visit(72, r.ovenResponseTime);
    visit(76, r.pressureRipple);
    visit(80, r.signalNoise);
    visit(84, r.ovenRipple);
}

// The value comes back through a reference because overloads cannot differ by return type alone. A
// field of a new type does not compile until it has its own overload.
void Get(const CByteBlock& b, size_t at, uint8_t& v)
{
    v = b.GetU8(at);
}
void Get(const CByteBlock& b, size_t at, uint16_t& v)
{
    v = b.GetU16(at);
}
void Get(const CByteBlock& b, size_t at, int16_t& v)
{
    v = b.GetS16(at);
}
void Get(const CByteBlock& b, size_t at, float& v)
{
    v = b.GetF32(at);
}
void Put(CByteBlock& b, size_t at, uint8_t v)
{
    b.PutU8(at, v);
}
void Put(CByteBlock& b, size_t at, uint16_t v)
{
    b.PutU16(at, v);
}
void Put(CByteBlock& b, size_t at, int16_t v)
{
    b.PutS16(at, v);
}
void Put(CByteBlock& b, size_t at, float v)
{
    b.PutF32(at, v);
}

} // namespace

int CStatusRecord::Decode(const uint8_t* data, size_t length, CStatusRecord& r)
{
    const size_t n = data ? (length < kStatusRecordSize ? length : kStatusRecordSize) : 0;
    CByteBlock b(kStatusRecordSize);
    if (n)
        b.Put(0, data, n);
    // Visits the whole table even for a short record, so no field keeps its earlier value.
    ForEachField(r, [&b](size_t at, auto& field) { Get(b, at, field); });
    return n == kStatusRecordSize ? 1 : 0;
}

std::array<uint8_t, kStatusRecordSize> CStatusRecord::Encode() const
{
    CByteBlock b(kStatusRecordSize);
    // Here Record is deduced as a const type, which lets the same table serve a const object.
    ForEachField(*this, [&b](size_t at, const auto& field) { Put(b, at, field); });
    std::array<uint8_t, kStatusRecordSize> bytes {};
    std::memcpy(bytes.data(), b.Data(), kStatusRecordSize);
    return bytes;
}
