/*
 * Runs the modem emulator on a pseudo-terminal that is opened before its thread starts and closed
 * only after that thread has ended.
 */
#include "peregrix-sim/SimModem.h"

int CSimModem::Start(const std::string& link, std::string& error)
{
    Stop();
    if (!m_pty.Open(link, error))
        return 0;
    m_emulator.Start(m_pty.Master());
    return 1;
}

void CSimModem::Stop()
{
    m_emulator.Stop();
    m_pty.Close();
}
