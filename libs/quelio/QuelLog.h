#pragma once
// Diagnostics of the standard-C++ components (archive files, the data
// library, the document), which hold no Qt. Each line goes to the hook the
// program installs, which passes it to its logging categories orvane.archive,
// orvane.data and orvane.document; without a hook it goes nowhere.

#include "quelio/CString.h"

#include <functional>

enum class QuelLogArea { Archive, Data, Document };

using QuelLogHook = std::function<void(QuelLogArea area, const CString& text)>;

// Installs hook (an empty one stops logging) and returns the previous. Called
// while no other thread logs (at start-up and exit).
QuelLogHook QuelSetLogHook(QuelLogHook hook);
void QuelLog(QuelLogArea area, const CString& text);
