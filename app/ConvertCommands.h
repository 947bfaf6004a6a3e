#pragma once
// The File menu's conversion commands, carried out by a file converter.

class CMainFrame;
class CFileConverter;

namespace ConvertCommand {
constexpr int ConvertFrom = 32980;
constexpr int ConvertTo = 32981;
} // namespace ConvertCommand

// Adds "&Convert From..." and "Con&vert To..." (always enabled) to the File
// menu; converter must outlive the frame.
void AddConvertCommands(CMainFrame& frame, CFileConverter& converter);
