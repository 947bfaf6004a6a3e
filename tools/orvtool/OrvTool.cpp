/*
 * Runs the orvtool command line: OrvToolMain looks the first argument up in the table of
 * OrvCommands and calls that row's run function with the arguments that follow. The usage texts
 * are printed from the same table, so one row makes a command listed, found and run. Help is
 * answered before the message hook and the UI services are set up, as only a running command needs
 * them. The functions at the end prepare output: OrvError writes to standard error, and the others
 * turn text and numbers into printable, CSV or decimal form.
 */
#include "orvtool/OrvTool.h"

#include "data/QuelMessage.h"
#include "orvtool/BatchFiles.h"
#include "orvtool/ToolUiServices.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The bare word "help" is not matched here. OrvToolMain accepts it in first place only, so a file
// called help can still be given to a command.
bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// command is missing, so a usage error does not end up in redirected results.
void PrintUsage(std::FILE* to)
{
    std::fputs("Usage: orvtool COMMAND [ARGUMENTS...]\n"
               "       orvtool COMMAND --help\n"
               "       orvtool --help\n"
               "\n"
               "Commands:\n",
        to);
    for (const OrvCommand& command : OrvCommands()) {
        std::string synopsis = std::string(command.name) + " " + command.arguments;
        // The synopsis column is 24 characters wide. "report FILE..." has 14 and shares its line
        // with the summary; a longer one, such as that of convert, gets a line of its own, and the
        // empty string padded to 24 puts the summary below it in the same column.
        if (synopsis.size() <= 24)
            std::fprintf(to, "  %-24s %s\n", synopsis.c_str(), command.summary);
        else
            std::fprintf(to, "  %s\n  %-24s %s\n", synopsis.c_str(), "", command.summary);
    }
}

void PrintCommandUsage(const OrvCommand& command, std::FILE* to)
{
    std::fprintf(to, "Usage: orvtool %s %s\n%s\n", command.name, command.arguments, command.summary);
    // A null details is skipped. No line end is added after the text, so each details text has to
    // bring its own.
    if (command.details)
        std::fprintf(to, "\n%s", command.details);
}

// Compares whole names, case included, and returns the first match or null. The pointer goes into
// the static table of OrvCommands, so callers may keep it and must not free it.
const OrvCommand* FindCommand(const std::string& name)
{
    for (const OrvCommand& command : OrvCommands())
        if (name == command.name)
            return &command;
    return nullptr;
}

// The table keeps only the character pointer, so the built text needs an owner that lives as long.
// The static is filled on the first call and then stays put; c_str() of a temporary would dangle
// as soon as the row was made.
const std::string& IntegrateSynopsis()
{
    static const std::string text = OrvIntegrateSynopsis();
    return text;
}

// Held in a static for the same reason as IntegrateSynopsis: the row keeps a bare pointer into
// this string.
const std::string& ConvertDetails()
{
    static const std::string text = OrvConvertDetails();
    return text;
}

// The option lines are built in a loop over kIntMethodParameters, so the text cannot be a literal
// in the table. The static keeps it alive for the row that points to it.
const std::string& IntegrateDetails()
{
    static const std::string text = OrvIntegrateDetails();
    return text;
}

} // namespace

