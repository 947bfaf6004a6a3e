/*
 * Models the instrument behind the link: assay tables, runs, log, keypad and display, all held in
 * memory. OnPacket stores table bytes or carries out a command. Advance moves instrument time and
 * then, in this order, sends status, moves the run on, starts a due automatic run and feeds the
 * log download. A GC run is generated whole when it starts and released against the clock; its end
 * fills the log, the last analysis and the data that Calibrate works on. Records leave through the
 * sender callback, and the idle query tells the log download when they have been delivered.
 */
#include "peregrix-sim/SimInstrument.h"

#include "data/TimeAxis.h"
#include "document/PeakIdentifier.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/StatusRecord.h"
#include "link/protocol/VocRecord.h"
#include "peregrix-sim/SimFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTvocSeconds = 30.0; // length of a TVOC analysis
constexpr double kBatchSeconds = 1.0; // instrument time between two live sample packets
// The generator, the sample header and the live signal in the status record share this factor, so
// an unpacked count of 5000 means 5 mV in all three.
constexpr float kPackFactor = 0.001f; // mV per packed count; signal scale 1
constexpr double kDefaultResponse = 25.0; // mV.s per ppm without a calibration point
constexpr int kMenuItems = 5;

// One compound of the built-in assay. LoadDefaultAssay gives the remaining record fields the same
// values for every compound, and turns the calibration mark into flags 3 instead of 2.
struct DefaultCompound
{
    const char* name;
    float rt; // s
    bool calibration;
};

// The assay the instrument holds until one is sent: per channel and column.
const std::vector<DefaultCompound> kDefaultLibrary[2][3] = {
    { { { "Benzene", 18.0f, true }, { "Toluene", 30.0f, false }, { "Ethylbenzene", 41.0f, false },
          { "m-Xylene", 47.0f, false } },
        { { "Vinyl chloride", 14.0f, false }, { "cis-1,2-DCE", 26.0f, false }, { "TCE", 38.0f, true },
            { "PCE", 55.0f, false } },
        { { "MTBE", 20.0f, false }, { "Benzene", 35.0f, true }, { "Toluene", 52.0f, false },
            { "Naphthalene", 80.0f, false } } },
    { { { "TCE", 22.0f, true }, { "PCE", 36.0f, false } }, { { "Chloroform", 25.0f, true }, { "CCl4", 33.0f, false } },
        {} },
};
// Each time leaves room for the column's last default compound, because MakeAnalysis makes no peak
// in the last 2 s of a run. m-Xylene at 47 s fits in the 60 s of column A.
constexpr float kDefaultAnalysisTime[3] = { 60.0f, 90.0f, 120.0f }; // s

const char* ColumnName(int column)
{
    static const char* names[] = { "A", "B", "C", "TVOC" };
    return column >= 0 && column <= 3 ? names[column] : "?";
}

std::string Hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Area (mV.s) per ppm of a compound: its first calibration point off the
// origin, or a default when it has none.
double Response(const CCompoundRecord& c)
{
    // A point needs both values above zero, which also keeps the division away from zero. The
    // default assay's point of 10 ppm and 250 mV.s gives 25.
    for (int i = 0; i < CCompoundRecord::kPointCount; ++i)
        if (c.pointConc[i] > 0 && c.pointArea[i] > 0)
            return c.pointArea[i] / c.pointConc[i];
    return kDefaultResponse;
}

} // namespace

// The tables get their full size here because the decoders and LoadDefaultAssay address them by
// column and record number without checking the size. The body then works in a fixed order: the
// setup and the default assay must be in place before FillLog, which makes its analyses from them.
CSimInstrument::CSimInstrument(const CSimOptions& options)
    : m_options(options)
    , m_rng(options.seed)
    , m_header(kAssayHeaderSize)
    , m_methods(kGcColumnCount * kMethodRecordSize)
    , m_intMethods { std::vector<uint8_t>(kGcColumnCount * kIntMethodRecordSize),
        std::vector<uint8_t>(kGcColumnCount * kIntMethodRecordSize) }
    , m_libraries { std::vector<uint8_t>(kGcColumnCount * kLibraryTableStride),
        std::vector<uint8_t>(kGcColumnCount * kLibraryTableStride) }
    , m_faults(options.faults)
{
    m_clockBase = CQuelTime::GetCurrentTime().GetTotalSeconds();
    // A speed of zero or less would stop instrument time or run it backwards, and no run would
    // ever end.
    if (m_options.speed <= 0)
        m_options.speed = 1;
    // The ECD status starts half an interval in, at 500 ms for an interval of 1000 ms. Advance
    // adds whole intervals from there, which keeps the two channels apart.
    m_nextStatusMs[kEcd] = m_options.statusIntervalMs / 2;
    // Automatic repeats are off until a setup turns them on. The delay of 50 stands for 300 s,
    // since FinishGc counts 6 s per unit.
    m_setup.SetAutoCycle(0);
    m_setup.SetDelay(50);
    m_setup.SetRunCount(1);
    m_setup.SetTag("FIELD");
    LoadDefaultAssay();
    FillLog();
}

// Tables --------------------------------------------------------------

std::vector<uint8_t>& CSimInstrument::Table(uint8_t type, uint8_t control)
{
    // The header and the methods are shared by both channels; only integration methods and
    // libraries are held per channel. A type that is none of the four assay tables yields the
    // buffer for incoming setups.
    const int ecd = (control & kDataControlEcd) ? kEcd : kPid;
    switch (type) {
    case QUEL_TYPE_ASSAY_HEADER:
        return m_header;
    case QUEL_TYPE_METHOD:
        return m_methods;
    case QUEL_TYPE_INT_METHOD:
        return m_intMethods[ecd];
    case QUEL_TYPE_LIBRARY:
        return m_libraries[ecd];
    default:
        return m_setupIncoming;
    }
}

const std::vector<uint8_t>& CSimInstrument::Table(uint8_t type, uint8_t control) const
{
    // Table only selects a member and changes nothing, so the const version can borrow it, and the
    // caller still gets a const reference.
    return const_cast<CSimInstrument*>(this)->Table(type, control);
}

