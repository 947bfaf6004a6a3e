/*
 * Reads one TVOC record from an archive file and prints its fields as labelled lines. Printing
 * starts only after the whole record has been read, so a file that fails adds no partial record to
 * the output.
 */
#include "data/QuelMessage.h"
#include "data/VOCAnalysis.h"
#include "orvtool/OrvTool.h"
#include "orvtool/Report.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

#include <cstdio>
#include <ctime>

int ReportVoc(const CString& path)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return OrvFailed;
    }
    CVOCAnalysis voc;
    if (!voc.ArchiveIn(file)) {
        OrvError("%s: not a TVOC record", OrvPrintable(path).c_str());
        return OrvFailed;
    }
    file.Close();

    std::time_t time = voc.GetTime();
    std::tm parts {};
    // The time is shown in the time zone of the machine that runs the tool. The tm fields count
    // years from 1900 and months from 0, so 124 and 0 print as 2024-01.
    localtime_r(&time, &parts);
    std::printf("File: %s\n", OrvPrintable(path).c_str());
    std::printf("Record: TVOC reading\n");
    std::printf("Date: %04d-%02d-%02d\n", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    std::printf("Time: %02d:%02d:%02d\n", parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::printf("ResultNumber: %d\n", voc.GetAnalysisNumber());
    std::printf(
        "Temperatures: %s %s\n", OrvFloat(voc.GetTemperature1()).c_str(), OrvFloat(voc.GetTemperature2()).c_str());
    std::printf("Concentration: %s ppm\n", OrvFloat(voc.GetConcentration()).c_str());
    std::printf("Area: %s\n", OrvFloat(voc.GetArea()).c_str());
    std::printf("Tag: %s\n", OrvPrintable(voc.GetTag()).c_str());
    std::printf("Status: 0x%02X\n", voc.GetStatus());
    std::printf("Instrument: %s\n", OrvPrintable(voc.GetInstrument()).c_str());
    return OrvOk;
}