// The table is built on the first call and shared afterwards, which keeps pointers to its rows
// valid. The static texts it points to are complete before the table is, so they are also
// destroyed after it.
const std::vector<OrvCommand>& OrvCommands()
{
    // Rows are filled by position: name, arguments, summary, function to run, details. Names must
    // differ, since a second row of the same name would never be found, and the row order is the
    // order of the usage listing.
    static const std::vector<OrvCommand> commands = {
        { "report", "FILE...", "Print stored records (.VOC, .PID, .ECD) as text.", OrvReport,
            "A TVOC file (.VOC) is printed as \"Label: value\" lines; an analysis file\n"
            "(.PID, .ECD) as its full analysis report (results, method, integration\n"
            "method, notes, peak report). Each report starts with a \"File:\" line.\n"
            "A directory stands for the records below it (subdirectories included). A\n"
            "file that cannot be read is named on standard error and the others are\n"
            "done; the exit status is 1 when any failed.\n" },
        { "convert", "SRC DST [--reason TEXT] [--user NAME]", "Convert an analysis to or from a foreign format.",
            OrvConvert, ConvertDetails().c_str() },
        { "samples", "FILE", "Write the stored samples of an analysis as CSV.", OrvSamples,
            "One line per stored sample, no header line, two columns:\n"
            "  1. time in seconds of the stored sample's time position (samples are\n"
            "     stored ever sparser later in a run, so the spacing grows from 1/15 s);\n"
            "  2. signal in mV (the stored sample, not smoothed).\n"
            "Both with four decimals and a '.' as decimal point, for example\n"
            "  64.1333,0.2500\n" },
        { "integrate", IntegrateSynopsis().c_str(),
            "Re-integrate analyses (.PID, .ECD) with their own integration methods, the options overriding them; "
            "identify the peaks with an assay; print the peak reports; with --write save the files.",
            OrvIntegrate, IntegrateDetails().c_str() },
        { "assay", "FILE", "Print an assay file (.APP) as its assay report.", OrvAssay,
            "The report lists, for the ECD and then the PID, every column whose library\n"
            "has compounds: the column name, the method, the integration method and\n"
            "the library (retention time, calibration and alarm concentrations,\n"
            "window, calibration method and the calibration points of each compound).\n" },
        { "identify", "ANALYSIS --assay FILE [--write [--reason TEXT] [--user NAME]]",
            "Re-integrate an analysis (.PID, .ECD) with the assay's integration method of its detector and column, "
            "identify its peaks with that library and print the peak report; with --write save the file.",
            OrvIdentify,
            "The analysis is checked against the assay first; each question the program\n"
            "would ask is answered yes and printed on standard error as a warning.\n" },
        { "send-assay", "FILE --dump DIR", "Write the records an assay transfer would queue, one file each.",
            OrvSendAssay,
            "Each record goes to DIR (created when missing) as typeTT-offOOOO.bin, with\n"
            "TT the instrument table (14 header, 4 method, 6 integration method,\n"
            "1 library), OOOO the offset in that table, and \"-ecd\" before \".bin\" for\n"
            "the records of the ECD. The assay is sent as to an instrument it is meant\n"
            "for: no questions. A library of more than 24 compounds is refused and\n"
            "nothing is written.\n" },
        { "export-andi", "DIR [--out OUTDIR]", "Write every analysis below DIR as an ANDI chromatography file.",
            OrvExportAndi,
            "Each analysis NAME.PID or NAME.ECD below DIR (subdirectories included) is\n"
            "written as NAME-PID.cdf or NAME-ECD.cdf beside it, or at the same place\n"
            "below OUTDIR. A file that cannot be read or written is named on standard\n"
            "error and the others are done; the exit status is 1 when any failed.\n" },
        { "peaks", "FILE|DIR... --csv", "Write one CSV table of the compounds' concentrations in many analyses.",
            OrvPeaks,
            "One row per analysis (file, date, detector) and one column per compound\n"
            "named in any of them, in name order, with its concentration in ppm (the\n"
            "sum of two peaks of one compound); \"Unknown\" peaks are left out. A file\n"
            "that is not an analysis is named on standard error and left out; the exit\n"
            "status is 1 when any was.\n" },
        { "export-geo", "DIR [--out OUTDIR]", "Write the analyses below DIR as points on a map (GeoJSON and KML).",
            OrvExportGeo,
            "Writes OUTDIR/analyses.geojson and OUTDIR/analyses.kml (OUTDIR: DIR when not\n"
            "given): one point per analysis (.PID, .ECD) below DIR with its tag, time,\n"
            "compounds with their concentrations in ppm and highest alarm level. The\n"
            "position is the one recorded beside the analysis (NAME.PID.location); an\n"
            "analysis without one has a null geometry in GeoJSON and no placemark in\n"
            "KML. The exit status is 1 when a file could not be read or written.\n" },
        { "index", "DIR... [--store STORE] [--verify] [--accept-changed]",
            "Build or repair the results store from the analysis and TVOC files below DIR.", OrvIndex,
            "Each .PID, .ECD and .VOC file below DIR (subdirectories included) is\n"
            "compared with the store: new ones are added, known ones (the same serial,\n"
            "file name and bytes, as after a second download or in a copied folder)\n"
            "are not added twice. A file whose bytes differ from the indexed ones was\n"
            "changed outside Orvane: it is listed and flagged, the indexed values\n"
            "stay (--accept-changed takes the new bytes over). Indexed files no longer\n"
            "there are listed as missing. Files whose size and time are unchanged are\n"
            "not read again unless --verify is given. The last line counts each kind.\n"
            "STORE is a directory (its OrvaneResults.db), a store file, or\n"
            "postgresql:CONNINFO / postgresql://URI for a PostgreSQL server (passwords\n"
            "go in ~/.pgpass or a service file, never in CONNINFO); without --store\n"
            "the store named by ORVANE_RESULTS_STORE, else the first DIR's\n"
            "OrvaneResults.db. The exit status is 1 when a file could not be read or\n"
            "the store failed (what was committed stays; run index again).\n" },
        { "query",
            "[--compound NAME] [--from DATE] [--to DATE] [--instrument SERIAL]... [--tag TAG]... "
            "[--status STATUS] [--tvoc] [--csv] [--store STORE]",
            "List the analyses of the results store, or with --compound that compound's history.", OrvQuery,
            "Without --compound one row per analysis (date and time, instrument, tag,\n"
            "column, detector, assay, status, file state, file); with it one row per\n"
            "analysis that identified the compound, with its concentration in ppm;\n"
            "with --tvoc one row per TVOC reading (concentration, area, status byte).\n"
            "DATE is YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS (the\n"
            "instrument's local time); --to DATE alone includes that whole day.\n"
            "--instrument and --tag may be given more than once (any of them\n"
            "matches). STATUS is Sample, Cal, Syringe or ALARM. --csv writes CSV with\n"
            "a header line instead of a table. STORE as for index; without --store\n"
            "the store named by ORVANE_RESULTS_STORE.\n" },
        { "export-edd", "DIR...|--store STORE [filters as query] [--out FILE]",
            "Write the electronic deliverable: one CSV row per identified compound per analysis.", OrvExportEdd,
            "Columns: sample_tag, analysis_datetime (ISO 8601, the instrument's local\n"
            "time), instrument_serial, column (A, B, C), detector (PID, ECD), compound,\n"
            "result, unit (ppm), qualifier (empty), file_name; a header line first,\n"
            "CRLF line ends. Rows are read from the analysis files below DIR, or from\n"
            "the results store with --store, ordered by date and time. The same files\n"
            "give the same table both ways. --out FILE writes FILE (replaced whole);\n"
            "standard output otherwise.\n" },
        { "qc", "DIR [--assay FILE] [--role FILE=ROLE]... [--limit NAME=VALUE]... [--mdl FILE,...] [--save-limits]",
            "Evaluate the quality control of the analyses in DIR; exit 1 when a check fails.", OrvQc, OrvQcDetails() },
        { "history", "FILE", "Print the versions and the audit trail kept for an analysis.", OrvHistory,
            "The history of DIR/NAME is kept in DIR/.history/NAME/: the versions\n"
            "(NAME.vNNNN.EXT, the bytes before each change, plain analysis files) and\n"
            "audit-trail.txt (docs/history.md). Each trail entry is printed with who,\n"
            "when, what and why. The exit status is 1 when the history is damaged.\n" },
        { "restore", "FILE VERSION --reason TEXT [--user NAME]", "Give an analysis the bytes of a kept version back.",
            OrvRestore,
            "VERSION is a number from orvtool history (\"3\", \"v3\") or a version's file\n"
            "name. The current bytes are kept as a new version first; a deleted analysis\n"
            "is brought back. The restore is recorded in the audit trail.\n" },
        { "verify", "DIR... [--record]", "List analyses changed outside Orvane; exit 1 when any is.", OrvVerify,
            "Each analysis below DIR is compared with the SHA-256 last recorded in its\n"
            "audit trail. Listed: files changed or removed without a trail entry\n"
            "(\"changed outside Orvane\"), damaged trails and versions, and files with no\n"
            "record. --record records the digest of every analysis not recorded yet\n"
            "(\"first-seen\"). The exit status is 1 when any file was changed outside\n"
            "Orvane or a history is damaged.\n" },
    };
    return commands;
}