// The defaults are written as encoded records, the same form in which the program sends an assay.
// The getters therefore decode one format, whether or not an assay has been received.
void CSimInstrument::LoadDefaultAssay()
{
    CAssayHeaderRecord header { "DEFAULT.APP", 1 };
    auto headerBytes = header.Encode();
    std::copy(headerBytes.begin(), headerBytes.end(), m_header.begin());
    for (int column = 0; column < kGcColumnCount; ++column) {
        CMethod method;
        method.SetAnalysisTime(kDefaultAnalysisTime[column]);
        method.SetOvenSetTemp(40.0f + 10.0f * static_cast<float>(column));
        EncodeMethodRecord(method, m_methods.data() + column * kMethodRecordSize);
        for (int channel = 0; channel < 2; ++channel) {
            EncodeIntMethodRecord(CIntMethod(), m_intMethods[channel].data() + column * kIntMethodRecordSize);
            // Byte position of the next compound in this channel's table. Each column starts at
            // its own multiple of the stride, however many compounds the column before it holds.
            size_t at = column * kLibraryTableStride;
            for (const DefaultCompound& d : kDefaultLibrary[channel][column]) {
                CCompoundRecord c;
                c.name = d.name;
                c.flags = d.calibration ? 3 : 2;
                c.calibrationConc = 10.0f;
                c.retentionTime = d.rt;
                c.window = 5.0f;
                c.pointConc[0] = 10.0f;
                c.pointArea[0] = static_cast<float>(10.0 * kDefaultResponse);
                c.alarmLevel = m_options.alarmLevel;
                auto bytes = c.Encode();
                std::copy(bytes.begin(), bytes.end(), m_libraries[channel].begin() + static_cast<long>(at));
                at += kCompoundRecordSize;
            }
            // The terminator record that ends the library.
            auto end = CCompoundRecord().Encode();
            // GetLibrary stops at this record. For a column without compounds, such as the last
            // one of the second channel, it is the first record and the library reads as empty.
            std::copy(end.begin(), end.end(), m_libraries[channel].begin() + static_cast<long>(at));
        }
    }
}

CAssayHeaderRecord CSimInstrument::GetAssayHeader() const
{
    CAssayHeaderRecord header;
    CAssayHeaderRecord::Decode(m_header.data(), m_header.size(), header);
    return header;
}

CMethod CSimInstrument::GetMethod(int column) const
{
    CMethod method;
    // A column outside the GC range is moved to the nearest one, so the TVOC column would read the
    // method of column C. Callers that want something else must choose the column first, as
    // SendStatus does.
    column = std::clamp(column, 0, kGcColumnCount - 1);
    DecodeMethodRecord(m_methods.data() + column * kMethodRecordSize, kMethodRecordSize, method);
    return method;
}

CIntMethod CSimInstrument::GetIntMethod(int channel, int column) const
{
    CIntMethod intMethod;
    column = std::clamp(column, 0, kGcColumnCount - 1);
    DecodeIntMethodRecord(
        m_intMethods[channel & 1].data() + column * kIntMethodRecordSize, kIntMethodRecordSize, intMethod);
    return intMethod;
}

std::vector<CCompoundRecord> CSimInstrument::GetLibrary(int channel, int column) const
{
    std::vector<CCompoundRecord> library;
    column = std::clamp(column, 0, kGcColumnCount - 1);
    const uint8_t* table = m_libraries[channel & 1].data() + column * kLibraryTableStride;
    // The terminator or the end of the table closes the list, whichever comes first. Records left
    // behind the terminator by a longer, earlier library are not seen.
    for (size_t j = 0; j < kLibraryRecordCount; ++j) {
        CCompoundRecord c;
        CCompoundRecord::Decode(table + j * kCompoundRecordSize, kCompoundRecordSize, c);
        if (c.IsTerminator())
            break;
        library.push_back(c);
    }
    return library;
}

// Packets from the program --------------------------------------------

void CSimInstrument::OnPacket(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length)
{
    // Types from 0x80 up are commands, and for them the offset field carries the command's value.
    // Lower types are table data, where it is a byte position.
    if (type >= 0x80) {
        if (m_options.verbose)
            Event("command " + Hex(type) + " control " + Hex(control) + " value " + std::to_string(offset));
        Command(type, control, offset);
        return;
    }
    TableData(type, control, offset, data, length, (control & QUEL_CONTROL_LAST) != 0);
}

void CSimInstrument::TableData(
    uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, bool last)
{
    switch (type) {
    case QUEL_TYPE_ASSAY_HEADER:
    case QUEL_TYPE_METHOD:
    case QUEL_TYPE_INT_METHOD:
    case QUEL_TYPE_LIBRARY: {
        // What does not fit the instrument's table is dropped.
        std::vector<uint8_t>& table = Table(type, control);
        // Bytes take effect as they arrive, without waiting for the last packet. A packet that
        // starts past the end changes nothing, and one that runs over is cut: 10 bytes sent to a
        // place 4 bytes before the end store 4.
        if (offset < table.size() && data)
            std::copy_n(data, std::min(length, table.size() - offset), table.begin() + offset);
        if (last && type == QUEL_TYPE_ASSAY_HEADER)
            Event("assay header received: " + GetAssayHeader().title);
        if (last && m_options.verbose)
            Event("assay table " + std::to_string(type) + " control " + Hex(control) + " up to byte "
                + std::to_string(offset + length));
        break;
    }
    case QUEL_TYPE_SETUP: {
        // Unlike the assay tables, a setup is gathered in a buffer of its own and becomes valid as
        // a whole with its last packet. Until then m_setup keeps the former values.
        m_setupIncoming.resize(kSetupRecordSize);
        if (offset < kSetupRecordSize && data)
            std::copy_n(data, std::min(length, kSetupRecordSize - offset), m_setupIncoming.begin() + offset);
        if (last) {
            CSetupRecord::Decode(m_setupIncoming.data(), m_setupIncoming.size(), m_setup);
            const CQuelTime clock = m_setup.GetClock();
            // The base and the moment it was set must change together, because GetClock adds the
            // instrument time since that moment to the base. A setup without a valid clock leaves
            // the running clock alone.
            if (clock.IsValid()) {
                m_clockBase = clock.GetTotalSeconds();
                m_clockSetAt = m_seconds;
            }
            // A new setup starts a new series, so the automatic runs made under the old one no
            // longer count towards the run count.
            m_autoRunsDone = 0;
            Event("setup received: clock " + clock.Format("%Y-%m-%d %H:%M:%S") + ", tag " + m_setup.GetTag()
                + ", auto cycle " + std::to_string(m_setup.GetAutoCycle()) + ", delay "
                + std::to_string(m_setup.GetDelay()) + ", runs " + std::to_string(m_setup.GetRunCount()));
        }
        break;
    }
    default:
        break;
    }
}

