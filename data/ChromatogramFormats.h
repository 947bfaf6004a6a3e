#pragma once
// The foreign chromatogram formats the conversions know, in one table: for
// each its name, how a file name names it, its reader and writer, its entry in
// the program's Convert dialogs and what a conversion keeps. The program's
// Convert From / Convert To commands, orvtool convert and orvtool's help read
// it; adding a format is its own files and one row in ChromatogramFormats.cpp.
//
// Every reader and writer reports a failure the same way: 0, with the reason
// (the file error, or why the content is refused) in *reason, and nothing
// shown. The caller names the file with ChromatogramFormatFailureText and
// shows both.

#include "quelio/CString.h"

#include <string>
#include <vector>

class CChromatogram;

struct CChromatogramFormat
{
    // Reads path into chromatogram; detector (1 PID, 0 ECD) is the one the
    // destination's name stands for, for formats that do not hold it.
    using Reader
        = int (*)(CChromatogram& chromatogram, const CString& path, unsigned char detector, std::string* reason);
    using Writer = int (*)(CChromatogram& chromatogram, const CString& path, std::string* reason);

    // How a file name names the format. A name ending in the extension of an
    // EndsInAnyCase format names it first; else a name containing the
    // extension of a Contains format, exactly in upper or in lower case.
    enum NameMatch { Contains, EndsInAnyCase };

    const char* name; // in "Could not import (NAME) file: PATH!"
    const char* noun; // "Tern200 file": the help's and orvtool's word for a file
    const char* dialogText; // the Convert dialogs' filter entry, "Tern200 Analysis"
    const char* extension; // as messages show it, ".GC"
    NameMatch match;
    Reader read; // null: the data library does not read it
    Writer write; // null: not written
    // Read by the program through the Linkway exchange (it has no file reader).
    bool throughLinkway;
    // The program's commands take a name that names no format as this one.
    bool takesOtherNames;
    // Failures are shown as the data library's messages (the message hook);
    // otherwise by the command itself (a warning; in orvtool "PATH: reason").
    bool libraryMessages;
    int dialogPosition; // place in the Convert dialogs' filter lists
    const char* keeps; // what a conversion keeps, for the help
};

// In table order (orvtool's order). Adding a format invalidates pointers
// into it.
const std::vector<CChromatogramFormat>& ChromatogramFormats();
// Adds a format (one of that name is replaced) or removes one by name.
void AddChromatogramFormat(const CChromatogramFormat& format);
void RemoveChromatogramFormat(const CString& name);

// The one rule: the format a file name names (see NameMatch), or null. With
// orOtherNames a name that names none gives the takesOtherNames format.
const CChromatogramFormat* ChromatogramFormatOfName(const CString& path, bool orOtherNames = false);

// "Could not import (NAME) file: PATH!" or "Could not export (...) ...".
CString ChromatogramFormatFailureText(const CString& name, bool reading, const CString& path);

// The Convert dialogs' filter of the formats that can be read (forOpening)
// or written: "Tern200 Analysis (*.GC)|*.gc|...||", patterns in lower case
// for opening and in upper case for saving.
CString ChromatogramFormatFilter(bool forOpening);