// Returns the status of the command that ran, OrvUsage for a missing or unknown command, and OrvOk
// when help was printed.
int OrvToolMain(int argc, char** argv)
{
    // Leaves out the program name. With argc 0 there is none, and starting at argv + 1 would put
    // the start of the range behind its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return OrvUsage;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        // "orvtool help qc" and "orvtool --help qc" both print the usage of qc. A name that is not
        // in the table falls back to the list of commands, still with OrvOk.
        const OrvCommand* command = args.size() > 1 ? FindCommand(args[1]) : nullptr;
        if (command)
            PrintCommandUsage(*command, stdout);
        else
            PrintUsage(stdout);
        return OrvOk;
    }
    const OrvCommand* command = FindCommand(args[0]);
    if (!command) {
        OrvError("unknown command \"%s\" (see orvtool --help)", OrvPrintable(args[0]).c_str());
        return OrvUsage;
    }
    // The run functions expect only what follows the command name: for "index DIR" OrvIndex
    // receives just DIR.
    args.erase(args.begin());
    // Only the first argument is tested. "integrate --help" prints the usage here, while in
    // "integrate FILE --help" the option is passed on to the command like any other argument.
    if (!args.empty() && IsHelp(args[0])) {
        PrintCommandUsage(*command, stdout);
        return OrvOk;
    }
    // Messages of the data library (file errors) go to standard error with
    // their reason, control characters of file names escaped.
    QuelSetMessageHook([](const CString& text) {
        // The detail is fetched while its message is being reported. An empty one is left out, so
        // that no bare "()" follows the text. Both strings are passed as %s arguments, never as
        // the format, so a percent sign in a file name is harmless.
        const CString& reason = QuelMessageDetail();
        if (reason.empty())
            OrvError("%s", OrvPrintable(text).c_str());
        else
            OrvError("%s (%s)", OrvPrintable(text).c_str(), OrvPrintable(reason).c_str());
    });
    // Questions and messages of the assay document.
    CToolUiServices ui;
    // The services are installed by address, so ui has to outlive the command; the earlier pointer
    // is kept for putting back.
    IUiServices* previous = SetUiServices(&ui);
    int result = command->run(args);
    // Must happen before the return, because ui ends with this function and the installed pointer
    // would dangle. The message hook can stay: its lambda captures nothing and so refers to
    // nothing in this frame.
    SetUiServices(previous);
    // Report text may still sit in the stdio buffer; this pushes it out before the status goes
    // back to the caller.
    std::fflush(stdout);
    return result;
}

