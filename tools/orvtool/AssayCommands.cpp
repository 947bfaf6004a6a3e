// orvtool assay, identify and send-assay: the assay report, identification of
// an analysis with an assay, and the records an assay transfer queues.

#include "orvtool/OrvTool.h"

#include "orvtool/AnalysisFile.h"
#include "orvtool/AssayFile.h"

#include "data/Chromatogram.h"
#include "document/Assay.h"
#include "document/AssayLinkRecorder.h"
#include "document/GravikDoc.h"
#include "document/PeakIdentifier.h"
#include "history/AnalysisSummary.h"
#include "integrator/Integrate.h"
#include "print/PrinterString.h"
#include "quelio/ArchiveFile.h"

#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <cstdio>
#include <filesystem>

namespace {

// Opens the assay at path into doc; the document reports a failure.
int OpenAssayFile(CGravikDoc& doc, const std::string& path)
{
    return doc.OpenAssay(CString(path)) ? OrvOk : OrvFailed;
}

// Prints report text line by line, made safe for a terminal.
void PutReport(const CString& text)
{
    // The newline is cut off each piece and printed again, so a last line without one still gets
    // it and empty lines are kept. "A\n\nB" is cut at 0, 2 and 3; then at is 5, past the size of
    // 4, and the loop ends.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == CString::npos)
            end = text.size();
        std::printf("%s\n", OrvPrintable(text.substr(at, end - at)).c_str());
        at = end + 1;
    }
}

} // namespace

int OrvAssay(const std::vector<std::string>& args)
{
    // A leading dash is refused so that a mistyped option is not opened as a file name; a file
    // really named so can be given as ./-name.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        OrvError("assay takes one assay file (see orvtool assay --help)");
        return OrvUsage;
    }
    CAssay assay;
    int opened = OrvReadAssayFile(assay, args[0]);
    if (opened != OrvOk)
        return opened;
    CPrinterString printer;
    assay.PrintAssayReport(printer);
    PutReport(assay.GetAssayReportTitle());
    PutReport(printer.GetPrintString());
    return OrvOk;
}

// Works on the analysis in memory: loads it, integrates it again with the assay's method, names
// the peaks from the assay's library and prints them. The analysis file is written only with
// --write.
int OrvIdentify(const std::vector<std::string>& args)
{
    std::string analysisPath, assayPath, reason, user;
    bool write = false;
    // A copy, because OrvTakeWhoAndWhy takes its own options out of the list; the loop below
    // parses what is left and refuses any option it does not know.
    std::vector<std::string> rest = args;
    if (std::string problem = OrvTakeWhoAndWhy(rest, reason, user); !problem.empty()) {
        OrvError("%s (see orvtool identify --help)", problem.c_str());
        return OrvUsage;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        if (a == "--assay") {
            if (i + 1 >= rest.size()) {
                OrvError("--assay needs an assay file (see orvtool identify --help)");
                return OrvUsage;
            }
            // Stepping i past the value keeps it from being read again as the analysis file. A
            // repeated --assay replaces the earlier one.
            assayPath = rest[++i];
        } else if (a == "--write") {
            write = true;
        } else if (!a.empty() && a[0] == '-') {
            OrvError("unknown option %s (see orvtool identify --help)", OrvPrintable(a).c_str());
            return OrvUsage;
        } else if (analysisPath.empty()) {
            analysisPath = a;
        } else {
            OrvError("identify takes one analysis file (see orvtool identify --help)");
            return OrvUsage;
        }
    }
    // Checked after the loop, so options and file may come in any order; an argument that is an
    // empty string also ends here.
    if (analysisPath.empty() || assayPath.empty()) {
        OrvError("identify needs an analysis file and --assay FILE (see orvtool identify --help)");
        return OrvUsage;
    }

    CChromatogram c;
    CString path(analysisPath);
    int loaded = OrvLoadAnalysis(path, c);
    if (loaded != OrvOk)
        return loaded;
    // Must be taken before the tie, the new method and the new peaks change c: the save gets it as
    // the state before the command.
    const CAnalysisSummary before = CAnalysisSummary::Of(c);
    // The column selects the library and the integration method in the assay, so its upper bound
    // is checked before either is fetched.
    if (c.GetColumn() >= CAssay::kColumns) {
        OrvError("%s is not an analysis of column A, B or C", OrvPrintable(analysisPath).c_str());
        return OrvFailed;
    }
    CAssay assay;
    int opened = OrvReadAssayFile(assay, assayPath);
    if (opened != OrvOk)
        return opened;
    // Detector 1 selects the PID side of the assay; every other value selects the ECD side.
    const int detector = c.GetDetector() == 1 ? CAssay::kDetectorPID : CAssay::kDetectorECD;
    const int column = c.GetColumn();
    const CAssay::Library& library = assay.GetLibrary(detector, column);
    // No one to ask: where the analysis and the assay disagree the program's
    // question is shown as a warning and the assay is used.
    CString question = assay.GetInstrumentQuestion(c);
    if (!question.empty())
        OrvError("warning: %s", OrvPrintable(question).c_str());
    question = assay.GetAssayQuestion(c);
    // Only this question leads to a tie to the assay; the instrument question above ends with its
    // warning.
    if (!question.empty()) {
        OrvError("warning: %s", OrvPrintable(question).c_str());
        assay.TieAnalysis(c, static_cast<int>(library.size()));
    }
    // The order matters: Integrate needs the assay's method in place, and the identifier needs the
    // peaks that Integrate leaves in c. Method and library are taken for the same detector and
    // column.
    c.SetIntMethod(assay.GetIntMethod(detector, column));
    Integrate(c);
    CPeakIdentifier(library).Identify(c);

    CPrinterString printer;
    c.Print(&printer, CChromatogram::kPrintPeaks);
    if (c.GetPeakCount() == 0)
        std::printf("No peaks found in %s.\n", OrvPrintable(analysisPath).c_str());
    else
        PutReport(printer.GetPrintString());
    if (write) {
        if (!OrvSaveAnalysisRecorded(c, path, &before, "identify", reason, user))
            return OrvFailed;
        std::printf("Wrote %s (%d peaks).\n", OrvPrintable(analysisPath).c_str(), c.GetPeakCount());
    }
    return OrvOk;
}

