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
// Length of the demo run, s.
constexpr double kRunSeconds = 600;
// Connects, sends status records of both channels (ECD fitted or not) and a
// run of kRunSeconds up to doneSeconds: while doneSeconds falls short of it
// the run is still going (live records only), else it has finished and its
// analysis records with their peaks follow. 0: no run at all.
void Feed(CRealTimeController& controller, bool ecdFitted, double doneSeconds);

} // namespace InstrumentDemo
