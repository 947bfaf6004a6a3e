#pragma once
// Writes a record into a file or string archive and reads it back through
// the same kind, so that one test body covers both archive kinds.

#include "TempDir.h"
#include "quelio/ArchiveFile.h"
#include "quelio/ArchiveString.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

enum class ArchiveKind { File, String };

inline const char* ArchiveKindName(ArchiveKind kind)
{
    return kind == ArchiveKind::File ? "File" : "String";
}

inline void PrintTo(ArchiveKind kind, std::ostream* os)
{
    *os << ArchiveKindName(kind);
}

class ArchiveRoundTrip
{
public:
    explicit ArchiveRoundTrip(ArchiveKind kind)
        : m_kind(kind)
    { }

    // Runs write on a fresh writing archive, then returns a reading archive
    // over what it wrote.
    CQuelArchive& WriteThenRead(const std::function<void(CQuelArchive&)>& write)
    {
        if (m_kind == ArchiveKind::String) {
            CArchiveString out;
            write(out);
            m_text = out.GetString();
            m_string = std::make_unique<CArchiveString>(m_text);
            return *m_string;
        }
        std::string path = m_dir.File("record.dat");
        {
            CArchiveFile out;
            out.Open(path.c_str(), 0x1001);
            write(out);
            out.Close();
        }
        m_file = std::make_unique<CArchiveFile>();
        m_file->Open(path.c_str(), 0);
        return *m_file;
    }

    const CString& Text() const { return m_text; }

private:
    ArchiveKind m_kind;
    TempDir m_dir;
    CString m_text;
    std::unique_ptr<CArchiveString> m_string;
    std::unique_ptr<CArchiveFile> m_file;
};