void CSimInstrument::Command(uint8_t type, uint8_t control, uint16_t value)
{
    const int channel = (control & QUEL_CONTROL_ECD_BIT) ? kEcd : kPid;
    const uint8_t recordControl = channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0;
    switch (type) {
    case QUEL_CMD_IDENTIFY: {
        // This must come before the reply is sent. The reply itself makes the line busy, and log
        // records already delivered would then not be recognised as delivered.
        AbortLogDownload();
        auto reply = EncodeIdentifyReply(m_options.serial);
        Send(QUEL_TYPE_IDENTIFY_REPLY, 0, reply.data(), reply.size());
        break;
    }
    case QUEL_CMD_LINK_UP:
        m_linkUp[channel] = value != 0;
        break;
    case QUEL_CMD_REQUEST:
        if (value == kRequestAnalysis) {
            // Before the first finished run of this channel there is nothing to send, and the
            // request stays without an answer.
            if (!m_lastAnalysis[channel].empty())
                Send(QUEL_TYPE_ANALYSIS, recordControl, m_lastAnalysis[channel].data(), m_lastAnalysis[channel].size());
        } else if (value == kRequestSetup) {
            // The record shows the clock as it stands now.
            CSetupRecord setup = m_setup;
            setup.SetClock(GetClock());
            Send(QUEL_TYPE_SETUP, 0, setup.Bytes().data(), setup.Bytes().size());
        } else if (value == kRequestDisplay) {
            const CDisplayImage& image = GetDisplay();
            Send(QUEL_TYPE_DISPLAY, 0, image.Bytes().data(), image.Bytes().size());
        }
        break;
    case QUEL_CMD_START:
        // The command's value is the column. StartRun ignores a column out of range and a start
        // while a run is under way.
        StartRun(value);
        break;
    case QUEL_CMD_STOP:
        StopRun();
        break;
    case QUEL_CMD_POWER:
        m_powerOn[channel] = value != 0;
        Event(std::string(channel == kEcd ? "ECD" : "PID") + (value ? " on" : " off"));
        break;
    case QUEL_CMD_LOG_DOWNLOAD:
        StartLogDownload();
        break;
    case QUEL_CMD_KEY:
        Key(value);
        break;
    case QUEL_CMD_CALIBRATE:
        Calibrate(channel);
        break;
    default:
        break;
    }
}

void CSimInstrument::Send(uint8_t type, uint8_t control, const uint8_t* data, size_t length, uint16_t offset)
{
    // Without a sender the record is dropped. Otherwise the bytes are copied into it, so callers
    // can pass buffers that end with their own scope.
    if (!m_send)
        return;
    CSimRecord record;
    record.type = type;
    record.control = control;
    record.offset = offset;
    if (length)
        record.data.assign(data, data + length);
    m_send(std::move(record));
}

void CSimInstrument::Event(const std::string& text)
{
    if (m_event)
        m_event(text);
}

