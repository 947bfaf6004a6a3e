#pragma once
// CArchiveFile: an archive over one file, with raw bytes and positions.
//
// Mode 0 opens an existing file for reading: only a regular file of at most
// kQuelMaxRecordFile bytes is opened (never waiting on a FIFO or device), and
// it is read in chunks as the reader goes on, so that memory stays small.
// Mode 0x1001 creates the file for writing through CAtomicFile: the old file
// is replaced only when Close succeeds, so a failed or interrupted save leaves
// it as it was. GetError tells why an Open or Close failed.

#include "quelio/AtomicFile.h"
#include "quelio/ArchiveText.h"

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
    bool IsOpen() const { return m_readFd >= 0 || m_writer.IsOpen(); }
    // The reason of the last failure of Open or Close (errno or
    // QuelFileError, QuelFileErrorText words it), 0 when none.
    int GetError() const { return m_error; }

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
    bool Reposition(size_t position);

    int m_error = 0;
    // Reading: m_data holds the file's bytes from offset m_base on, loaded in
    // chunks as they are needed; bytes the reader has passed are dropped.
    int m_readFd = -1;
    std::vector<char> m_data;
    size_t m_base = 0;
    size_t m_fileSize = 0;
    bool m_atEnd = false;
    // Writing: the whole content is kept until Close.
    CAtomicFile m_writer;
    std::string m_out;
    size_t m_position = 0;
};
