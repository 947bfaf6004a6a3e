#pragma once
// ProgramEnd: how the program ends without questions: on the
// inter-application "Quit" and on the signals a logout or a service stop
// sends (SIGTERM, SIGINT, SIGHUP). Once the end is requested every event loop
// returns (the main loop and the loop of any dialog open, a start-up message
// box included), no further question or message is shown (each question gets
// the answer that changes nothing), and main() shuts down as after a normal
// exit: the main window goes without asking to save the assay, the settings
// are written back and the link is closed.

namespace ProgramEnd {

// Requests the end; once is enough, more calls do nothing more.
void Request();
bool IsRequested();
// From now on SIGTERM, SIGINT and SIGHUP request the end. The handler only
// writes a byte to a pipe that the event loop reads. Needs the QApplication.
void RequestOnSignals();
// Forgets a request (tests run several programs in one process).
void Reset();

} // namespace ProgramEnd