// The clock runs with instrument time, so --speed makes it run faster too.
CQuelTime CSimInstrument::GetClock() const
{
    // Only full seconds since the clock was set are added: set at instrument time 100.0, the clock
    // has moved 59 s at 159.9 and 60 s at 160.0.
    const long long seconds = m_clockBase + static_cast<long long>(std::floor(m_seconds - m_clockSetAt));
    // Through the C library, which knows the calendar.
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts {};
    // gmtime_r applies no time zone, so the result does not depend on the zone of the machine.
    gmtime_r(&t, &parts);
    return CQuelTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Time ----------------------------------------------------------------

void CSimInstrument::Advance(int64_t realMs)
{
    // Should the caller's clock step back, no time passes, and instrument time never decreases. At
    // speed 10 a step of 5 ms counts as 0.05 s.
    const int64_t delta = std::max<int64_t>(realMs - m_realMs, 0);
    m_realMs = realMs;
    m_seconds += static_cast<double>(delta) * 0.001 * m_options.speed;
    // The channels take turns half a period apart: both records share one
    // buffer at the program, so one must be handled before the other lands.
    for (int channel = 0; channel < 2; ++channel)
        if (realMs >= m_nextStatusMs[channel]) {
            // Missed periods are not made up. With an interval of 1000 ms, a status due at 1000
            // but handled at 5000 is sent once and falls due again at 5001, not at 2000, 3000 and
            // 4000.
            m_nextStatusMs[channel] = std::max(m_nextStatusMs[channel] + m_options.statusIntervalMs, realMs + 1);
            SendStatus(channel);
        }
    // The run is moved on before the automatic start is looked at, so a run that ends here with a
    // delay of 0 is followed by the next one in the same call.
    AdvanceRun();
    if (m_run == Run::None && m_nextAutoStart >= 0 && m_seconds >= m_nextAutoStart) {
        // Cleared before the start so that one schedule gives one run; FinishGc sets the next one.
        m_nextAutoStart = -1;
        ++m_autoRunsDone;
        StartRun(m_runColumn);
    }
    // The download comes last: status and run records sent above make the line busy, and a
    // download that sends one record at a time then waits for them.
    PumpLogDownload();
}

void CSimInstrument::SendStatus(int channel)
{
    const double t = m_seconds;
    const int column = m_column;
    // After a TVOC analysis the current column has no method of its own, so the status takes its
    // settings from the first column.
    const CMethod method = GetMethod(column < kGcColumnCount ? column : 0);
    {
        CStatusRecord s;
        s.faults = m_faults;
        s.state = static_cast<uint8_t>((m_powerOn[channel] ? 0 : kStateDetectorOff)
            | (m_run == Run::Gc ? kStateRunning : 0) | (m_run == Run::Tvoc ? kStateRunningTvoc : 0));
        s.ecdFitted = m_options.ecdFitted ? 1 : 0;
        s.column = static_cast<uint8_t>(column);
        s.injectionKind = method.GetInjectMethod() == kInjectSyringe ? 1 : 0;
        s.injectionVolume = method.GetInjectVolume();
        s.injectionTime = static_cast<uint16_t>(std::lround(method.GetInjectTime() * 10.0));
        // The ECD counts as on only when it is fitted as well as powered. A detector that is off
        // reports a signal of 0, although m_liveSignal keeps its value.
        const bool on = m_powerOn[channel] && (channel == kPid || m_options.ecdFitted);
        s.signal = on ? m_liveSignal[channel] : 0.0f;
        s.signalOffset = static_cast<int16_t>(channel == kPid ? 80 : 40);
        // The oven swings 0.05 degrees around its set point once per minute of instrument time, so
        // the reading is not frozen.
        const double oven = method.GetOvenSetTemp() + 0.05 * std::sin(t * 2.0 * kPi / 60.0);
        // Temperatures are sent in tenths and the pressure in hundredths, rounded: 40.0 becomes
        // 400, and a pressure of 1.25 becomes 125.
        s.columnTemp = static_cast<int16_t>(std::lround(oven * 10.0));
        s.detectorTemp = static_cast<int16_t>(channel == kPid ? 450 : 500);
        s.pressure = static_cast<int16_t>(std::lround(method.GetPressure() * 100.0));
        s.battery = static_cast<int16_t>((m_faults & kFaultLowBattery) ? 1020 : 1210);
        s.tuneStatus = static_cast<int16_t>(on ? 2 : 0);
        s.tuneActual = 2040;
        s.tuneTarget = 2048;
        s.tuneVoltage = 2400;
        s.detectorOn = on ? 1 : 0;
        s.pressureResponseTime = 3;
        s.pressureDutyCycle = 42;
        s.ovenResponseTime = 75;
        s.pressureRipple = 0.01f;
        s.signalNoise = channel == kPid ? 0.02f : 0.05f;
        s.ovenRipple = 0.05f;
        auto bytes = s.Encode();
        Send(QUEL_TYPE_STATUS, channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0, bytes.data(), bytes.size());
    }
}

// Analyses ------------------------------------------------------------

void CSimInstrument::StartRun(int column)
{
    // A start during a run is ignored, not queued.
    if (m_run != Run::None || column < 0 || column > kColumnTVOC)
        return;
    m_column = m_runColumn = column;
    // m_column is what the status shows and m_runColumn what an automatic run repeats. The last
    // batch is set to the start, so the first samples follow one batch interval later.
    m_runStart = m_lastBatch = m_seconds;
    // A TVOC analysis has no live samples: its result is drawn, and its number given, only when
    // the time is up.
    if (column == kColumnTVOC) {
        m_run = Run::Tvoc;
        m_runLength = kTvocSeconds;
        Event("TVOC analysis started");
        return;
    }
    m_run = Run::Gc;
    // A received method may hold any time, so the run is kept between 1 s and an hour.
    m_runLength = std::clamp<double>(GetMethod(column).GetAnalysisTime(), 1.0, 3600.0);
    // Counted once per run, before the channels are set up, so that both channels carry the same
    // number.
    ++m_analysisNumber;
    const CQuelTime when = GetClock();
    for (int channel = 0; channel < 2; ++channel) {
        RunChannel& rc = m_runChannels[channel];
        // Clears what a stopped run left behind; a channel that is not active this time must not
        // keep old samples or an old analysis.
        rc = RunChannel();
        rc.active = m_powerOn[channel] && (channel == kPid || m_options.ecdFitted);
        if (!rc.active)
            continue;
        // The whole run is made now and sent as the instrument would acquire it.
        const uint32_t seed = m_options.seed + 7919u * static_cast<uint32_t>(m_analysisNumber) + channel;
        rc.analysis
            = std::make_unique<CChromatogram>(MakeAnalysis(channel, column, m_runLength, when, seed, rc.samples));
        // The header goes out alone at offset 0, without the samples that are already made.
        // AdvanceRun sends those later at the offsets behind it.
        CSampleRecord header = rc.samples;
        header.samples.clear();
        std::vector<uint8_t> bytes = header.Encode();
        Send(QUEL_TYPE_LIVE_SAMPLES, channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0, bytes.data(), bytes.size());
    }
    Event(std::string("analysis ") + std::to_string(m_analysisNumber) + " started on column " + ColumnName(column)
        + ", " + std::to_string(static_cast<int>(m_runLength)) + " s");
}

void CSimInstrument::StopRun()
{
    if (m_run == Run::None)
        return;
    // A stopped run leaves no log entry and no result, and the last finished analysis stays the
    // one that requests and Calibrate use.
    m_run = Run::None;
    m_nextAutoStart = -1;
    // Back to the baselines that MakeAnalysis gives the two channels, 2 mV for the PID and 1 mV
    // for the ECD.
    m_liveSignal[kPid] = 2.0f;
    m_liveSignal[kEcd] = 1.0f;
    Event("analysis stopped");
}

void CSimInstrument::AdvanceRun()
{
    if (m_run == Run::None)
        return;
    const double elapsed = m_seconds - m_runStart;
    if (m_run == Run::Tvoc) {
        if (elapsed >= m_runLength)
            FinishTvoc();
        return;
    }
    const bool done = elapsed >= m_runLength;
    // The batch interval does not apply at the end of the run: the remaining samples must go out
    // before FinishGc sends the analysis.
    if (!done && m_seconds - m_lastBatch < kBatchSeconds)
        return;
    m_lastBatch = m_seconds;
    const int time = static_cast<int>(std::min(elapsed, m_runLength) * TimeAxis::kPositionsPerSecond);
    for (int channel = 0; channel < 2; ++channel) {
        RunChannel& rc = m_runChannels[channel];
        if (!rc.active)
            continue;
        const size_t total = rc.samples.samples.size();
        // While the run lasts, the elapsed time position decides how many stored samples are due.
        // At the end it is simply all of them, so rounding cannot hold back the last ones.
        const size_t due = done ? total : std::min<size_t>(CChromatogram::ToCompressedIndex(time), total);
        if (due > rc.sent) {
            std::vector<uint8_t> bytes;
            for (size_t i = rc.sent; i < due; ++i) {
                // Low byte first: 0x1234 is sent as 0x34, 0x12.
                bytes.push_back(static_cast<uint8_t>(rc.samples.samples[i]));
                bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(rc.samples.samples[i]) >> 8));
            }
            // The offset places the batch in the complete sample record: after 100 samples it is
            // the header size plus 200.
            Send(QUEL_TYPE_LIVE_SAMPLES, channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0, bytes.data(), bytes.size(),
                static_cast<uint16_t>(kSampleHeaderSize + 2 * rc.sent));
            rc.sent = due;
            // The newest sample sent becomes the signal in the status record, so status and live
            // curve agree.
            m_liveSignal[channel] = static_cast<float>(
                CChromatogram::UnpackSample(static_cast<uint16_t>(rc.samples.samples[due - 1])) * kPackFactor);
        }
    }
    if (done)
        FinishGc();
}

