// A 50-entry log download at 9600 baud on a clean simulated line (10 bits per
// byte, full duplex, 20 ms turnaround at the program's end): the instrument's
// protocol engine sends each GC entry's analysis and sample records, the
// program's engine hands every packet to the Instrument page's logic, which
// stores the entries as files. Prints the time until the last entry is
// stored against the line-rate floor (the records' bytes alone on the line);
// target: within 110 % of it.

#include "data/Chromatogram.h"
#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/SilentInstrumentLink.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/SampleRecord.h"
#include "quelio/InstrumentLink.h"
#include "quelio/LinkEngine.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

namespace {

// One direction of a clean line: each byte arrives one byte time after it
// started, bytes one after the other.
class Direction
{
public:
    explicit Direction(double byteTimeUs)
        : m_byteTimeUs(byteTimeUs)
    { }
    // Bytes leave in the order they are put: a byte with a late readyUs also holds back those
    // queued behind it, even if their own time has come.
    void Put(const std::vector<uint8_t>& bytes, double readyUs)
    {
        for (uint8_t b : bytes)
            m_queue.push_back({ b, readyUs });
    }
    std::vector<uint8_t> Arrived(double nowUs)
    {
        std::vector<uint8_t> out;
        while (!m_queue.empty()) {
            // A byte starts when it is ready and the line is free, whichever is later. At 1041.67
            // us per byte, two bytes ready at 20000 us on an idle line arrive at 21041.67 and
            // 22083.33 us.
            const double start = std::max(m_freeUs, m_queue.front().readyUs);
            // m_freeUs moves only once a byte is complete, so stopping here leaves the state
            // untouched and the next call works out the same start again.
            if (start + m_byteTimeUs > nowUs)
                break;
            m_freeUs = start + m_byteTimeUs;
            out.push_back(m_queue.front().byte);
            m_queue.pop_front();
        }
        return out;
    }

private:
    struct Byte
    {
        uint8_t byte;
        double readyUs;
    };
    double m_byteTimeUs;
    std::deque<Byte> m_queue;
    double m_freeUs = 0;
};

// One log entry as its two encoded records; their sizes add up to the payload behind the line-rate
// floor.
struct Entry
{
    std::vector<uint8_t> analysis;
    std::vector<uint8_t> samples;
};

// Builds the entries from the index alone, without random numbers, so each run sends the same
// records.
std::vector<Entry> MakeLog(int count, double runSeconds)
{
    std::vector<Entry> log;
    for (int i = 0; i < count; ++i) {
        CChromatogram chrom;
        chrom.SetDetector(i % 3 == 2 ? 0 : 1);
        chrom.SetColumn(static_cast<unsigned char>(i % 3));
        // Day and minute wrap at different counts, so the times stay distinct over 50 entries: 0
        // and 28 share day 1 but have minutes 0 and 28.
        chrom.SetTime(CQuelTime(2026, 11, 1 + i % 28, 8, i % 60, 0));
        for (int p = 0; p < 12; ++p) {
            CPeak peak;
            peak.SetName(QuelFormat("Compound %02d", p + 1));
            peak.SetRetentionTime(10.0f + 8.0f * p);
            peak.SetArea(100.0f + p);
            chrom.AddPeak(peak);
        }
        CSampleRecord samples;
        samples.factor = 0.001f;
        // Both ends of the run are sampled: 120 s gives 1800 intervals and 1801 samples, unless
        // kMaxSamples cuts them short. The values stay between 100 and 949, well inside int16_t.
        const int count15 = static_cast<int>(runSeconds * 15);
        for (int s = 0; s <= count15 && s < static_cast<int>(kMaxSamples); ++s)
            samples.samples.push_back(static_cast<int16_t>(500 + 400 * std::sin(s * 0.01) + (s * 7919) % 50));
        // The index of the last sample, not the count: 1800 for 1801 samples.
        samples.maxIndex = static_cast<uint16_t>(samples.samples.size() - 1);
        const AnalysisRecordBytes analysis = EncodeAnalysisRecord(chrom, false);
        log.push_back({ std::vector<uint8_t>(analysis.begin(), analysis.end()), samples.Encode() });
    }
    return log;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Messages go to stderr, which keeps stdout to the figures.
    QuelSetMessageHook([](const CString& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    const int entries = 50;
    const double runSeconds = 120;
    const int baud = 9600;
    const double byteTimeUs = 10e6 / baud;
    const double turnaroundMs = 20;

    const std::vector<Entry> log = MakeLog(entries, runSeconds);
    uint64_t payload = 0;
    for (const Entry& e : log)
        payload += e.analysis.size() + e.samples.size();

    QTemporaryDir data;
    CGravikDoc doc;
    CSilentInstrumentLink silent;
    CRealTimeController page(doc, silent);
    page.SetDataDirectory(data.path().toStdString());

    CLinkTiming timing;
    // The engines get whole microseconds, 1042 at 9600 baud, while the simulated line keeps the
    // exact fraction.
    timing.byteTimeUs = static_cast<int>(byteTimeUs + 0.5);
    CLinkEngine instrument(timing), program(timing);
    // The last-record bit is taken out of the control byte and passed as a flag of its own. The
    // sink holds page by reference, so page is declared before the engines and outlives them.
    program.SetPacketSink([&](const CLinkPacket& p) {
        page.InjectRecord(
            p.type, p.control & ~QUEL_CONTROL_LAST, p.data, p.length, p.offset, (p.control & QUEL_CONTROL_LAST) != 0);
    });
    // Everything is queued before the clock starts, each entry's analysis ahead of its samples.
    for (const Entry& e : log) {
        instrument.QueueData(QUEL_TYPE_LOG_ANALYSIS, 0, 0, e.analysis.data(), e.analysis.size(), 0);
        instrument.QueueData(QUEL_TYPE_LOG_SAMPLES, 0, 0, e.samples.data(), e.samples.size(), 0);
    }
    Direction toProgram(byteTimeUs), toInstrument(byteTimeUs);
    double seconds = -1;
    const double stepUs = 100;
    // A step is about a tenth of a byte time, so the result is exact to 0.1 ms; the loop gives up
    // after one simulated hour.
    for (double now = 0; now < 3600e6; now += stepUs) {
        const int64_t ms = static_cast<int64_t>(now / 1000);
        std::vector<uint8_t> in = toProgram.Arrived(now);
        if (!in.empty())
            program.Receive(in.data(), in.size(), ms);
        in = toInstrument.Arrived(now);
        if (!in.empty())
            instrument.Receive(in.data(), in.size(), ms);
        // The engines tick after taking in what has arrived, and their output is collected last,
        // so a reply can go on the line in the same step.
        instrument.Tick(ms);
        program.Tick(ms);
        toProgram.Put(instrument.TakeOutput(), now);
        toInstrument.Put(program.TakeOutput(), now + turnaroundMs * 1000);
        // Failed entries count as finished too; otherwise one failure would keep the loop running
        // to its time limit.
        if (page.GetLogStoredCount() + page.GetLogFailedCount() >= entries) {
            seconds = now / 1e6;
            break;
        }
    }
    // Framing and acknowledgements are left out: 180,000 record bytes would give 187.5 s.
    const double floor = static_cast<double>(payload) * 10 / baud;
    std::printf("Log download: %d GC entries of %.0f s, %llu record bytes, %d baud\n", entries, runSeconds,
        static_cast<unsigned long long>(payload), baud);
    std::printf("Line-rate floor: %.2f s\n", floor);
    if (seconds < 0) {
        std::printf("did not finish: %d stored, %d failed\n", page.GetLogStoredCount(), page.GetLogFailedCount());
        return 1;
    }
    // Missing the target changes only the printed word; exit status 1 is kept for a run that did
    // not finish.
    std::printf("Stored %d entries (%d failed) in %.2f s: %.1f %% of the floor (target 110 %%) %s\n",
        page.GetLogStoredCount(), page.GetLogFailedCount(), seconds, 100 * seconds / floor,
        seconds <= 1.10 * floor ? "ok" : "OVER");
    return 0;
}
