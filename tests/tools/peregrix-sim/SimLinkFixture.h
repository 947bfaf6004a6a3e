#pragma once
// The program's side of a link to the simulated instrument: the simulator
// started in process on a pseudo-terminal, the link opened on it through the
// Afx operations, every record type registered with buffers laid out as the
// instrument page lays them out, and each notification recorded with a copy
// of the bytes its buffer held when it was handled.

#include "QtTestSupport.h"
#include "peregrix-sim/PeregrixSim.h"

#include "link/protocol/ProtocolConstants.h"
#include "quelio/PacketEvent.h"
#include "quelio/QuelIOSerial.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class SimReceiver : public QObject
{
public:
    struct Note
    {
        int message = 0;
        int control = 0;
        int length = 0;
        std::vector<uint8_t> bytes; // the buffer's first length bytes when handled
    };

    // One buffer for both channels where the page has one; buffer 1 takes the
    // ECD channel (control bit 0x20), buffer 2 the PID channel.
    uint8_t status[kStatusRecordSize] = {};
    uint8_t liveEcd[kSampleRecordMaxSize] = {}, livePid[kSampleRecordMaxSize] = {};
    uint8_t analysisEcd[kAnalysisRecordSize] = {}, analysisPid[kAnalysisRecordSize] = {};
    uint8_t identify[kIdentifyReplySize] = {};
    uint8_t voc[kVocRecordSize] = {};
    uint8_t setup[kSetupRecordSize] = {};
    uint8_t logSamples[kSampleRecordMaxSize] = {};
    uint8_t logAnalysis[kAnalysisRecordSize] = {};
    uint8_t logVoc[kVocRecordSize] = {};
    uint8_t display[kDisplayImageSize] = {};

    std::vector<Note> notes;

    void RegisterAll()
    {
        AfxRegisterPacket(QUEL_MSG_STATUS, QUEL_TYPE_STATUS, this, status, nullptr, sizeof status);
        AfxRegisterPacket(QUEL_MSG_LIVE_SAMPLES, QUEL_TYPE_LIVE_SAMPLES, this, liveEcd, livePid, sizeof livePid);
        AfxRegisterPacket(QUEL_MSG_ANALYSIS, QUEL_TYPE_ANALYSIS, this, analysisEcd, analysisPid, sizeof analysisPid);
        AfxRegisterPacket(QUEL_MSG_IDENTIFY, QUEL_TYPE_IDENTIFY_REPLY, this, identify, nullptr, sizeof identify);
        AfxRegisterPacket(QUEL_MSG_VOC, QUEL_TYPE_VOC, this, voc, nullptr, sizeof voc);
        AfxRegisterPacket(QUEL_MSG_SETUP, QUEL_TYPE_SETUP, this, setup, nullptr, sizeof setup);
        AfxRegisterPacket(QUEL_MSG_LOG_SAMPLES, QUEL_TYPE_LOG_SAMPLES, this, logSamples, nullptr, sizeof logSamples);
        AfxRegisterPacket(
            QUEL_MSG_LOG_ANALYSIS, QUEL_TYPE_LOG_ANALYSIS, this, logAnalysis, nullptr, sizeof logAnalysis);
        AfxRegisterPacket(QUEL_MSG_LOG_VOC, QUEL_TYPE_LOG_VOC, this, logVoc, nullptr, sizeof logVoc);
        AfxRegisterPacket(QUEL_MSG_LOG_END, QUEL_TYPE_LOG_END, this, nullptr, nullptr, 0);
        AfxRegisterPacket(QUEL_MSG_DISPLAY, QUEL_TYPE_DISPLAY, this, display, nullptr, sizeof display);
    }

    // Notes of one message, optionally only those that complete a record.
    std::vector<Note> Of(int message, bool completeOnly = false) const
    {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.message == message && (!completeOnly || (n.control & QUEL_CONTROL_LAST)))
                out.push_back(n);
        return out;
    }
    size_t Count(int message, bool completeOnly = false) const { return Of(message, completeOnly).size(); }

    bool event(QEvent* e) override
    {
        if (e->type() <= QEvent::User || e->type() >= QEvent::User + 0x100)
            return QObject::event(e);
        auto* packet = static_cast<CPacketEvent*>(e);
        Note note { packet->Message(), packet->WParam(), packet->LParam(), {} };
        const uint8_t* buffer = BufferOf(note.message, note.control);
        if (buffer)
            note.bytes.assign(buffer, buffer + note.length);
        notes.push_back(std::move(note));
        return true;
    }

private:
    const uint8_t* BufferOf(int message, int control) const
    {
        const bool ecd = (control & QUEL_CONTROL_ECD_BIT) != 0;
        switch (message) {
        case QUEL_MSG_STATUS:
            return status;
        case QUEL_MSG_LIVE_SAMPLES:
            return ecd ? liveEcd : livePid;
        case QUEL_MSG_ANALYSIS:
            return ecd ? analysisEcd : analysisPid;
        case QUEL_MSG_IDENTIFY:
            return identify;
        case QUEL_MSG_VOC:
            return voc;
        case QUEL_MSG_SETUP:
            return setup;
        case QUEL_MSG_LOG_SAMPLES:
            return logSamples;
        case QUEL_MSG_LOG_ANALYSIS:
            return logAnalysis;
        case QUEL_MSG_LOG_VOC:
            return logVoc;
        case QUEL_MSG_DISPLAY:
            return display;
        default:
            return nullptr;
        }
    }
};

class SimLink : public ::testing::Test
{
protected:
    void SetUp() override { EnsureQtApp(); }

    void TearDown() override
    {
        AfxEndCommunications();
        for (int type = 0; type < 256; ++type)
            AfxUnregisterPacket(type);
        sim.reset();
    }

    // Starts the simulator with options and opens the link on its terminal,
    // through the symbolic link when one is asked for.
    void Open(CSimOptions options)
    {
        sim = std::make_unique<CPeregrixSim>(options);
        sim->SetEventSink([this](const std::string& line) { events.push_back(line); });
        std::string error;
        ASSERT_EQ(sim->Start(error), 1) << error;
        receiver.RegisterAll();
        const std::string port = options.link.empty() ? sim->DevicePath() : options.link;
        ASSERT_EQ(AfxBeginCommunications(port.c_str(), 9600), 1);
    }

    // Identify until the reply is there (bounded).
    bool Identify(int timeoutMs = 5000)
    {
        return WaitFor(
            [&] {
                if (receiver.Count(QUEL_MSG_IDENTIFY))
                    return true;
                if (++polls % 100 == 1)
                    AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0);
                return false;
            },
            timeoutMs);
    }

    std::unique_ptr<CPeregrixSim> sim;
    SimReceiver receiver;
    std::vector<std::string> events; // the simulator's event lines
    int polls = 0;
};