void CSimInstrument::FinishGc()
{
    // The run ends for both channels at once. Channels that were not active are passed over and
    // keep their earlier last analysis.
    m_run = Run::None;
    ++m_finishedRuns;
    for (int channel = 0; channel < 2; ++channel) {
        RunChannel& rc = m_runChannels[channel];
        if (!rc.active || !rc.analysis)
            continue;
        const CChromatogram& chromatogram = *rc.analysis;
        // The log entry and the encoded record are made from the analysis and its samples, so both
        // must come before the moves below, which empty rc.
        AddGcLogEntry(channel, chromatogram, rc.samples);
        auto record = EncodeAnalysisRecord(chromatogram, true);
        // Kept in encoded form to answer a later request for the last analysis.
        m_lastAnalysis[channel].assign(record.begin(), record.end());
        Send(QUEL_TYPE_ANALYSIS, channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0, record.data(), record.size());
        Event(std::string("analysis ") + std::to_string(m_analysisNumber) + " (" + (channel == kEcd ? "ECD" : "PID")
            + ", column " + ColumnName(m_runColumn) + ") finished: " + std::to_string(chromatogram.GetPeakCount())
            + " peaks");
        // Calibrate works on these two. The chromatogram object itself stays where it is; only its
        // ownership passes on.
        m_lastChromatogram[channel] = std::move(rc.analysis);
        m_lastSamples[channel] = std::move(rc.samples);
        rc = RunChannel();
    }
    m_liveSignal[kPid] = 2.0f;
    m_liveSignal[kEcd] = 1.0f;
    // A run count of 0 repeats without end. The first run is not an automatic one, hence the added
    // 1: with a count of 3, runs follow while m_autoRunsDone is 0 or 1, which makes three in all.
    // A delay of 50 means 300 s.
    if (m_setup.GetAutoCycle() != 0 && (m_setup.GetRunCount() == 0 || m_autoRunsDone + 1 < int(m_setup.GetRunCount())))
        m_nextAutoStart = m_seconds + m_setup.GetDelay() * 6.0; // tenths of a minute
}

void CSimInstrument::FinishTvoc()
{
    m_run = Run::None;
    // The number must be raised before MakeVoc, which writes the current number into the record.
    ++m_analysisNumber;
    ++m_finishedRuns;
    CVOCAnalysis voc = MakeVoc(GetClock());
    AddVocLogEntry(voc);
    auto record = EncodeVocRecord(voc);
    Send(QUEL_TYPE_VOC, 0, record.data(), record.size());
    Event("TVOC analysis " + std::to_string(m_analysisNumber) + " finished: " + voc.GetConc() + " ppm");
}

