#pragma once
// Command ids and menu texts of the Assay page.

#include "shell/ShellCommands.h"

namespace AssayCommand {
constexpr int Print = ShellCommand::FilePrint;
constexpr int Reintegrate = 33202;
constexpr int IntegrationMethod = 33203;
constexpr int LabelNone = 33204; // label mode 0; the next three follow in order
constexpr int LabelNumbers = 33205;
constexpr int LabelNames = 33206;
constexpr int LabelNumbersAndNames = 33207;
constexpr int Properties = 33208;
constexpr int WhatsThis = 33209;
} // namespace AssayCommand

// The menu the page's assay commands go into.
inline constexpr const char* kAssayMenu = "&Assay";
// The help topic of the page's graph.
inline constexpr const char* kAssayGraphTopic = "Application Graph Help";
