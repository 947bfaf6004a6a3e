#pragma once
// The rows of the results store: an analysis file with its peaks and
// identified compounds, and a TVOC reading. Texts are the file's bytes as
// they are; times are civil seconds (see StoreTime.h).

#include <cstdint>
#include <string>
#include <vector>

// How the file behind a row stands since it was indexed.
enum class StoreFileState : int {
    Current = 0, // the file holds the bytes that were indexed
    Changed = 1, // the file's bytes differ from the indexed ones (changed outside the program)
    Missing = 2, // the file is no longer where it was indexed
};

// Where a stored record came from: identity and the file's own facts.
struct StoredFile
{
    std::string serial; // instrument serial number
    std::string fileName; // the name without its directory
    std::string sha256; // 32 bytes, the digest of the file's bytes
    std::string path; // where it was indexed
    int64_t size = 0; // bytes
    int64_t mtime = 0; // modification time, nanoseconds since 1970 (UTC)
    StoreFileState state = StoreFileState::Current;
};

struct StoredPeak
{
    int number = 0; // 1-based, in peak-list order
    std::string name;
    double retentionTime = 0; // s
    double area = 0; // mV.s
    double height = 0; // mV
    double concentration = 0; // ppm
    int status = 0; // the peak's status bits (1 alarm, 2 alarm 2, 8 calibration)
};

// One identified compound of an analysis: every peak of that name, summed.
struct StoredCompound
{
    std::string name;
    double concentration = 0; // ppm, sum of its peaks
    int peaks = 0; // peaks of this name
    int status = 0; // status bits of its peaks, or-ed
};

// The status of an analysis, as the log listing shows it.
enum class StoreAnalysisStatus : int { Sample = 0, Cal = 1, Syringe = 2, Alarm = 3, Other = 4 };

struct StoredAnalysis
{
    int64_t id = 0; // the store's row number (0 before it is stored)
    StoredFile file;
    int64_t runAt = 0; // civil seconds of the analysis's date and time
    std::string tag;
    int column = 0; // 0, 1, 2 for A, B, C
    int detector = 1; // 1 PID, anything else ECD
    std::string assayName;
    int64_t assayId = 0;
    int status = 0; // StoreAnalysisStatus
    double analysisTime = 0; // s, the method's run length
    int64_t resultNumber = 0; // the instrument's analysis number
    std::vector<StoredPeak> peaks;
    std::vector<StoredCompound> compounds;
};

struct StoredTvoc
{
    int64_t id = 0;
    StoredFile file;
    int64_t runAt = 0; // civil seconds
    std::string tag;
    double concentration = 0; // ppm
    double area = 0; // mV.s
    double temperature1 = 0; // degrees C
    double temperature2 = 0; // degrees C
    int64_t resultNumber = 0;
    int status = 0; // the reading's status byte
};

// The text of a StoreAnalysisStatus: "Sample", "Cal", "Syringe", "ALARM" or "???".
const char* StoreStatusText(int status);
// The status named by text (any case), or -1.
int StoreStatusFromText(const std::string& text);
