#pragma once
// A made-up instrument state for pictures and benchmarks: records as the
// instrument would send them during a run, handed to the page's logic.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRealTimeController;

namespace InstrumentDemo {

// The packed sample record of a PID (or ECD) run on column A of runSeconds,
// with samples up to doneSeconds.
std::vector<uint8_t> LiveSampleRecord(double runSeconds, double doneSeconds, bool ecd);
// Connects, sends status records of both channels (ECD fitted or not), the
// finished analysis records with their peaks, and the live run to doneSeconds.
void Feed(CRealTimeController& controller, bool ecdFitted, double doneSeconds);

} // namespace InstrumentDemo
