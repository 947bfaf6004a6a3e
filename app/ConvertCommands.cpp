/*
 * Appends a separator and then the two conversion commands, without shortcuts, to the File menu;
 * their handlers keep only a reference to the converter and call it when the command runs.
 */
#include "ConvertCommands.h"

#include "document/FileConverter.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"

void AddConvertCommands(CMainFrame& frame, CFileConverter& converter)
{
    frame.AddSeparator(ShellMenu::File);
    frame.AddCommand(ShellMenu::File, ConvertCommand::ConvertFrom, CFileConverter::kConvertFromText,
        CFileConverter::kConvertFromPrompt, QKeySequence(), [&converter]() { converter.OnConvertFrom(); });
    frame.AddCommand(ShellMenu::File, ConvertCommand::ConvertTo, CFileConverter::kConvertToText,
        CFileConverter::kConvertToPrompt, QKeySequence(), [&converter]() { converter.OnConvertTo(); });
}
