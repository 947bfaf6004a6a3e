#pragma once
// CAuditEntry: one entry of an analysis's audit trail, an ordered list of
// named texts ("action", "reason", "utc", ...; docs/history.md lists them).
// Names are lower-case letters, digits and '-'; values any bytes.

#include <string>
#include <utility>
#include <vector>

class CAuditEntry
{
public:
    using Field = std::pair<std::string, std::string>;

    // The value of name, or an empty text.
    const std::string& Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    // Replaces the value of name, or appends the field.
    void Set(const std::string& name, const std::string& value);
    int GetInt(const std::string& name, int fallback = -1) const;
    const std::vector<Field>& Fields() const { return m_fields; }

    static bool IsValidName(const std::string& name);

    // One trail line: the fields as name=value separated by tabs, values
    // escaped (\\ \t \n \r \xNN), then a tab and "sha256=" with the digest of
    // everything before it, then a line feed.
    std::string Encode() const;
    // Reads one line (without its line feed); 0 with the reason in *problem
    // when it is damaged or its digest does not match.
    static int Decode(const std::string& line, CAuditEntry& entry, std::string* problem);

private:
    std::vector<Field> m_fields;
};
