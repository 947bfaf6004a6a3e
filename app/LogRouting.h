#pragma once
// The diagnostics of the standard-C++ components (archive files, data
// library, document) into the program's logging categories orvane.archive,
// orvane.data and orvane.document: quiet by default, switched on with
// QT_LOGGING_RULES (for example "orvane.*=true" or "orvane.archive.info=true").

// Installs the routing for the lifetime of the object.
class CLogRouting
{
public:
    CLogRouting();
    ~CLogRouting();
    CLogRouting(const CLogRouting&) = delete;
    CLogRouting& operator=(const CLogRouting&) = delete;
};
