#pragma once
// The quality-control role of each analysis of a folder (Sample, Blank,
// Check standard, Duplicate of a named analysis, Spike, Calibration), kept in
// the folder's file "ROLES.QC" (docs/file-formats.md). An analysis the file
// does not name is a Sample. Names in the file are only compared with the
// names of the folder's analyses, never opened.

#include "quelio/CString.h"

#include <map>
#include <string>

enum class QcRole { Sample, Blank, CheckStandard, Duplicate, Spike, Calibration };

// "Sample", "Blank", "Check standard", "Duplicate", "Spike", "Calibration".
const char* QcRoleName(QcRole role);
// The role named by text in any case: the names above, and "check" for a
// check standard. False for anything else.
bool ParseQcRole(const std::string& text, QcRole* role);

struct CSampleRole
{
    QcRole role = QcRole::Sample;
    CString duplicateOf; // file name of the original, for a Duplicate

    bool operator==(const CSampleRole& o) const = default;
};

class CSampleRoles
{
public:
    static constexpr const char* kFileName = "ROLES.QC";

    // The role of the analysis file name (a name within the folder).
    CSampleRole Get(const CString& fileName) const;
    // A Sample without an original is not stored (the default).
    void Set(const CString& fileName, const CSampleRole& role);
    const std::map<CString, CSampleRole>& All() const { return m_roles; }

    // Reads dir's role file; 1 read or no file (no roles), 0 when the file
    // exists and cannot be read (the reason in *error when given).
    int Load(const std::string& dir, int* error = nullptr);
    // Replaces dir's role file atomically; 1 on success, else 0 with the
    // reason (errno or QuelFileError) in *error when given.
    int Save(const std::string& dir, int* error = nullptr) const;

private:
    std::map<CString, CSampleRole> m_roles;
};
