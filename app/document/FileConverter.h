#pragma once
// CFileConverter: the File menu's "&Convert From..." and "Con&vert To...":
// single analyses between the program's own analysis files (".PID", ".ECD")
// and the Tern200 (".GC"), Lindquay raw (".RAW") and ANDI chromatography
// (".cdf") formats. Lindquay raw files are read through the Linkway exchange
// program. Neither command
// touches the assay or the pages: each works on a chromatogram of its own.

#include "data/CString.h"

class CChromatogram;
class IExchangeClient;

class CFileConverter
{
public:
    static constexpr const char* kConvertFromText = "&Convert From...";
    static constexpr const char* kConvertFromPrompt = "Converts from another file format to Peregrix";
    static constexpr const char* kConvertToText = "Con&vert To...";
    static constexpr const char* kConvertToPrompt = "Converts from Peregrix file format to other file formats";
    static constexpr const char* kSourceTitle = "Convert which file";
    static constexpr const char* kDestinationTitle = "Convert To";
    static constexpr const char* kForeignFilterFrom = "Lindquay Raw file (*.RAW)|*.raw|Tern200 Analysis (*.GC)|*.gc|ANDI Chromatogram (*.CDF)|*.cdf||";
    static constexpr const char* kOwnFilterFrom = "Orvane Analysis (*.PID,*.ECD)|*.pid;*.ecd||";
    static constexpr const char* kOwnFilterTo = "Orvane Analysis (*.PID,*.ECD)|*.PID;*.ECD||";
    static constexpr const char* kForeignFilterTo = "Lindquay Raw file (*.RAW)|*.RAW|Tern200 Analysis (*.GC)|*.GC|ANDI Chromatogram (*.CDF)|*.CDF||";

    // linkway (may be null: raw files cannot be read) must outlive the converter.
    explicit CFileConverter(IExchangeClient* linkway);

    // The menu commands: two file dialogs, then the conversion. Cancel in
    // either ends the command with nothing done.
    void OnConvertFrom();
    void OnConvertTo();

    // The conversions themselves; 1 when the destination was written. A name
    // ending in ".cdf" (any case) is an ANDI file; otherwise a name containing
    // ".GC" or ".gc" is a Tern200 file and any other a Lindquay raw file.
    int ConvertFrom(const CString& source, const CString& destination);
    int ConvertTo(const CString& source, const CString& destination);

    // The Linkway exchange for a raw file: the chromatogram takes the
    // samples. 1 when samples arrived.
    int ReadThroughLinkway(const CString& source, CChromatogram& chromatogram);
    // A conversation of an earlier exchange is still open (its disconnect failed).
    bool HasConversation() const { return m_conversation; }

private:
    IExchangeClient* m_linkway;
    bool m_conversation = false;
};
