#pragma once
// A link for the instrument page's logic without a line: it records every
// command and data block sent, holds the registrations, and delivers records
// as the link library does (copied into the registered buffer, then the
// notification sent to the receiver), split into packets when asked.

#include "quelio/InstrumentLink.h"

#include "quelio/PacketEvent.h"
#include "quelio/PacketTarget.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class FakeInstrumentLink : public IInstrumentLink
{
public:
    struct Sent
    {
        int type;
        int control;
        int value; // command value or data offset
        std::vector<uint8_t> data;
        bool operator==(const Sent& o) const { return type == o.type && control == o.control && value == o.value; }
    };

    int RegisterPacket(int message, int type, QObject* receiver, void* b1, void* b2, int size) override
    {
        registrations[type] = { message, receiver, static_cast<uint8_t*>(b1), static_cast<uint8_t*>(b2), size };
        return 1;
    }
    int UnregisterPacket(int type) override { return static_cast<int>(registrations.erase(type)); }
    int SendPacket(int type, int control, int value) override
    {
        sent.push_back({ type, control, value, {} });
        return 1;
    }
    int SendData(int type, int control, const void* data, int offset, int length) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({ type, control, offset, std::vector<uint8_t>(bytes, bytes + length) });
        return 1;
    }
    int GetSendStatus() override { return 0; }
    int GetPacketActivity() override
    {
        const int a = activity;
        activity = 0;
        return a;
    }
    int AbortCommunications() override
    {
        ++aborts;
        sent.push_back({ -1, 0, 0, {} }); // marks where the abort fell
        return 1;
    }
    bool IsOpen() override { return open; }
    void SetOpenedListener(QObject* context, std::function<void()> listener) override
    {
        openedContext = context;
        opened = std::move(listener);
    }
    // The port opens (again): the listener runs at the next event processing,
    // as the link library's queued call does.
    void Open()
    {
        open = true;
        if (openedContext && opened)
            QMetaObject::invokeMethod(openedContext, opened, Qt::QueuedConnection);
    }

    // Delivers a record of type: packets of at most packetSize bytes, the
    // last with control bit 0x80. Returns false when the type is not registered.
    // post: notifications are posted (handled at the next event processing),
    // as the link library does, instead of handled at once.
    bool Deliver(int type, int control, const std::vector<uint8_t>& data, size_t packetSize = 512, size_t at = 0,
        bool post = false)
    {
        auto it = registrations.find(type);
        if (it == registrations.end())
            return false;
        const Registration& r = it->second;
        size_t done = 0;
        do {
            const size_t count = std::min(packetSize, data.size() - done);
            const bool last = done + count == data.size();
            const uint8_t ctl = static_cast<uint8_t>(control | (last ? 0x80 : 0));
            CPacketTarget target
                = ChoosePacketTarget(r.buffer1, r.buffer2, r.size, ctl, static_cast<uint16_t>(at + done), count);
            if (target.buffer && target.count)
                std::copy_n(data.data() + done, target.count, target.buffer + target.at);
            activity = 1;
            if (post) {
                QCoreApplication::postEvent(r.receiver, new CPacketEvent(r.message, ctl, target.length));
            } else {
                CPacketEvent event(r.message, ctl, target.length);
                QCoreApplication::sendEvent(r.receiver, &event);
            }
            done += count;
        } while (done < data.size());
        return true;
    }

    // The commands sent (no data blocks), from index from.
    std::vector<Sent> Commands(size_t from = 0) const
    {
        std::vector<Sent> out;
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].data.empty())
                out.push_back(sent[i]);
        return out;
    }
    size_t CountOf(int type, int control = -1) const
    {
        return static_cast<size_t>(std::count_if(sent.begin(), sent.end(),
            [&](const Sent& s) { return s.type == type && (control < 0 || s.control == control); }));
    }

    struct Registration
    {
        int message = 0;
        QObject* receiver = nullptr;
        uint8_t* buffer1 = nullptr;
        uint8_t* buffer2 = nullptr;
        int size = 0;
    };
    std::map<int, Registration> registrations;
    std::vector<Sent> sent;
    int activity = 0;
    int aborts = 0;
    bool open = true;
    QObject* openedContext = nullptr;
    std::function<void()> opened;
};
