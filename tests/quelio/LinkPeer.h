/*
 * Lets a protocol engine answer the link under test from the Qt event loop. Bytes from the link
 * enter through FromLink, pass noiseToPeer and reach the engine; Flush takes what the engine has
 * to send, passes it through noiseToLink and hands it to m_toLink, which AttachPty or AttachMemory
 * sets. A 2 ms timer drives the engine's time-outs, and delivered packets gather in log.
 */
#pragma once
// The far end of a link under test: a protocol engine driven by the event loop,
// playing the instrument. It is wired to the link through a pseudo-terminal
// master or an in-memory transport, with noise in both directions.

#include "LineNoise.h"
#include "MemoryTransport.h"
#include "PacketLog.h"

#include "quelio/LinkEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include <unistd.h>

class LinkPeer : public QObject
{
public:
    explicit LinkPeer(const CLinkTiming& timing = {})
        : engine(timing)
    {
        m_clock.start();
        engine.SetPacketSink([this](const CLinkPacket& packet) { log.Add(packet); });
        connect(&m_tick, &QTimer::timeout, this, [this] {
            engine.Tick(Now());
            Flush();
        });
        m_tick.start(2);
    }

    // The descriptor must be non-blocking: the read loop runs until read returns no more, and
    // would otherwise hold up the event loop. It is not closed here.
    void AttachPty(int masterFd)
    {
        m_fd = masterFd;
        m_read = std::make_unique<QSocketNotifier>(masterFd, QSocketNotifier::Read);
        connect(m_read.get(), &QSocketNotifier::activated, this, [this] {
            char buffer[4096];
            ssize_t count;
            while ((count = ::read(m_fd, buffer, sizeof buffer)) > 0)
                FromLink(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
        });
        m_write = std::make_unique<QSocketNotifier>(masterFd, QSocketNotifier::Write);
        // A writable descriptor would fire this over and over, so it is on only while WritePty has
        // bytes left over.
        m_write->setEnabled(false);
        connect(m_write.get(), &QSocketNotifier::activated, this, [this] { WritePty(); });
        m_toLink = [this](const std::vector<uint8_t>& bytes) {
            m_ptyPending.insert(m_ptyPending.end(), bytes.begin(), bytes.end());
            WritePty();
        };
    }

    void AttachMemory(CMemoryTransport* transport)
    {
        // The callback keeps a plain pointer to this peer, and m_toLink one to the transport, so
        // both must live as long as either is in use.
        transport->onWrite = [this](const QByteArray& bytes) {
            FromLink(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        };
        m_toLink = [transport](const std::vector<uint8_t>& bytes) {
            transport->Inject(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
        };
    }

    void FromLink(const uint8_t* bytes, size_t count)
    {
        std::vector<uint8_t> arrived = noiseToPeer.Apply(bytes, count);
        if (!deaf)
            engine.Receive(arrived.data(), arrived.size(), Now());
        Flush();
    }

    void Flush()
    {
        // Taken even when deaf, so that output from a deaf spell is lost and does not burst out
        // afterwards.
        std::vector<uint8_t> out = engine.TakeOutput();
        if (deaf || out.empty() || !m_toLink)
            return;
        m_toLink(noiseToLink.Apply(out));
    }

    int64_t Now() const { return m_clock.elapsed(); }

    CLinkEngine engine;
    PacketLog log;
    LineNoise noiseToLink, noiseToPeer;
    bool deaf = false; // hears nothing and says nothing

private:
    void WritePty()
    {
        while (!m_ptyPending.empty()) {
            ssize_t written = ::write(m_fd, m_ptyPending.data(), m_ptyPending.size());
            if (written <= 0)
                break;
            m_ptyPending.erase(m_ptyPending.begin(), m_ptyPending.begin() + written);
        }
        m_write->setEnabled(!m_ptyPending.empty());
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_read, m_write;
    std::vector<uint8_t> m_ptyPending;
    std::function<void(const std::vector<uint8_t>&)> m_toLink;
};
