#pragma once
// The program's numbered string resources, used where an operation takes a
// string number instead of a text (for example the formatId print forms).

#include "quelio/CString.h"

// Stores text under id, replacing an earlier entry.
void QuelRegisterString(unsigned id, const CString& text);
// The text of id, or an empty string when none is registered.
CString QuelLoadString(unsigned id);
