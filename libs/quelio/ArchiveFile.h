#pragma once
// CArchiveFile: an archive over one file, with raw bytes and positions.
//
// Mode 0 opens an existing file for reading: only a regular file of at most
// kQuelMaxRecordFile bytes is opened (never waiting on a FIFO or device), and
// it is read in chunks as the reader goes on, so that memory stays small.
// Mode 0x1001 creates the file for writing through CAtomicFile: the old file
// is replaced only when Close succeeds, so a failed or interrupted save leaves
// it as it was. GetError tells why an Open or Close failed.

#include "quelio/ArchiveText.h"
#include "quelio/AtomicFile.h"

#include <memory>
#include <string>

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
    size_t TextFetch(size_t count) override;
    void TextEmit(const char* bytes, size_t count) override;

private:
    bool Load(size_t end);
    size_t Size();
    bool Reposition(size_t position);
    // The read position: inside the window while there is one.
    size_t ReadPosition() const;
    // Ends the window, keeping its position in m_position.
    void DropWindow();

    int m_error = 0;
    // Reading: m_data holds m_loaded bytes of the file from offset m_base on,
    // loaded in chunks as they are needed (not zero-filled first); bytes the
    // reader has passed are dropped.
    int m_readFd = -1;
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0;
    size_t m_loaded = 0;
    size_t m_base = 0;
    size_t m_fileSize = 0;
    bool m_atEnd = false;
    // Writing: the whole content is kept until Close.
    CAtomicFile m_writer;
    std::string m_out;
    size_t m_position = 0;
};
