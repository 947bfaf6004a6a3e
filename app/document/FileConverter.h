#pragma once
// CFileConverter: the File menu's "&Convert From..." and "Con&vert To...":
// single analyses between the program's own analysis files (".PID", ".ECD")
// and the foreign formats of the format table (Tern200 ".GC", Lindquay raw
// ".RAW", ANDI ".cdf"). Lindquay raw files are read through the Linkway
// exchange program. Neither command touches the assay or the pages: each
// works on a chromatogram of its own.

#include "data/ChromatogramFormats.h"
#include "quelio/CString.h"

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
    // The foreign formats' filters come from the format table
    // (ChromatogramFormatFilter); these are the built-in formats' ones.
    static inline const CString kForeignFilterFrom = ChromatogramFormatFilter(true);
    static constexpr const char* kOwnFilterFrom = "Orvane Analysis (*.PID,*.ECD)|*.pid;*.ecd||";
    static constexpr const char* kOwnFilterTo = "Orvane Analysis (*.PID,*.ECD)|*.PID;*.ECD||";
    static inline const CString kForeignFilterTo = ChromatogramFormatFilter(false);

    // linkway (may be null: raw files cannot be read) must outlive the converter.
    explicit CFileConverter(IExchangeClient* linkway);

    // The menu commands: two file dialogs, then the conversion. Cancel in
    // either ends the command with nothing done.
    void OnConvertFrom();
    void OnConvertTo();

    // The conversions themselves; 1 when the destination was written. The
    // format table's rule names the foreign file's format
    // (ChromatogramFormatOfName); a name it does not know is taken as the
    // format that takes other names (Lindquay raw).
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
