/*
 * Plays a modem on a descriptor from a thread of its own. Run reads the bytes and gives them to
 * Handle, which treats them as call data while m_online is set and otherwise gathers a command
 * line for Command; answers go back through Send. The state is shared with the callers' threads
 * under m_mutex, and the public getters return copies. Events gather in m_events and reach the
 * sink only after the lock is released.
 */
#include "peregrix-sim/SimModemEmulator.h"

#include <cctype>

#include <poll.h>
#include <unistd.h>

namespace {

// Silence needed before the first plus and after the third for "+++" to count as an escape.
constexpr auto kGuard = std::chrono::milliseconds(1000);
constexpr size_t kLineLimit = 256;

} // namespace

void CSimModemEmulator::Start(int masterFd)
{
    // Must come before the lock: Run takes m_mutex in every round, so joining it with the mutex
    // held could wait for ever.
    Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = masterFd;
    m_commands.clear();
    m_dialled.clear();
    m_messages.clear();
    m_events.clear();
    m_farEnd.clear();
    m_line.clear();
    m_echo = true;
    m_online = m_callUp = false;
    m_plus = m_escapes = 0;
    m_commandBytes = 0;
    // Cleared before the thread exists, or Run would leave its loop at once.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void CSimModemEmulator::Stop()
{
    // Run sees the flag after its poll of at most 10 ms. Stop must not be called from the sink,
    // which runs on the very thread being joined.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<std::string> CSimModemEmulator::Commands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::string> CSimModemEmulator::Dialled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialled;
}

std::vector<std::string> CSimModemEmulator::Messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::string CSimModemEmulator::FarEndData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_farEnd;
}

int CSimModemEmulator::Escapes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_escapes;
}

size_t CSimModemEmulator::CommandBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commandBytes;
}

bool CSimModemEmulator::CallUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callUp;
}

void CSimModemEmulator::DropCall()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A message line still without its end is discarded, as are held pluses; what is already in
    // m_messages and m_farEnd stays.
    m_callUp = m_online = false;
    m_plus = 0;
    m_line.clear();
    Send("\r\nNO CARRIER\r\n");
}

void CSimModemEmulator::Run()
{
    m_lastByte = Clock::now();
    while (!m_stop) {
        pollfd p { m_fd, POLLIN, 0 };
        // The short timeout keeps the loop turning on a silent line, which the escape check and
        // m_stop both depend on.
        const int ready = ::poll(&p, 1, 10);
        std::vector<std::string> events;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            if (ready > 0 && (p.revents & POLLIN)) {
                char buffer[512];
                const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
                for (ssize_t i = 0; i < count; ++i)
                    Handle(buffer[i], now);
            }
            // The escape is completed by silence, not by a byte: with the third plus at 100 ms it
            // takes effect at about 1100 ms. Only m_online is cleared, so the call itself stays up
            // until "ATH" or DropCall.
            if (m_online && m_plus == 3 && now - m_plusTime >= kGuard) {
                m_online = false;
                m_plus = 0;
                m_line.clear();
                ++m_escapes;
                Send("\r\nOK\r\n");
            }
            // Taken out under the lock and reported without it, so the sink may call getters such
            // as Dialled(), which lock m_mutex themselves.
            events.swap(m_events);
        }
        if (m_sink)
            for (const std::string& event : events)
                m_sink(event);
    }
}

void CSimModemEmulator::Handle(char c, Clock::time_point now)
{
    // Worked out before m_lastByte is overwritten, since it measures the gap in front of this
    // byte.
    const bool quietBefore = now - m_lastByte >= kGuard;
    m_lastByte = now;
    if (m_online) {
        // Only the first plus needs silence before it. Pluses are held back here; any other byte,
        // or a fourth plus, releases them as data ahead of itself, so "+b" after a pause still
        // arrives as "+b".
        if (c == '+' && m_plus < 3 && (m_plus > 0 || quietBefore)) {
            ++m_plus;
            m_plusTime = now;
            return;
        }
        // Pluses that were no escape are data.
        m_farEnd.append(static_cast<size_t>(m_plus), '+');
        m_line.append(static_cast<size_t>(m_plus), '+');
        m_plus = 0;
        m_farEnd += c;
        if (c == '\r' || c == '\n') {
            // The empty line between CR and LF is skipped, so a CR LF ending gives one message.
            if (!m_line.empty()) {
                m_messages.push_back(m_line);
                m_events.push_back("message " + m_line);
            }
            m_line.clear();
        } else if (m_line.size() < kLineLimit) {
            m_line += c;
        }
        return;
    }
    ++m_commandBytes;
    // Echo goes out before the command runs, so "ATE0" is itself echoed in full, its CR included.
    if (m_echo)
        Send(std::string(1, c));
    if (c == '\r') {
        Command(m_line);
        m_line.clear();
    } else if (c != '\n' && m_line.size() < kLineLimit) {
        m_line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

void CSimModemEmulator::Command(const std::string& line)
{
    const size_t at = line.find("AT");
    if (at == std::string::npos)
        return; // line noise
    const std::string command = line.substr(at);
    m_commands.push_back(command);
    const std::string rest = command.substr(2);
    if (rest.rfind("D", 0) == 0) {
        std::string number = rest.substr(1);
        // "DT5551234" and "D5551234" both give 5551234.
        if (!number.empty() && (number[0] == 'T' || number[0] == 'P'))
            number.erase(0, 1);
        m_dialled.push_back(number);
        m_events.push_back("dialled " + number);
        switch (dialAnswer.load()) {
        case DialAnswer::Connect:
            // From the next byte on, Handle treats the input as call data, even within the same
            // read.
            m_callUp = m_online = true;
            Send("\r\nCONNECT 9600\r\n");
            break;
        case DialAnswer::Busy:
            Send("\r\nBUSY\r\n");
            break;
        case DialAnswer::Silent:
            break;
        }
        return;
    }
    if (rest.rfind("H", 0) == 0)
        m_callUp = false;
    if (rest.find("E0") != std::string::npos)
        m_echo = false;
    Send("\r\nOK\r\n");
}

// Called with m_mutex held. The write result is discarded, so text the non-blocking descriptor
// cannot take is dropped instead of holding up the modem; the "!" quiets the unused-result warning
// that a plain void cast leaves.
void CSimModemEmulator::Send(const std::string& text)
{
    (void)!::write(m_fd, text.data(), text.size());
}
