#pragma once
// CHayesDialogue: the dialogue with a Hayes-compatible modem as a state
// machine without any I/O, in the manner of CLinkEngine: it is fed received
// bytes and the clock, and hands out the bytes to send. One operation
// (initialise, dial, hang up) runs at a time; it ends by itself with a result
// (1 done, 0 not) and a status text, or at once on Cancel. Blocking callers
// run it to completion over a line with waits (CHayesModem); the program's
// link runs it from the port's notifications and a timer, so that the window
// never waits for a modem.
//
// The line has no modem-control signals, so everything is in-band: AT
// commands with verbose result codes, "+++" between guard times of silence to
// leave data mode, "ATH0" to hang up, and "NO CARRIER" noticed in the data
// stream when the far end drops the call.

#include "quelio/CString.h"

#include <cstddef>
#include <cstdint>

struct CHayesTiming
{
    int guardMs = 1100; // silence before and after "+++" (modems use 1000 by default)
    int commandTimeoutMs = 2000; // wait for the result of a command
    int dialTimeoutMs = 60000; // wait for the result of a dial
};

class CHayesDialogue
{
public:
    enum class Operation { None, Initialize, Dial, HangUp };

    static constexpr const char* kNoResponse = "No response from the modem.";
    static constexpr const char* kLineLost = "Communications port is not open.";
    static constexpr const char* kWriteFailed = "Could not write to the modem.";
    static constexpr const char* kInvalidNumber = "Invalid phone number.";
    static constexpr const char* kCancelled = "Cancelled.";

    explicit CHayesDialogue(const CHayesTiming& timing = {});

    // Start an operation; 0 when one is still running. Initialize brings the modem to command mode (escaping from data
    // mode when it does not answer) and sets echo off, verbose results on;
    // Dial sends "ATDT" and ends with 1 on CONNECT (then in data mode); HangUp
    // leaves data mode if needed and sends "ATH0". A number that is not
    // dialable ends the dial at once, before a byte is sent.
    int StartInitialize(int64_t nowMs);
    int StartDial(const char* number, int64_t nowMs);
    int StartHangUp(int64_t nowMs);
    // Ends the running operation at once with result 0. A dial still in
    // progress is stopped by one CR to the modem (any character stops it).
    void Cancel(int64_t nowMs);

    // Bytes received while an operation runs. Returns how many it took: the
    // bytes after the result that ends the operation are left to the caller
    // (in data mode they belong to the far end).
    size_t Receive(const uint8_t* bytes, size_t count, int64_t nowMs);
    // Lets timeouts run.
    void Tick(int64_t nowMs);
    // When Tick next has something to do; -1 for never.
    int64_t NextDeadline() const;
    // The driver could not write the output, or the line went away: the
    // running operation ends with 0.
    void WriteFailed();
    void LineLost();

    // Bytes to put on the line, in order; the dialogue forgets them. A
    // command's bytes follow what arrived before it: a driver with buffered
    // input discards that input before writing them.
    CString TakeOutput();
    bool HasOutput() const { return !m_output.empty(); }

    bool IsBusy() const { return m_step != Step::Idle; }
    Operation GetOperation() const { return m_operation; }
    // True once after each operation has ended.
    bool TakeFinished();
    // The result of the latest operation that ended.
    int GetResult() const { return m_result; }

    // The modem's latest result text ("OK", "CONNECT 9600", "BUSY", ...) or
    // what went wrong when it did not answer.
    const CString& GetStatus() const { return m_status; }
    bool IsConnected() const { return m_connected; }
    bool IsDataMode() const { return m_dataMode; }
    // The modem is known to be taking commands (it answered and no call is in
    // data mode); bytes of the protocol must not reach it then.
    bool IsCommandMode() const { return m_commandMode; }
    // Bytes received in data mode while no operation runs: notices "NO
    // CARRIER" from the modem.
    void WatchData(const uint8_t* bytes, size_t count);
    // Text for the far end; only in data mode and while no operation runs.
    // 1 = queued as output.
    int SendText(const char* text);

    // True when number holds only dial-string characters (digits, "*#,+-() ",
    // the dial modifiers T P W ! @), at most 40 of them, and is not empty.
    static bool IsDialable(const char* number);

private:
    enum class Step {
        Idle,
        InitEscape, // escape first: the call we made is in data mode
        InitAt, // "AT"
        InitSilentEscape, // the modem was silent: perhaps a call we did not make
        InitAtAgain,
        InitEcho, // "ATE0V1Q0"
        Dialling, // "ATDT..."
        DialAbort, // no answer to the dial: CR sent
        HangEscape,
        HangAt, // "ATH0"
        HangSilentEscape,
        HangAtAgain,
    };

    int Begin(Operation operation);
    void Command(Step step, const CString& text, int timeoutMs, int64_t nowMs);
    void Escape(Step step, int64_t nowMs);
    // A final result line, or an empty one when the wait ran out.
    void OnResult(const CString& result, int64_t nowMs);
    void Finish(int result);

    CHayesTiming m_timing;
    Operation m_operation = Operation::None;
    Step m_step = Step::Idle;
    bool m_guard = false; // an escape waits out its first guard time
    int64_t m_deadline = -1;
    CString m_line; // result line being received
    CString m_output;
    bool m_discard = false; // a command just went out: the rest of this chunk came before it
    int m_result = 0;
    bool m_finished = false;
    CString m_status;
    bool m_connected = false; // a call is up
    bool m_dataMode = false; // bytes go to the far end
    bool m_commandMode = false; // the modem answered commands and has not connected since
    size_t m_watch = 0; // characters of "NO CARRIER" matched so far
};