// Runs the document's own transfer against a recorder, then writes each recorded record to a file
// of its own in the dump directory.
int OrvSendAssay(const std::vector<std::string>& args)
{
    std::string assayPath, dumpDir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--dump") {
            if (i + 1 >= args.size()) {
                OrvError("--dump needs a directory (see orvtool send-assay --help)");
                return OrvUsage;
            }
            dumpDir = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            OrvError("unknown option %s (see orvtool send-assay --help)", OrvPrintable(a).c_str());
            return OrvUsage;
        } else if (assayPath.empty()) {
            assayPath = a;
        } else {
            OrvError("send-assay takes one assay file (see orvtool send-assay --help)");
            return OrvUsage;
        }
    }
    if (assayPath.empty() || dumpDir.empty()) {
        OrvError("send-assay needs an assay file and --dump DIR (see orvtool send-assay --help)");
        return OrvUsage;
    }

    CGravikDoc doc;
    int opened = OpenAssayFile(doc, assayPath);
    if (opened != OrvOk)
        return opened;
    // The instrument the assay is meant for: the transfer asks nothing.
    doc.SetInstrumentSerial(doc.GetSerialNumber());
    // Reduced to 1 or 0: any ECD support value other than 1 counts as an instrument without ECD.
    doc.SetInstrumentHasECD(doc.GetECDSupport() == 1 ? 1 : 0);
    CAssayLinkRecorder link;
    // The recorder must be set before SendAssay; it collects the records that the loop below reads
    // from link.records.
    doc.SetAssayLink(&link);
    // Sent before the directory is made, so a refused transfer leaves nothing on disk.
    if (!doc.SendAssay())
        return OrvFailed;

    std::error_code made, ec;
    std::filesystem::path dir(dumpDir);
    std::filesystem::create_directories(dir, made);
    // Success is judged by whether the directory is there, so an existing one will do. The check
    // has its own error code, which keeps the reason for a failed creation in made for the
    // message.
    if (!std::filesystem::is_directory(dir, ec)) {
        OrvError("cannot create directory %s (%s)", OrvPrintable(dumpDir).c_str(),
            made ? made.message().c_str() : "a file of that name is in the way");
        return OrvFailed;
    }
    int result = OrvOk;
    for (const CAssayLinkRecorder::Record& r : link.records) {
        // Type 5 at offset 128 with control 0x20 gives "type05-off0128-ecd.bin"; with another
        // control value the "-ecd" is left out.
        CString name = QuelFormat("type%02d-off%04d%s.bin", r.type, r.offset, r.control == 0x20 ? "-ecd" : "");
        const std::string path = (dir / name.c_str()).string();
        int error = 0;
        if (CAtomicFile::WriteWhole(path.c_str(), r.bytes.data(), r.bytes.size(), &error)) {
            std::printf("%s\t%d bytes\n", name.c_str(), r.length);
        } else {
            // A record that cannot be written does not stop the loop: the others are still tried,
            // and the command returns OrvFailed at the end.
            OrvError("cannot write %s (%s)", OrvPrintable(path).c_str(), QuelFileErrorText(error).c_str());
            result = OrvFailed;
        }
    }
    return result;
}
