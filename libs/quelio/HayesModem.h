#pragma once
// CHayesModem: the dialogue with a Hayes-compatible modem over a line that has
// no modem-control signals, so everything is in-band: AT commands with verbose
// result codes, the escape sequence "+++" between guard times of silence to
// leave data mode, "ATH0" to hang up, and "NO CARRIER" noticed in the data
// stream when the far end drops the call.

#include "data/CString.h"
#include "quelio/ModemLine.h"

#include <cstddef>
#include <cstdint>

struct CHayesTiming
{
    int guardMs = 1100; // silence before and after "+++" (modems use 1000 by default)
    int commandTimeoutMs = 2000; // wait for the result of a command
    int dialTimeoutMs = 60000; // wait for the result of a dial
};

class CHayesModem
{
public:
    explicit CHayesModem(IModemLine& line, const CHayesTiming& timing = {});

    // Brings the modem to command mode (escaping from data mode when it does
    // not answer) and sets echo off, verbose results on. 1 = the modem answered.
    int Initialize();
    // Dials with "ATDT". 1 = the modem reported CONNECT; it is then in data mode.
    int Dial(const char* number);
    // Leaves data mode if needed and sends "ATH0". 1 = the modem confirmed.
    int HangUp();
    // Sends text to the far end; only in data mode. 1 = written.
    int SendText(const char* text);

    // The modem's latest result text ("OK", "CONNECT 9600", "BUSY", ...) or
    // what went wrong when it did not answer.
    const CString& GetStatus() const { return m_status; }
    bool IsConnected() const { return m_connected; }
    bool IsDataMode() const { return m_dataMode; }
    // The modem is known to be taking commands (it answered and no call is in
    // data mode); bytes of the protocol must not reach it then.
    bool IsCommandMode() const { return m_commandMode; }
    // Bytes received in data mode: notices "NO CARRIER" from the modem.
    void WatchData(const uint8_t* bytes, size_t count);

    // True when number holds only dial-string characters (digits, "*#,+-() ",
    // the dial modifiers T P W ! @) and is not empty.
    static bool IsDialable(const char* number);

private:
    CString Command(const CString& text, int timeoutMs);
    CString WaitResult(int timeoutMs);
    int Escape();
    void Drain(int timeoutMs);

    IModemLine& m_line;
    CHayesTiming m_timing;
    CString m_status;
    bool m_connected = false; // a call is up
    bool m_dataMode = false; // bytes go to the far end
    bool m_commandMode = false; // the modem answered commands and has not connected since
    size_t m_watch = 0; // characters of "NO CARRIER" matched so far
};
