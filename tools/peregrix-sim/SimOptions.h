#pragma once
// CSimOptions: what the instrument simulator is told on its command line.

#include <cstdint>
#include <string>
#include <vector>

struct CSimOptions
{
    std::string link; // a symbolic link to make to the instrument's pseudo-terminal
    std::string modemLink; // the same for the emulated modem; empty: no modem
    std::string serial = "PGX-10417"; // serial number in the identify reply
    double speed = 1.0; // instrument time runs this many times faster than real time
    int logEntries = 0; // GC entries in the log at start
    int logVocEntries = -1; // TVOC entries in the log at start; -1: logEntries / 5
    double logRunSeconds = 0; // length of the runs in the log at start; 0: the method's
    uint8_t faults = 0; // fault bits reported in every status record
    float alarmLevel = 25; // ppm, alarm concentration of every compound of the default assay
    double bitErrorRate = 0; // chance of each bit on the line being flipped, both directions
    double dropRate = 0; // chance of each byte on the line being lost, both directions
    bool ecdFitted = true;
    uint32_t seed = 1; // for the synthetic chromatograms and the line noise
    int statusIntervalMs = 1000; // real time between two status records of a channel
    bool verbose = false; // report every command received
    bool logBackToBack = false; // a log download queues all its records at once, without waiting

    int LogVocEntries() const { return logVocEntries >= 0 ? logVocEntries : logEntries / 5; }
};

// Parses the arguments after the program name. 0 with a message in error on
// a bad argument; 1 otherwise (help is set for --help).
int ParseSimOptions(const std::vector<std::string>& args, CSimOptions& options, bool& help, std::string& error);

// The usage text.
const char* SimUsage();
