#pragma once
// Keeps the window responsive during a long loop on the window thread: hands
// the events that are pending now (input, paints, timers, posted events) to
// their receivers, without waiting for more. Returns 1 when any was pending.

int PumpMessage();
