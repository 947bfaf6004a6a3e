#include "quelio/HayesModem.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kNoResponse[] = "No response from the modem.";
const char kLineLost[] = "Communications port is not open.";
const char kNoCarrier[] = "NO CARRIER";

bool StartsWith(const CString& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Final result codes end a command; numeric ones (ATV0) are given their words.
CString FinalResult(const CString& line)
{
    static const char* const verbose[]
        = { "OK", "CONNECT", "NO CARRIER", "ERROR", "NO DIALTONE", "NO DIAL TONE", "BUSY", "NO ANSWER" };
    for (const char* code : verbose)
        if (line == code || (std::strcmp(code, "CONNECT") == 0 && StartsWith(line, "CONNECT ")))
            return line;
    if (!line.empty() && line.size() <= 2 && line.find_first_not_of("0123456789") == CString::npos) {
        int code = std::atoi(line.c_str());
        switch (code) {
        case 0:
            return "OK";
        case 2:
            return {}; // RING
        case 3:
            return "NO CARRIER";
        case 4:
            return "ERROR";
        case 6:
            return "NO DIALTONE";
        case 7:
            return "BUSY";
        case 8:
            return "NO ANSWER";
        default:
            return "CONNECT";
        }
    }
    return {};
}

} // namespace

CHayesModem::CHayesModem(IModemLine& line, const CHayesTiming& timing)
    : m_line(line)
    , m_timing(timing)
{ }

bool CHayesModem::IsDialable(const char* number)
{
    if (!number || !*number || std::strlen(number) > 40)
        return false;
    return std::strspn(number, "0123456789*#,+-() TtPpWw!@") == std::strlen(number);
}

void CHayesModem::Drain(int timeoutMs)
{
    // Discards what arrives for timeoutMs, then whatever is already waiting.
    const int64_t end = m_line.NowMs() + timeoutMs;
    char buffer[256];
    for (int64_t left = timeoutMs; left > 0 && m_line.IsUp(); left = end - m_line.NowMs())
        m_line.Read(buffer, sizeof buffer, static_cast<int>(left));
    for (int reads = 0; reads < 64 && m_line.Read(buffer, sizeof buffer, 0) > 0; ++reads) { }
}

CString CHayesModem::WaitResult(int timeoutMs)
{
    const int64_t end = m_line.NowMs() + timeoutMs;
    CString line;
    char buffer[256];
    for (int64_t left = timeoutMs; left > 0 && m_line.IsUp(); left = end - m_line.NowMs()) {
        size_t count = m_line.Read(buffer, sizeof buffer, static_cast<int>(left));
        for (size_t i = 0; i < count; ++i) {
            char c = buffer[i];
            if (c == '\r' || c == '\n') {
                CString result = FinalResult(line);
                line.clear();
                if (!result.empty()) {
                    m_status = result;
                    m_commandMode = !StartsWith(result, "CONNECT");
                    return result;
                }
            } else if (line.size() < 128) {
                line += c;
            }
        }
    }
    return {};
}

CString CHayesModem::Command(const CString& text, int timeoutMs)
{
    Drain(0);
    if (!m_line.Write(text.data(), text.size())) {
        m_status = "Could not write to the modem.";
        return {};
    }
    CString result = WaitResult(timeoutMs);
    if (result.empty())
        m_status = m_line.IsUp() ? kNoResponse : kLineLost;
    return result;
}

int CHayesModem::Escape()
{
    Drain(m_timing.guardMs);
    if (!m_line.Write("+++", 3)) {
        m_status = "Could not write to the modem.";
        return 0;
    }
    CString result = WaitResult(m_timing.guardMs + m_timing.commandTimeoutMs);
    if (result != "OK") {
        if (result.empty())
            m_status = kNoResponse;
        return 0;
    }
    m_dataMode = false;
    return 1;
}

int CHayesModem::Initialize()
{
    if (m_dataMode && !Escape())
        return 0;
    CString result = Command("AT\r", m_timing.commandTimeoutMs);
    if (result.empty()) {
        // Silent: a call may be up in data mode that we did not make.
        if (!Escape())
            return 0;
        m_connected = true;
        result = Command("AT\r", m_timing.commandTimeoutMs);
    }
    if (result != "OK")
        return 0;
    return Command("ATE0V1Q0\r", m_timing.commandTimeoutMs) == "OK" ? 1 : 0;
}

int CHayesModem::Dial(const char* number)
{
    if (!IsDialable(number)) {
        m_status = "Invalid phone number.";
        return 0;
    }
    CString result = Command(CString("ATDT") + number + "\r", m_timing.dialTimeoutMs);
    if (result.empty()) {
        if (!m_line.IsUp())
            return 0; // the status says why
        // Any character stops a dial still in progress.
        m_line.Write("\r", 1);
        WaitResult(m_timing.commandTimeoutMs);
        m_status = kNoResponse;
        return 0;
    }
    if (!StartsWith(result, "CONNECT"))
        return 0;
    m_connected = m_dataMode = true;
    m_watch = 0;
    return 1;
}

int CHayesModem::HangUp()
{
    if (m_dataMode && !Escape())
        return 0;
    CString result = Command("ATH0\r", m_timing.commandTimeoutMs);
    if (result.empty()) {
        // Silent: perhaps in data mode without our knowing.
        if (!Escape())
            return 0;
        result = Command("ATH0\r", m_timing.commandTimeoutMs);
    }
    if (result != "OK")
        return 0;
    m_connected = m_dataMode = false;
    return 1;
}

int CHayesModem::SendText(const char* text)
{
    if (!m_dataMode || !text)
        return 0;
    return m_line.Write(text, std::strlen(text)) ? 1 : 0;
}

void CHayesModem::WatchData(const uint8_t* bytes, size_t count)
{
    if (!m_dataMode)
        return;
    const size_t length = sizeof kNoCarrier - 1;
    for (size_t i = 0; i < count; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c == kNoCarrier[m_watch])
            ++m_watch;
        else
            m_watch = c == kNoCarrier[0] ? 1 : 0;
        if (m_watch == length) {
            m_watch = 0;
            m_connected = m_dataMode = false;
            m_commandMode = true;
            m_status = kNoCarrier;
        }
    }
}
