/*
 * Sorts the program's arguments into switches, one file name and options, in a single pass from
 * left to right. Parse classifies each word, and the helpers recognise an option in its two
 * spellings and fetch its value, moving the index on when the value is a separate word. The first
 * error ends the pass and leaves the result partly filled, so m_error has to be checked before the
 * other members are used.
 */
#include "link/startup/AppCommandLine.h"

#include <filesystem>

namespace {

bool IsSwitchWord(const std::string& word)
{
    // "/USER" passes, while a lone "/" is too short and "/home/user/run.app" has a second slash.
    if (word.size() < 2 || word[0] != '/' || word.find('/', 1) != std::string::npos)
        return false;
    // With an error code exists() does not throw; if the check itself fails it returns false and
    // the word counts as a switch.
    std::error_code ec;
    return !std::filesystem::exists(word, ec);
}

// "--name=value" or "--name value": the value, taken from the next word when needed.
bool TakeValue(
    const std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value, CString& error)
{
    const std::string& word = args[i];
    // Comparing one character more than the name includes the "=": for "--port=/dev/ttyS0" the
    // value starts at index 7.
    if (word.size() > name.size() && word.compare(0, name.size() + 1, name + "=") == 0) {
        value = word.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
        // Moves the caller's index too, so Parse does not read the value again as a word of its
        // own. The word is taken whatever it looks like, so a value may begin with a dash.
        value = args[++i];
    } else {
        error = QuelFormat("%s needs a value", name.c_str());
        return false;
    }
    // Catches "--port=" with nothing after it as well as an empty next word.
    if (value.empty()) {
        error = QuelFormat("%s needs a value", name.c_str());
        return false;
    }
    return true;
}

bool IsOption(const std::string& word, const std::string& name)
{
    // The name must be followed by "=" or by nothing, so "--portable" is not taken for "--port".
    return word == name || (word.size() > name.size() && word.compare(0, name.size() + 1, name + "=") == 0);
}

} // namespace

CAppCommandLine CAppCommandLine::Parse(const std::vector<std::string>& args)
{
    CAppCommandLine cmd;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size() && cmd.m_error.IsEmpty(); ++i) {
        const std::string& word = args[i];
        std::string value;
        // An empty word and a lone "-" are handled as plain words, not options; the empty test
        // also guards word[0].
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            // After "--" no word is a switch: "-- /USER" gives the file name "/USER".
            if (!optionsEnded && IsSwitchWord(word)) {
                if (!cmd.m_switches.IsEmpty())
                    cmd.m_switches += " ";
                cmd.m_switches += word;
            } else if (cmd.m_fileName.IsEmpty()) {
                // Later plain words are ignored without an error.
                cmd.m_fileName = word;
            }
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            cmd.m_help = true;
        } else if (IsOption(word, "--port")) {
            if (TakeValue(args, i, "--port", value, cmd.m_error))
                cmd.m_devicePath = value;
        } else if (IsOption(word, "--data-dir")) {
            if (TakeValue(args, i, "--data-dir", value, cmd.m_error))
                cmd.m_dataDirectory = value;
        } else if (IsOption(word, "--trace-link")) {
            if (TakeValue(args, i, "--trace-link", value, cmd.m_error))
                cmd.m_traceFile = value;
        } else if (word == "--guide" || word.rfind("--guide=", 0) == 0) {
            // The topic is optional: "--guide" alone opens the contents.
            cmd.m_guide = true;
            // "--guide=" is 8 characters long, so with nothing after it the word acts like a bare
            // "--guide" and may use the next word. In that form a following file name becomes the
            // topic: "--guide run.app" opens no file.
            if (word.size() > 8)
                cmd.m_guideTopic = word.substr(8);
            else if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                cmd.m_guideTopic = args[++i];
        } else if (IsOption(word, "--screenshot")) {
            if (TakeValue(args, i, "--screenshot", value, cmd.m_error))
                cmd.m_screenshotDir = value;
        } else if (IsOption(word, "--settings")) {
            if (TakeValue(args, i, "--settings", value, cmd.m_error)) {
                // The match is exact and in lower case; any other value sets the error and leaves
                // the default store.
                if (value == "registry")
                    cmd.m_backend = CSettingsStore::Backend::Registry;
                else if (value == "profile")
                    cmd.m_backend = CSettingsStore::Backend::ProfileFile;
                else
                    cmd.m_error = QuelFormat("--settings takes registry or profile, not %s", value.c_str());
            }
        } else {
            // Qt's own options, such as -platform, must be gone from args before Parse is called,
            // because they would end up here.
            cmd.m_error = QuelFormat("unknown option %s", word.c_str());
        }
    }
    return cmd;
}

CString CAppCommandLine::Usage(const CString& program)
{
    // The text is itself the format string, with one %s for the program name, so a literal percent
    // sign added to it must be doubled.
    return QuelFormat("Usage: %s [/SUPERVISOR | /USER] [/COMn] [options] [file]\n"
                      "\n"
                      "Orvane, the desktop companion of the Peregrix field gas chromatograph.\n"
                      "\n"
                      "  /SUPERVISOR         supervisor mode (saved at exit)\n"
                      "  /USER               user mode (saved at exit)\n"
                      "  /COMn               serial port COMn, n one character (COM1 is /dev/ttyS0; saved)\n"
                      "  file                an assay or analysis file to open\n"
                      "\n"
                      "  --port PATH         serial device for this run, for example /dev/ttyUSB0 or the\n"
                      "                      pseudo-terminal of the instrument simulator; overrides /COMn\n"
                      "                      and the stored port, and is not saved\n"
                      "  --data-dir PATH     data directory for this run (where received log entries\n"
                      "                      are stored); the stored one is kept\n"
                      "  --trace-link FILE   append every frame sent and received on the link to FILE\n"
                      "                      (time, direction, kind, sequence, CRC verdict)\n"
                      "  --settings STORE    registry (default): ~/.config/Dovetal/Orvane.conf, falling\n"
                      "                      back to /etc/xdg/Dovetal/Orvane.conf; profile: section\n"
                      "                      [Setup] of ~/.config/Dovetal/ORVSYS.INI, falling back to\n"
                      "                      /etc/xdg/Dovetal/ORVSYS.INI\n"
                      "  --screenshot DIR    write PNG pictures of the main window with each tab, the\n"
                      "                      splash, the dialogs and a graph window to DIR, then exit\n"
                      "                      (runs without a display; opens no port, saves nothing)\n"
                      "  --guide [TOPIC]     show the user guide only, at TOPIC (a help topic such as\n"
                      "                      \"Instrument Graph Help\") or at its contents\n"
                      "  --help              print this text\n"
                      "\n"
                      "Qt options such as -platform are accepted as well. Diagnostics are quiet by\n"
                      "default; QT_LOGGING_RULES=\"orvane.*=true\" prints them to standard error.\n",
        program.c_str());
}
