/*
 * Maps analysis file names to quality-control roles and keeps that map in a text file of the
 * folder. A default role is never stored, so a name missing from the map and a plain Sample mean
 * the same. One table of role names serves both Save and the parser that Load uses, which lets
 * each role written be read back.
 */
#include "qc/SampleRoles.h"

#include "quelio/ArchiveFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <sys/stat.h>

namespace {

constexpr const char* kBlockName = "Sample Roles";
// Far above any folder; a damaged file stops here.
constexpr int kMaxRoles = 1000000;

struct Name
{
    QcRole role;
    const char* text;
};
// Save writes these texts into role files, so changing one makes Load skip lines written with the
// old text.
constexpr Name kNames[]
    = { { QcRole::Sample, "Sample" }, { QcRole::Blank, "Blank" }, { QcRole::CheckStandard, "Check standard" },
          { QcRole::Duplicate, "Duplicate" }, { QcRole::Spike, "Spike" }, { QcRole::Calibration, "Calibration" } };

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for non-ASCII letters.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// An empty dir means the current directory, giving "./ROLES.QC".
std::string RoleFilePath(const std::string& dir)
{
    return (dir.empty() ? std::string(".") : dir) + "/" + CSampleRoles::kFileName;
}

} // namespace

const char* QcRoleName(QcRole role)
{
    for (const Name& n : kNames)
        if (n.role == role)
            return n.text;
    return "Sample";
}

bool ParseQcRole(const std::string& text, QcRole* role)
{
    std::string lower = Lower(text);
    for (const Name& n : kNames) {
        if (lower == Lower(n.text)) {
            *role = n.role;
            return true;
        }
    }
    if (lower == "check") {
        *role = QcRole::CheckStandard;
        return true;
    }
    return false;
}

CSampleRole CSampleRoles::Get(const CString& fileName) const
{
    auto it = m_roles.find(fileName);
    return it == m_roles.end() ? CSampleRole() : it->second;
}

void CSampleRoles::Set(const CString& fileName, const CSampleRole& role)
{
    // Setting the default also removes an earlier role, so the map holds only departures from it.
    if (role == CSampleRole())
        m_roles.erase(fileName);
    else
        m_roles[fileName] = role;
}

int CSampleRoles::Load(const std::string& dir, int* error)
{
    // Cleared before anything can fail, so after a failed load no roles of a previous folder
    // remain.
    m_roles.clear();
    const std::string path = RoleFilePath(dir);
    struct stat st;
    // Only a missing name counts as "no file". lstat does not follow links, so a dangling link
    // exists here and goes on to Open.
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return 1;
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        if (error)
            *error = file.GetError();
        return 0;
    }
    CString block;
    file.ReadBlockName(&block);
    if (block == kBlockName) {
        for (int i = 0; i < kMaxRoles; ++i) {
            CString label, name, roleText, original;
            file >> label;
            if (label.empty())
                break;
            if (label == "Role") {
                file >> name >> roleText >> original;
                QcRole role;
                // role has no initial value and is read only after ParseQcRole has set it, which
                // the order of the && ensures. An original named beside any role but Duplicate is
                // dropped.
                if (!name.empty() && ParseQcRole(roleText, &role))
                    Set(name, { role, role == QcRole::Duplicate ? original : CString() });
            }
            file >> "\r\n";
        }
    }
    file.Close();
    return 1;
}

int CSampleRoles::Save(const std::string& dir, int* error) const
{
    CArchiveFile file;
    const std::string path = RoleFilePath(dir);
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite)) {
        if (error)
            *error = file.GetError();
        return 0;
    }
    file.WriteBlockName(kBlockName);
    for (const auto& [name, role] : m_roles)
        file << "Role" << name << CString(QcRoleName(role.role)) << role.duplicateOf << "\r\n";
    // Closing can fail too, so a save counts as successful only after this.
    if (!file.Close()) {
        if (error)
            *error = file.GetError();
        return 0;
    }
    return 1;
}
