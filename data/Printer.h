#pragma once
// CPrinter: the line printer that reports are printed through. The base
// prints nothing; the print library supplies a printer for paper or PDF and
// one that prints into a string.
//
// Indent and margin are in character positions; "\n" in a text ends the line;
// a tab moves to the next tab position. The formatId forms take the number of
// a string resource (see StringTable.h) as their printf format.

#include "quelio/CString.h"

#include <functional>

class CPrinter
{
public:
    virtual ~CPrinter() = default;

    virtual int PrintLine(int /*indent*/, unsigned /*formatId*/, ...) { return 0; }
    virtual int PrintLine(int /*indent*/, const char* /*format*/, ...) { return 0; }
    virtual int PrintLine(int /*indent*/, const CString& /*text*/) { return 0; }
    virtual int PrintBoldLine(int /*indent*/, unsigned /*formatId*/, ...) { return 0; }
    virtual int PrintBoldLine(int /*indent*/, const char* /*format*/, ...) { return 0; }
    virtual int PrintBoldLine(int /*indent*/, const CString& /*text*/) { return 0; }
    virtual int PrintUnderLine(int /*indent*/, unsigned /*formatId*/, ...) { return 0; }
    virtual int PrintUnderLine(int /*indent*/, const char* /*format*/, ...) { return 0; }
    virtual int PrintUnderLine(int /*indent*/, const CString& /*text*/) { return 0; }
    virtual int BlankLines(float /*lines*/) { return 0; }
    virtual void RemoveAllTabs() { }
    virtual int AddTab(int /*position*/) { return 1; }
    virtual int AddTabs(int* /*positions*/, int /*count*/) { return 1; }
    virtual int RemoveTab(int /*position*/) { return 1; }
    virtual void SetLeftMargin(int /*characters*/) { }
    virtual int IsPrinting() const { return 1; }

    // For printers with pages (a string printer has none and ignores both):
    // the next lines lines stay on one page, a new page beginning first when
    // they do not fit on the rest of this one but do on an empty one.
    virtual void KeepLinesTogether(int /*lines*/) { }
    // A table's heading, printed by heading at the top of every page that
    // begins while it is set; an empty function ends it.
    virtual void SetContinuedHeading(std::function<void()> /*heading*/) { }
};
