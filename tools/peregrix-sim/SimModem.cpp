#include "peregrix-sim/SimModem.h"

#include <cctype>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr auto kGuard = std::chrono::milliseconds(1000);
constexpr size_t kLineLimit = 256;

} // namespace

int CSimModem::Start(const std::string& link, std::string& error)
{
    Stop();
    if (!m_pty.Open(link, error))
        return 0;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return 1;
}

void CSimModem::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_pty.Close();
}

std::vector<std::string> CSimModem::Dialled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dialled;
}

std::vector<std::string> CSimModem::Messages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

void CSimModem::Run()
{
    m_lastByte = Clock::now();
    while (!m_stop) {
        pollfd p { m_pty.Master(), POLLIN, 0 };
        int ready = ::poll(&p, 1, 10);
        auto now = Clock::now();
        if (ready > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            ssize_t count = ::read(m_pty.Master(), buffer, sizeof buffer);
            for (ssize_t i = 0; i < count; ++i)
                Handle(buffer[i], now);
        }
        if (m_online && m_plus == 3 && now - m_plusTime >= kGuard) {
            m_online = false;
            m_plus = 0;
            m_line.clear();
            Send("\r\nOK\r\n");
        }
    }
}

void CSimModem::Handle(char c, Clock::time_point now)
{
    const bool quietBefore = now - m_lastByte >= kGuard;
    m_lastByte = now;
    if (m_online) {
        if (c == '+' && m_plus < 3 && (m_plus > 0 || quietBefore)) {
            ++m_plus;
            m_plusTime = now;
            return;
        }
        m_line.append(static_cast<size_t>(m_plus), '+');
        m_plus = 0;
        if (c == '\r' || c == '\n') {
            if (!m_line.empty()) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_messages.push_back(m_line);
                }
                Event("message " + m_line);
            }
            m_line.clear();
        } else if (m_line.size() < kLineLimit) {
            m_line += c;
        }
        return;
    }
    if (m_echo)
        Send(std::string(1, c));
    if (c == '\r') {
        Command(m_line);
        m_line.clear();
    } else if (c != '\n' && m_line.size() < kLineLimit) {
        m_line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

void CSimModem::Command(const std::string& line)
{
    size_t at = line.find("AT");
    if (at == std::string::npos)
        return; // line noise
    std::string rest = line.substr(at + 2);
    if (rest.rfind("D", 0) == 0) {
        std::string number = rest.substr(1);
        if (!number.empty() && (number[0] == 'T' || number[0] == 'P'))
            number.erase(0, 1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dialled.push_back(number);
        }
        Event("dialled " + number);
        m_online = true;
        Send("\r\nCONNECT 9600\r\n");
        return;
    }
    if (rest.find("E0") != std::string::npos)
        m_echo = false;
    Send("\r\nOK\r\n");
}

void CSimModem::Send(const std::string& text)
{
    (void)!::write(m_pty.Master(), text.data(), text.size());
}

void CSimModem::Event(const std::string& text)
{
    if (m_sink)
        m_sink(text);
}