CChromatogram CSimInstrument::MakeAnalysis(
    int channel, int column, double seconds, const CQuelTime& when, uint32_t seed, CSampleRecord& samples)
{
    // A generator of its own, not m_rng: the analysis depends only on its arguments and the held
    // assay and setup, and does not disturb the sequence of TVOC results.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::vector<CCompoundRecord> library = GetLibrary(channel, column);

    Synthetic::Run run;
    const int lastTime = static_cast<int>(seconds * TimeAxis::kPositionsPerSecond);
    // Indexes start at 0, so the count is one more than the index of the last position. The sample
    // header's maxIndex below is that last index itself.
    run.storedCount = CChromatogram::ToCompressedIndex(lastTime) + 1;
    run.baseline = channel == kPid ? 2.0 : 1.0;
    run.baselineSlope = 0.002;
    run.noise = 0.01;
    run.seed = seed;
    run.packFactor = kPackFactor;
    for (const CCompoundRecord& c : library) {
        // Compounds at 1 s or earlier, or in the last 2 s of the run, get no peak. The negated
        // test also turns away a retention time that is not a number.
        if (!(c.retentionTime > 1.0f) || c.retentionTime > seconds - 2.0)
            continue;
        const double response = Response(c);
        // Mostly around the calibration level; now and then far above it.
        const double level = c.calibrationConc > 0 ? c.calibrationConc : 10.0;
        // About one peak in ten lies at 3 to 5 times the level, the others at 0.3 to 1.6 times.
        // For a level of 10 ppm that is 30 to 50 ppm or 3 to 16 ppm.
        const double conc = level * (unit(rng) < 0.1 ? 3.0 + 2.0 * unit(rng) : 0.3 + 1.3 * unit(rng));
        Synthetic::Peak peak;
        // Later peaks are wider: sigma is 0.74 s at 20 s and 1.1 s at 50 s. The retention time
        // below moves by at most 0.2 percent, or 0.1 s at 50 s.
        peak.sigma = 0.5 + 0.012 * c.retentionTime;
        peak.retentionTime = c.retentionTime * (1.0 + 0.004 * (unit(rng) - 0.5));
        // Inverts the area of a Gaussian, height x sigma x sqrt(2 pi), so that the area before
        // tailing is concentration times response. 10 ppm at 25 mV.s per ppm is 250 mV.s, which at
        // a sigma of 1.1 s needs about 91 mV.
        peak.height = conc * response / (peak.sigma * std::sqrt(2.0 * kPi));
        peak.tailFactor = 1.2;
        run.peaks.push_back(peak);
    }
    // Unknowns, away from the library's windows.
    const int unknowns = 1 + static_cast<int>(unit(rng) * 2.0);
    // One or two unknowns are wanted. The limit of 50 tries ends the search when the library
    // leaves no room, and the run then has fewer.
    for (int k = 0, tries = 0; k < unknowns && tries < 50; ++tries) {
        const double rt = 5.0 + unit(rng) * (seconds - 10.0);
        bool clear = rt > 3.0;
        // The gap kept from a library compound grows with its retention time: 4.2 s at 20 s and 6
        // s at 50 s.
        for (const CCompoundRecord& c : library)
            clear = clear && std::abs(rt - c.retentionTime) > 3.0 + c.retentionTime * 0.06;
        // Also compares with unknowns placed before, so two of them do not fall within 3 s of each
        // other.
        for (const Synthetic::Peak& p : run.peaks)
            clear = clear && std::abs(rt - p.retentionTime) > 3.0;
        if (!clear)
            continue;
        Synthetic::Peak peak;
        peak.retentionTime = rt;
        peak.sigma = 0.5 + 0.012 * rt;
        peak.height = 20.0 + 60.0 * unit(rng);
        run.peaks.push_back(peak);
        ++k;
    }
    Synthetic::Samples generated = Synthetic::Generate(run);
    samples = CSampleRecord();
    samples.factor = kPackFactor;
    samples.maxIndex = static_cast<uint16_t>(CChromatogram::ToCompressedIndex(lastTime));
    samples.samples = generated.packed;

    // The instrument integrates what it stored, as the program receives it.
    CChromatogram c;
    samples.ApplyTo(c);
    // The methods must be set before Integrate, and Identify needs the peaks that Integrate finds.
    c.SetIntMethod(GetIntMethod(channel, column));
    c.SetMethod(GetMethod(column));
    Integrate(c);
    Identify(c, channel, column);

    const CAssayHeaderRecord header = GetAssayHeader();
    c.SetAssayName(header.title.c_str());
    c.SetAssayID(header.assayId);
    // The library may be longer than the chromatogram's list of factors; compounds beyond it have
    // theirs left out.
    for (size_t j = 0; j < library.size() && j < CChromatogram::kKFactorCount; ++j)
        c.SetKFactor(static_cast<int>(j), library[j].kFactor);
    // The analysis channel field: a sample run, or a syringe injection when
    // the column's method injects by syringe (calibrations set 1 themselves).
    c.SetChannel(GetMethod(column).GetInjectMethod() == kInjectSyringe ? 2 : 0);
    c.SetTime(when);
    c.SetResultNumber(m_analysisNumber);
    c.SetColumn(static_cast<unsigned char>(column));
    c.SetDetector(channel == kEcd ? 0 : 1);
    c.SetColumnTemp(GetMethod(column).GetOvenSetTemp());
    c.SetDetectorTemp(channel == kEcd ? 50.0f : 45.0f);
    c.SetAmbientTemp(22.0f);
    c.SetTag(m_setup.GetTag());
    c.SetInstrument(m_options.serial);
    return c;
}

// The held library identifies the peaks by the program's own rules.
void CSimInstrument::Identify(CChromatogram& chromatogram, int channel, int column) const
{
    const std::vector<CLibraryCompound> library = HeldLibrary(channel, column);
    CPeakIdentifier(library).Identify(chromatogram);
}

std::vector<CLibraryCompound> CSimInstrument::HeldLibrary(int channel, int column) const
{
    // Keeps the order of the table, so entry j here is record j there. Calibrate relies on this
    // when it writes compounds back.
    std::vector<CLibraryCompound> library;
    for (const CCompoundRecord& record : GetLibrary(channel, column))
        library.push_back(CLibraryCompound::FromRecord(record));
    return library;
}

CVOCAnalysis CSimInstrument::MakeVoc(const CQuelTime& when)
{
    // Draws from the shared generator, so results differ from call to call but repeat for the same
    // seed and order of calls. They lie between 0.5 and 20.5 ppm with 40 units of area per ppm: 10
    // ppm gives 400.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CVOCAnalysis voc;
    const double conc = 0.5 + 20.0 * unit(m_rng);
    voc.SetConcentration(static_cast<float>(conc));
    voc.SetArea(static_cast<float>(conc * 40.0));
    voc.SetTemperatures(45.0f, 22.5f);
    voc.SetAnalysisNumber(m_analysisNumber);
    voc.SetTime(when.GetYear(), when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute(), when.GetSecond());
    voc.SetTag(m_setup.GetTag());
    voc.SetInstrument(m_options.serial);
    return voc;
}

void CSimInstrument::Calibrate(int channel)
{
    // Calibration uses the channel's last finished run, so there must have been one since the
    // program started; entries made by FillLog do not count.
    if (!m_lastChromatogram[channel]) {
        Event("calibrate: no analysis to calibrate from");
        return;
    }
    CChromatogram& c = *m_lastChromatogram[channel];
    // The column comes from the analysis, not from m_column, since another column may have been
    // started since.
    const int column = c.GetColumn();
    std::vector<uint8_t>& table = m_libraries[channel];
    // The unchanged copy shows which compounds the calibration altered. Only those are written
    // back, and the other records keep their bytes as received.
    const std::vector<CLibraryCompound> held = HeldLibrary(channel, column);
    std::vector<CLibraryCompound> library = held;
    const int calibrated = CPeakIdentifier::Calibrate(library, c);
    for (size_t j = 0; j < library.size(); ++j) {
        const CLibraryCompound& compound = library[j];
        if (compound != held[j]) {
            auto bytes = compound.ToRecord().Encode();
            std::copy(bytes.begin(), bytes.end(),
                table.begin() + static_cast<long>(column * kLibraryTableStride + j * kCompoundRecordSize));
        }
        // The calibration peak now reads as the calibrated compound gives it.
        const int i = c.FindPeak(compound.GetName());
        CPeak peak;
        // Only calibration compounds whose peak was found with an area are marked; the others keep
        // their concentration and status.
        if (!compound.GetCalCompound() || !c.GetPeak(i, &peak) || peak.GetArea() == 0.0f)
            continue;
        peak.SetConcentration(compound.GetConcentration(peak.GetArea(), 1));
        peak.SetStatus(static_cast<unsigned char>(peak.GetStatus() | CPeak::kCalibration));
        c.SetPeak(i, peak);
    }
    // The complement is computed as an int, hence the cast back to a byte before the mask is
    // applied.
    m_faults &= static_cast<uint8_t>(~kFaultCalibration);
    // The log entry of a calibration carries the analysis it calibrated from,
    // marked as a calibration run.
    c.SetChannel(1);
    AddGcLogEntry(channel, c, m_lastSamples[channel]);
    // Encoded after the peaks and the channel have been changed, so a later request returns the
    // calibrated analysis. It is not sent unasked.
    auto record = EncodeAnalysisRecord(c, true);
    m_lastAnalysis[channel].assign(record.begin(), record.end());
    Event(std::string("calibrated ") + (channel == kEcd ? "ECD" : "PID") + ": " + std::to_string(calibrated)
        + " compounds");
}