// Takes a printf format and adds the "orvtool: " prefix and the line end, so callers pass neither.
// Nothing is escaped here: file names and other outside text go through OrvPrintable first and are
// passed as arguments.
void OrvError(const char* format, ...)
{
    // Comes first so that the message does not land in the middle of a progress line, and so that
    // it follows the results already printed when both streams go to the same terminal or file.
    OrvClearProgressLine(); // flushes standard output too
    va_list args;
    va_start(args, format);
    CString text;
    // The message is formatted completely before anything is written, so prefix, text and line end
    // leave in a single call.
    text.FormatV(format, args);
    va_end(args);
    std::fprintf(stderr, "orvtool: %s\n", text.c_str());
}

// Keeps outside text on one line and stops control characters from reaching the terminal. Bytes
// from 0x80 up pass unchanged, so UTF-8 names stay readable. A backslash is not escaped either, so
// the result is for reading only: a line feed and a literal backslash followed by n look the same
// in it.
std::string OrvPrintable(const std::string& text)
{
    std::string out;
    // The unsigned type matters: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative, count as below 0x20 and be escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // The escape takes four characters and a terminator, for example \x1B for the
                // escape character, so eight bytes are enough.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Quotes a cell only when it holds a comma, a double quote or a line break; other text, the empty
// string included, comes back as it is. Callers add the separators and the line ends themselves.
std::string OrvCsvCell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside a quoted cell is written twice, or it would end the cell early: a"b
        // becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Gives the shortest decimal text that reads back as the same float, with a '.' whatever the
// locale. 0.1f becomes 0.1, not the 0.10000000149011612 that its value as a double would show;
// 1e10f comes out as 1e+10, since the shorter notation is chosen.
std::string OrvFloat(float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the length has to come from result.ptr. The shortest form
    // of a float fits easily into 64 characters, which is why the error code is not looked at.
    return std::string(buffer, result.ptr);
}
