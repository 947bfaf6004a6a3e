#include "peregrix-sim/PeregrixSim.h"

#include <cerrno>

#include <unistd.h>

namespace {

constexpr int kTickMs = 5;
// A peer silent this long is taken as gone: what was queued for it is dropped,
// as the instrument does when its link breaks.
constexpr int64_t kGiveUpMs = 10000;
constexpr size_t kPendingLimit = 1 << 20; // bytes the terminal may hold back before more is dropped

// A pseudo-terminal answers within milliseconds, so acknowledgements are
// awaited briefly and a partial frame is given up sooner. The frame size
// adapts to the line as the program's does.
CLinkTiming SimTiming()
{
    CLinkTiming timing;
    timing.ackTimeoutMs = 60;
    timing.gapTimeoutMs = 50;
    return timing;
}

} // namespace

CPeregrixSim::CPeregrixSim(const CSimOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_instrument(options)
    , m_noiseOut(options.bitErrorRate, options.dropRate, options.seed * 2654435761u + 1)
    , m_noiseIn(options.bitErrorRate, options.dropRate, options.seed * 2654435761u + 2)
{
    m_engine.SetTiming(SimTiming());
    m_engine.SetPacketSink([this](const CLinkPacket& packet) {
        m_instrument.OnPacket(packet.type, packet.control, packet.offset, packet.data, packet.length);
    });
    m_instrument.SetSender([this](CSimRecord record) { Queue(std::move(record)); });
    m_instrument.SetIdleQuery([this] { return m_engine.PendingBytes() == 0; });
    connect(&m_tick, &QTimer::timeout, this, &CPeregrixSim::OnTick);
}

CPeregrixSim::~CPeregrixSim()
{
    Stop();
}

void CPeregrixSim::SetEventSink(std::function<void(const std::string&)> sink)
{
    m_sink = sink;
    m_instrument.SetEventSink(sink);
    // The modem's lines come from its own thread: they are handed over to this one.
    m_modem.SetEventSink([this](const std::string& line) {
        QMetaObject::invokeMethod(
            this,
            [this, line] {
                if (m_sink)
                    m_sink(line);
            },
            Qt::QueuedConnection);
    });
}

int CPeregrixSim::Start(std::string& error)
{
    Stop();
    if (!m_pty.Open(m_options.link, error))
        return 0;
    if (!m_options.modemLink.empty() && !m_modem.Start(m_options.modemLink, error)) {
        m_pty.Close();
        return 0;
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(m_pty.Master(), QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &CPeregrixSim::OnReadable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_pty.Master(), QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &CPeregrixSim::OnWritable);
    m_clock.start();
    m_tick.start(kTickMs);
    OnTick();
    return 1;
}

void CPeregrixSim::Stop()
{
    m_tick.stop();
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_pending.clear();
    m_modem.Stop();
    m_pty.Close();
}

void CPeregrixSim::Queue(CSimRecord record)
{
    m_engine.QueueDataCopy(record.type, record.control, record.offset, record.data.data(), record.data.size(), Now());
    Flush();
}

void CPeregrixSim::OnReadable()
{
    uint8_t buffer[4096];
    for (;;) {
        ssize_t count = ::read(m_pty.Master(), buffer, sizeof buffer);
        if (count <= 0)
            break;
        std::vector<uint8_t> arrived = m_noiseIn.Apply(buffer, static_cast<size_t>(count));
        m_engine.Receive(arrived.data(), arrived.size(), Now());
    }
    Flush();
}

void CPeregrixSim::OnWritable()
{
    Flush();
}

void CPeregrixSim::OnTick()
{
    const int64_t now = Now();
    m_engine.Tick(now);
    // With nobody at the other end the queue would only grow: after a while
    // it is dropped, and the next record starts afresh with a sync.
    if (m_engine.IsStalled() && m_engine.PendingBytes() > 0) {
        if (m_stalledSince < 0)
            m_stalledSince = now;
        else if (now - m_stalledSince >= kGiveUpMs) {
            m_engine.Abort(now);
            m_stalledSince = -1;
        }
    } else {
        m_stalledSince = -1;
    }
    if (m_engine.ForeignVersion() != m_foreignVersion) {
        m_foreignVersion = m_engine.ForeignVersion();
        if (m_sink)
            m_sink(m_engine.PeerVersionProblem());
    }
    m_instrument.Advance(now);
    Flush();
}

void CPeregrixSim::Flush()
{
    if (!m_pty.IsOpen())
        return;
    std::vector<uint8_t> out = m_engine.TakeOutput();
    if (!out.empty()) {
        std::vector<uint8_t> onLine = m_noiseOut.Apply(out.data(), out.size());
        if (m_pending.size() + onLine.size() <= kPendingLimit)
            m_pending.insert(m_pending.end(), onLine.begin(), onLine.end());
    }
    while (!m_pending.empty()) {
        ssize_t written = ::write(m_pty.Master(), m_pending.data(), m_pending.size());
        if (written <= 0)
            break;
        m_pending.erase(m_pending.begin(), m_pending.begin() + written);
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.empty());
}
