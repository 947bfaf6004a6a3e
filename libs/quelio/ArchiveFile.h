#pragma once
// CArchiveFile: an archive over one file, with raw bytes and positions.
//
// Mode 0 opens an existing file for reading. Mode 0x1001 creates the file for
// writing: the bytes go to a temporary file beside it, which replaces the file
// only when Close succeeds, so a failed or interrupted save leaves the old
// file as it was.

#include "quelio/ArchiveText.h"

#include <cstdio>
#include <string>
#include <vector>

class CFileException;

class CArchiveFile : public CArchiveText
{
public:
    enum : unsigned { modeRead = 0x0000, modeWrite = 0x0001, modeCreate = 0x1000 };

    CArchiveFile() = default;
    ~CArchiveFile() override;
    CArchiveFile(const CArchiveFile&) = delete;
    CArchiveFile& operator=(const CArchiveFile&) = delete;

    virtual int Open(const char* path, unsigned mode, CFileException* error = nullptr);
    // Ends reading, or commits what was written. Returns 0 when a written file
    // could not be stored (the old file is then kept).
    int Close();
    bool IsOpen() const { return m_reader != nullptr || m_writeFd >= 0; }

    unsigned Read(void* buffer, unsigned count) override;
    void Write(const void* buffer, unsigned count) override;
    unsigned long GetPosition() override;
    long Seek(long offset, unsigned from) override;

protected:
    size_t TextAvailable(size_t count) override;
    const char* TextPointer() override;
    void TextAdvance(size_t count) override;
    void TextEmit(const char* bytes, size_t count) override;

private:
    bool Load(size_t end);
    size_t Size();

    // Reading: the file's bytes are loaded in chunks as they are needed.
    std::FILE* m_reader = nullptr;
    std::vector<char> m_data;
    bool m_atEnd = false;
    // Writing: the whole content is kept until Close.
    int m_writeFd = -1;
    std::string m_path;
    std::string m_tempPath;
    std::string m_out;
    size_t m_position = 0;
};
