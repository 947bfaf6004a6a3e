#pragma once
// Command ids of the Instrument page: the "Analyzer" menu, the pictures'
// menus and the page's own commands.

#include "shell/ShellCommands.h"

namespace InstrumentCommand {
constexpr int Setup = 33401;
constexpr int ColumnA = 33402; // ColumnA + column, TVOC = ColumnA + 3
constexpr int ColumnB = 33403;
constexpr int ColumnC = 33404;
constexpr int ColumnTvoc = 33405;
constexpr int Start = 33406;
constexpr int Stop = 33407;
constexpr int Calibrate = 33408;
constexpr int PidOn = 33409;
constexpr int EcdOn = 33410;
constexpr int InstrumentStatus = 33411;
constexpr int Reintegrate = 33412;
constexpr int IntegrationMethod = 33413;
constexpr int LabelNone = 33414; // LabelNone + label mode 0..3
constexpr int LabelNumbers = 33415;
constexpr int LabelNames = 33416;
constexpr int LabelNumbersAndNames = 33417;
constexpr int Print = ShellCommand::FilePrint; // File menu
constexpr int AlarmDial = 33420; // Communications menu
constexpr int Service = 33421; // Communications menu
constexpr int WhatsThis = 33422; // the graphs' help topic
} // namespace InstrumentCommand

namespace InstrumentMenu {
constexpr const char* Analyzer = "&Analyzer";
} // namespace InstrumentMenu
