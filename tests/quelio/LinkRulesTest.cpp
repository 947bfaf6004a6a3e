// Small rules of the link: where received data lands, port names, and the
// modem dialogue's reading of result codes (over a scripted line).

#include "quelio/HayesDialogue.h"
#include "quelio/HayesModem.h"
#include "quelio/PacketTarget.h"
#include "quelio/PortName.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

// Checks rules of the link that need no open port: the choice of buffer for received data, the
// mapping of port names and the modem dialogue. The first two run over tables of cases. The modem
// is driven at two levels: CHayesModem through ScriptedLine, which answers each write from a
// function and moves its own clock, and CHayesDialogue directly, with bytes and times handed in by
// the test. Time is a number in both, so a deadline is reached by counting milliseconds.
TEST(PacketTarget, BufferChoiceAndBounds)
{
    uint8_t one[100], two[100];
    struct Case
    {
        const char* what;
        uint8_t* buffer1;
        uint8_t* buffer2;
        int size;
        uint8_t control;
        uint16_t offset;
        size_t length;
        uint8_t* buffer;
        size_t at, count;
        // In every case this equals at + count, the end of the data within the buffer: 40 + 40
        // gives 80, and 80 + 20 gives 100 where 40 bytes were offered.
        int lParam;
    };
    // Bit 0x20 of the control byte picks buffer 1: 0xA0 has it, 0x80 does not. With buffer 2 null,
    // buffer 1 is used even without the bit. An offset of 300 is pulled back to the size, 100,
    // with nothing left to copy.
    const Case cases[] = {
        { "ECD bit goes to buffer 1", one, two, 100, 0xA0, 0, 40, one, 0, 40, 40 },
        { "PID goes to buffer 2", one, two, 100, 0x80, 0, 40, two, 0, 40, 40 },
        { "one buffer takes both channels", one, nullptr, 100, 0x00, 0, 40, one, 0, 40, 40 },
        { "later packet at its offset", one, two, 100, 0x20, 40, 40, one, 40, 40, 80 },
        { "cut at the buffer size", one, two, 100, 0x20, 80, 40, one, 80, 20, 100 },
        { "wholly beyond the buffer", one, two, 100, 0x20, 300, 40, one, 100, 0, 100 },
        { "size 0 without buffers", nullptr, nullptr, 0, 0x80, 0, 0, nullptr, 0, 0, 0 },
        { "size 0 with data", nullptr, nullptr, 0, 0x80, 0, 12, nullptr, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        CPacketTarget t = ChoosePacketTarget(c.buffer1, c.buffer2, c.size, c.control, c.offset, c.length);
        EXPECT_EQ(t.buffer, c.buffer) << c.what;
        // Without a buffer a position means nothing, so it is not compared.
        if (t.buffer) {
            EXPECT_EQ(t.at, c.at) << c.what;
        }
        EXPECT_EQ(t.count, c.count) << c.what;
        EXPECT_EQ(t.length, c.lParam) << c.what;
        // The bound that keeps a copy inside the buffer. It also covers the cases of size 0, where
        // both values must be 0.
        EXPECT_LE(t.at + t.count, static_cast<size_t>(c.size)) << c.what;
    }
}

TEST(PortName, MapsComNamesAndKeepsPaths)
{
    // COM ports count from 1 and the device names from 0, so com10 gives ttyS9. Case and one
    // trailing colon do not matter. A malformed COM name gives an empty path, while a name that
    // does not start with COM passes unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "COM1", "/dev/ttyS0" },
        { "COM2:", "/dev/ttyS1" },
        { "com10", "/dev/ttyS9" },
        { "/dev/pts/7", "/dev/pts/7" },
        { "/dev/ttyUSB0", "/dev/ttyUSB0" },
        { "ttyUSB0", "ttyUSB0" },
        { "COM0", "" },
        { "COM", "" },
        { "COM2x", "" },
        { "COM-1", "" },
        { "", "" },
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(MapSerialPortName(name), path) << name;
}

namespace {

// A modem line whose modem answers from a script, on a simulated clock.
class ScriptedLine : public IModemLine
{
public:
    // Called once for each Write with exactly the bytes of that write. It must be set before the
    // first one, since calling an empty std::function throws.
    std::function<std::string(const std::string& command)> answer;
    std::string written;

    bool Write(const char* bytes, size_t count) override
    {
        std::string text(bytes, count);
        written += text;
        // Appended, so an answer not yet read stays in front of the new one.
        m_pending += answer(text);
        return true;
    }
    size_t Read(char* buffer, size_t size, int timeoutMs) override
    {
        if (m_pending.empty()) {
            // An empty line costs the whole timeout at once, which lets a waiting caller reach its
            // deadline without real waiting.
            m_now += timeoutMs;
            return 0;
        }
        size_t count = std::min(size, m_pending.size());
        m_pending.copy(buffer, count);
        m_pending.erase(0, count);
        // A successful read takes 1 ms, so the clock also moves while data keeps coming.
        m_now += 1;
        return count;
    }
    int64_t NowMs() override { return m_now; }

private:
    std::string m_pending;
    int64_t m_now = 0;
};

} // namespace

TEST(HayesModem, ResultCodesAndRefusedNumbers)
{
    struct Case
    {
        const char* dialAnswer;
        int result;
        const char* status;
    };
    // The empty answer runs into the dial timeout on the simulated clock. RING is passed over and
    // the wait goes on to the final code.
    const Case cases[] = {
        { "ATDT555\r\r\nCONNECT 9600\r\n", 1, "CONNECT 9600" }, // echoed command first
        { "\r\nBUSY\r\n", 0, "BUSY" },
        { "\r\nNO DIALTONE\r\n", 0, "NO DIALTONE" },
        { "\r\nRING\r\n\r\nNO ANSWER\r\n", 0, "NO ANSWER" },
        { "7\r", 0, "BUSY" }, // numeric result codes
        { "1\r", 1, "CONNECT" },
        { "", 0, "No response from the modem." },
    };
    for (const Case& c : cases) {
        ScriptedLine line;
        line.answer = [&](const std::string& command) -> std::string {
            // Tested before the plain AT below, because a dial command begins with AT too.
            if (command.rfind("ATD", 0) == 0)
                return c.dialAnswer;
            if (command.rfind("AT", 0) == 0)
                return "\r\nOK\r\n";
            return "";
        };
        CHayesModem modem(line);
        ASSERT_EQ(modem.Initialize(), 1);
        EXPECT_EQ(modem.Dial("555"), c.result) << c.dialAnswer;
        EXPECT_EQ(modem.GetStatus(), c.status) << c.dialAnswer;
        EXPECT_EQ(modem.IsDataMode(), c.result == 1);
    }

    // Numbers that would smuggle in commands are refused before anything is sent.
    for (const char* number : { "555\rATZ", "555;H", "", "555\n", "123456789012345678901234567890123456789012" }) {
        ScriptedLine line;
        // This modem would say OK to anything, so a refusal can come only from the check of the
        // number. The last number is refused with its 42 digits.
        line.answer = [](const std::string&) { return std::string("\r\nOK\r\n"); };
        CHayesModem modem(line);
        EXPECT_EQ(modem.Dial(number), 0) << number;
        EXPECT_EQ(modem.GetStatus(), "Invalid phone number.");
        EXPECT_TRUE(line.written.empty());
    }
    EXPECT_TRUE(CHayesModem::IsDialable("1 (555) 123-4567,,*70#"));
    EXPECT_TRUE(CHayesModem::IsDialable("T9W5551234"));
}

TEST(HayesModem, InitializeEscapesFromACallLeftInDataMode)
{
    // The modem ignores AT commands (they go to the far end) until "+++".
    ScriptedLine line;
    bool dataMode = true;
    line.answer = [&](const std::string& command) -> std::string {
        if (command == "+++") {
            dataMode = false;
            return "\r\nOK\r\n";
        }
        return dataMode ? "" : "\r\nOK\r\n";
    };
    CHayesModem modem(line);
    EXPECT_EQ(modem.Initialize(), 1);
    // The first AT gets no answer, so the escape is sent and AT tried again. Then echo is switched
    // off and result codes are switched on, as words.
    EXPECT_EQ(line.written, "AT\r+++AT\rATE0V1Q0\r");
    EXPECT_TRUE(modem.IsConnected());
    EXPECT_EQ(modem.HangUp(), 1);
    EXPECT_FALSE(modem.IsConnected());

    // Far end drops the call: the modem says so in the data stream.
    ScriptedLine line2;
    line2.answer = [](const std::string& command) -> std::string {
        return command.rfind("ATD", 0) == 0 ? "\r\nCONNECT 9600\r\n" : "\r\nOK\r\n";
    };
    CHayesModem modem2(line2);
    ASSERT_EQ(modem2.Dial("1"), 1);
    // The result code is split over two calls, so WatchData has to remember the tail of one chunk
    // until the next. Half of it must not end the call.
    const char data[] = "\xA5\xC3 frames... \r\nNO CARR";
    modem2.WatchData(reinterpret_cast<const uint8_t*>(data), sizeof data - 1);
    EXPECT_TRUE(modem2.IsDataMode());
    modem2.WatchData(reinterpret_cast<const uint8_t*>("IER\r\n"), 5);
    EXPECT_FALSE(modem2.IsDataMode());
    EXPECT_EQ(modem2.GetStatus(), "NO CARRIER");
}

TEST(HayesDialogue, FedBytesAndAClockWithoutALine)
{
    auto bytes = [](const char* text) { return reinterpret_cast<const uint8_t*>(text); };
    CHayesDialogue dialogue;
    ASSERT_EQ(dialogue.StartDial("555", 0), 1);
    // The dialogue writes nothing itself: its caller takes the bytes and sends them.
    EXPECT_EQ(dialogue.TakeOutput(), "ATDT555\r");
    EXPECT_EQ(dialogue.StartHangUp(0), 0); // one operation at a time
    EXPECT_EQ(dialogue.NextDeadline(), 60000);
    // What follows the CR that ends CONNECT in the same chunk (the LF and two
    // frame bytes) is the caller's.
    const char answer[] = "ATDT555\r\r\nCONNECT 9600\r\n\xA5\xC3";
    // Receive returns how many bytes it used, here 23 of 26.
    EXPECT_EQ(sizeof answer - 1 - dialogue.Receive(bytes(answer), sizeof answer - 1, 10), 3u);
    EXPECT_TRUE(dialogue.TakeFinished());
    EXPECT_EQ(dialogue.GetResult(), 1);
    EXPECT_TRUE(dialogue.IsDataMode());

    // Hanging up from data mode: silence for the guard time, then "+++".
    ASSERT_EQ(dialogue.StartHangUp(100), 1);
    EXPECT_FALSE(dialogue.HasOutput());
    dialogue.Receive(bytes("\r\nOK\r\n"), 6, 500); // far-end data in the guard time is no answer
    dialogue.Tick(1199);
    EXPECT_FALSE(dialogue.HasOutput());
    // The guard time runs 1100 ms from the start at 100. The bytes received at 500 did not restart
    // it, or it would end at 1600.
    dialogue.Tick(1200);
    EXPECT_EQ(dialogue.TakeOutput(), "+++");
    // The same bytes that were ignored at 500 count as the answer now that the escape has gone
    // out.
    dialogue.Receive(bytes("\r\nOK\r\n"), 6, 2400);
    EXPECT_EQ(dialogue.TakeOutput(), "ATH0\r");
    dialogue.Receive(bytes("OK\r"), 3, 2410);
    EXPECT_TRUE(dialogue.TakeFinished());
    EXPECT_EQ(dialogue.GetResult(), 1);
    EXPECT_FALSE(dialogue.IsConnected());

    // Cancelled while dialling: ends at once, and a CR stops the modem.
    ASSERT_EQ(dialogue.StartDial("556", 3000), 1);
    dialogue.TakeOutput();
    dialogue.Cancel(3500);
    EXPECT_FALSE(dialogue.IsBusy());
    EXPECT_EQ(dialogue.TakeOutput(), "\r");
    EXPECT_EQ(dialogue.GetResult(), 0);
    EXPECT_EQ(dialogue.GetStatus(), "Cancelled.");
    // With no operation running there is no deadline, shown as -1.
    EXPECT_EQ(dialogue.NextDeadline(), -1);

    // A line gone or a write refused ends the operation with its reason.
    ASSERT_EQ(dialogue.StartInitialize(4000), 1);
    dialogue.LineLost();
    EXPECT_EQ(dialogue.GetStatus(), "Communications port is not open.");
    // Starting again succeeds, which shows that the lost line left the dialogue idle.
    ASSERT_EQ(dialogue.StartInitialize(4000), 1);
    dialogue.WriteFailed();
    EXPECT_EQ(dialogue.GetStatus(), "Could not write to the modem.");
}