// Log -----------------------------------------------------------------

void CSimInstrument::AddGcLogEntry(int channel, const CChromatogram& chromatogram, const CSampleRecord& samples)
{
    // The entry holds encoded copies, so an analysis that Calibrate changes later does not alter
    // the entry its run has already left.
    LogEntry entry;
    entry.control = channel == kEcd ? QUEL_CONTROL_ECD_BIT : 0;
    auto analysis = EncodeAnalysisRecord(chromatogram, false);
    entry.analysis.assign(analysis.begin(), analysis.end());
    entry.samples = samples.Encode();
    m_log.push_back(std::move(entry));
}

void CSimInstrument::AddVocLogEntry(const CVOCAnalysis& voc)
{
    LogEntry entry;
    entry.voc = true;
    auto record = EncodeVocRecord(voc);
    entry.vocRecord.assign(record.begin(), record.end());
    m_log.push_back(std::move(entry));
}

void CSimInstrument::FillLog()
{
    const int gc = std::max(m_options.logEntries, 0);
    const int vocs = std::max(m_options.LogVocEntries(), 0);
    const int total = gc + vocs;
    const CQuelTime now = CQuelTime::GetCurrentTime();
    int gcDone = 0, vocDone = 0;
    for (int i = 0; i < total; ++i) {
        // Entries 20 minutes apart, the last one 20 minutes ago.
        std::time_t t = static_cast<std::time_t>(now.GetTotalSeconds() - 1200LL * (total - i));
        std::tm parts {};
        // The same conversion as in GetClock. With three entries the first is 60 minutes old, the
        // next 40 and the last 20.
        gmtime_r(&t, &parts);
        const CQuelTime when(
            parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
        ++m_analysisNumber;
        // TVOC entries spread evenly among the GC entries.
        const bool voc = vocDone < vocs && (gcDone >= gc || (i + 1) * vocs / total > vocDone);
        // With 4 GC and 2 TVOC entries, (i + 1) x 2 / 6 first passes the number done at i = 2 and
        // again at i = 5, which gives two GC, one TVOC, two GC, one TVOC.
        if (voc) {
            AddVocLogEntry(MakeVoc(when));
            ++vocDone;
            continue;
        }
        const int column = gcDone % kGcColumnCount;
        // With an ECD fitted, the GC entries 3, 7, 11 and so on are candidates for it. Entry 11
        // falls on column C, for which the default assay has no ECD compounds, and stays with the
        // PID.
        const int channel = m_options.ecdFitted && gcDone % 4 == 3 && column < 2 ? kEcd : kPid;
        const double seconds
            = m_options.logRunSeconds > 0 ? m_options.logRunSeconds : GetMethod(column).GetAnalysisTime();
        CSampleRecord samples;
        // The entry's index goes into the seed, so entries differ from each other and the same
        // options fill the same log apart from the times.
        CChromatogram c
            = MakeAnalysis(channel, column, seconds, when, m_options.seed * 31u + static_cast<uint32_t>(i), samples);
        AddGcLogEntry(channel, c, samples);
        ++gcDone;
    }
}

void CSimInstrument::StartLogDownload()
{
    if (!m_logQueue.empty())
        return; // the download under way ends with its own end-of-transfer packet
    int gc = 0, voc = 0;
    for (size_t i = 0; i < m_log.size(); ++i) {
        LogEntry& entry = m_log[i];
        if (entry.sent || entry.queued)
            continue;
        // Marked sent only once its last record is delivered: an entry in
        // flight when the program goes away is sent again next time.
        entry.queued = true;
        // The two queues run in step, one number for each record. The entry's index goes with its
        // last record and -1 with the others, so a GC entry counts as sent only after its samples,
        // not after its analysis alone.
        if (entry.voc) {
            m_logQueue.push_back({ QUEL_TYPE_LOG_VOC, 0, 0, entry.vocRecord });
            m_logQueueEntries.push_back(static_cast<int>(i));
            ++voc;
        } else {
            m_logQueue.push_back({ QUEL_TYPE_LOG_ANALYSIS, entry.control, 0, entry.analysis });
            m_logQueueEntries.push_back(-1);
            m_logQueue.push_back({ QUEL_TYPE_LOG_SAMPLES, entry.control, 0, entry.samples });
            m_logQueueEntries.push_back(static_cast<int>(i));
            ++gc;
        }
    }
    // The end packet is queued even when no entry is waiting, so the program always gets an end to
    // its request.
    m_logQueue.push_back({ QUEL_TYPE_LOG_END, 0, 0, {} });
    m_logQueueEntries.push_back(-1);
    Event("log download: " + std::to_string(gc) + " GC and " + std::to_string(voc) + " TVOC entries");
    PumpLogDownload();
}

// One record at a time: the next goes out when the previous one is delivered.
// Back to back, every record is queued at once and the link sends them as
// fast as its window allows.
void CSimInstrument::PumpLogDownload()
{
    // Asked once, before anything is sent here. Only records from earlier calls can have been
    // delivered, so they are marked before new ones join m_logInFlight. Without an idle query the
    // line counts as idle.
    const bool idle = !m_idle || m_idle();
    if (idle)
        MarkLogDelivered();
    while (!m_logQueue.empty() && (m_options.logBackToBack || idle)) {
        CSimRecord record = std::move(m_logQueue.front());
        m_logQueue.pop_front();
        if (!m_logQueueEntries.empty()) {
            // The entry is in flight from now on, and it becomes sent when the line is next found
            // idle.
            if (m_logQueueEntries.front() >= 0)
                m_logInFlight.push_back(m_logQueueEntries.front());
            m_logQueueEntries.pop_front();
        }
        if (m_send)
            m_send(std::move(record));
        if (!m_options.logBackToBack)
            break;
    }
}

// Everything sent before is delivered once the line is idle: the entries
// whose last records went out are sent.
void CSimInstrument::MarkLogDelivered()
{
    for (int entry : m_logInFlight)
        if (entry >= 0 && static_cast<size_t>(entry) < m_log.size())
            m_log[static_cast<size_t>(entry)].sent = true;
    m_logInFlight.clear();
}

// A new session (Identify): a download under way went to a program that is
// gone; what it had not delivered is sent again when asked.
void CSimInstrument::AbortLogDownload()
{
    // What has arrived must be marked before the lists are cleared, or those entries would be sent
    // a second time.
    if (!m_idle || m_idle())
        MarkLogDelivered();
    m_logQueue.clear();
    m_logQueueEntries.clear();
    m_logInFlight.clear();
    // Entries not yet sent become available to the next StartLogDownload; delivered ones stay out
    // because of their sent mark.
    for (LogEntry& entry : m_log)
        entry.queued = false;
}

// Keypad and display ---------------------------------------------------

void CSimInstrument::Key(int code)
{
    // The off key works in both states. While the display is off the other keys do nothing, but a
    // run goes on.
    if (code == kKeyOff) {
        m_displayOff = !m_displayOff;
        return;
    }
    if (m_displayOff)
        return;
    switch (code) {
    case kKeyUp:
        // The added kMenuItems keeps the value from going negative: up from item 0 leads to item
        // 4.
        m_menuItem = (m_menuItem + kMenuItems - 1) % kMenuItems;
        break;
    case kKeyDown:
        m_menuItem = (m_menuItem + 1) % kMenuItems;
        break;
    case kKeyLeft:
    case kKeyRight:
        // Adding 3 modulo 4 is one step back, so left from column A leads to TVOC. The keys act
        // only on the column item.
        if (m_menuItem == 1)
            m_menuColumn = (m_menuColumn + (code == kKeyRight ? 1 : 3)) % 4;
        break;
    case kKeyEnter:
        // The item numbers here follow the order of the list in RenderDisplay: run, column, PID,
        // ECD, log. Both must be changed together.
        if (m_menuItem == 0) {
            if (IsRunning())
                StopRun();
            else
                StartRun(m_menuColumn);
        } else if (m_menuItem == 2 || m_menuItem == 3) {
            const int channel = m_menuItem == 2 ? kPid : kEcd;
            m_powerOn[channel] = !m_powerOn[channel];
        } else if (m_menuItem == 4) {
            // Entries queued or in flight still count as waiting, because sent is set only on
            // delivery.
            int waiting = 0;
            for (const LogEntry& e : m_log)
                waiting += e.sent ? 0 : 1;
            m_message = std::to_string(waiting) + " ENTRIES WAITING";
        }
        break;
    case kKeyExit:
        m_message.clear();
        m_menuItem = 0;
        break;
    case kKeyStartStop:
        if (IsRunning())
            StopRun();
        else
            StartRun(m_menuColumn);
        break;
    default:
        break;
    }
}

const CDisplayImage& CSimInstrument::GetDisplay()
{
    // The picture is drawn afresh for each request and the reference is to the one shared image,
    // so the next call overwrites it.
    RenderDisplay();
    return m_display;
}

void CSimInstrument::RenderDisplay()
{
    // Clearing comes before the check, so a display that is off reads as blank instead of showing
    // its last picture.
    m_display.Clear();
    if (m_displayOff)
        return;
    using SimFont::DrawText;
    using SimFont::kLineHeight;
    int y = 1;
    DrawText(m_display, 1, y, "PEREGRIX " + m_options.serial, true);
    y += kLineHeight + 1;
    std::string state = "IDLE";
    if (m_run == Run::Gc)
        state = std::string("RUN ") + ColumnName(m_runColumn) + " " + std::to_string(int(m_seconds - m_runStart)) + "/"
            + std::to_string(int(m_runLength)) + " S";
    else if (m_run == Run::Tvoc)
        state = "TVOC " + std::to_string(int(m_seconds - m_runStart)) + " S";
    DrawText(m_display, 1, y, "STATE: " + state);
    y += kLineHeight;
    DrawText(m_display, 1, y, m_faults ? "FAULTS: " + Hex(m_faults) : std::string("NO FAULTS"));
    y += kLineHeight + 2;
    const std::string items[kMenuItems] = {
        IsRunning() ? "STOP RUN" : "START RUN",
        std::string("COLUMN: < ") + ColumnName(m_menuColumn) + " >",
        std::string("PID: ") + (m_powerOn[kPid] ? "ON" : "OFF"),
        std::string("ECD: ")
            + (!m_options.ecdFitted   ? "NONE"
                    : m_powerOn[kEcd] ? "ON"
                                      : "OFF"),
        "LOG: " + std::to_string(m_log.size()) + " ENTRIES",
    };
    // The marker stands at dot 1 and the text at dot 9, two character widths further. The five
    // lines run from y = 22 to y = 46, clear of the message at 58.
    for (int i = 0; i < kMenuItems; ++i) {
        DrawText(m_display, 1, y, i == m_menuItem ? ">" : " ");
        DrawText(m_display, 9, y, items[i], i == m_menuItem);
        y += kLineHeight;
    }
    // The message stays until the exit key clears it or another replaces it; its count is not
    // updated while it is shown.
    if (!m_message.empty())
        DrawText(m_display, 1, 58, m_message);
}
