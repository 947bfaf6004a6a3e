#pragma once
// IDocumentSettings: the persistent settings the document reads and writes:
// string values of the program's main settings key ("Assay", "DialOnAlarm")
// and of its subkeys ("Recent File List"). The program passes an adapter over
// its settings store; tests pass one held in memory.

#include "quelio/CString.h"

class IDocumentSettings
{
public:
    virtual ~IDocumentSettings() = default;

    // subkey empty names the main key. Returns 1 and the value when found,
    // else 0 with value unchanged.
    virtual int ReadString(const CString& subkey, const CString& name, CString& value) const = 0;
    // Returns 1 when the value was stored.
    virtual int WriteString(const CString& subkey, const CString& name, const CString& value) = 0;
};
