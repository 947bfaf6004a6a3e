/*
 * Reads a file through a window that slides over it, and collects written bytes in memory until
 * Close commits them. When reading, TextFetch has Load bring in bytes and then sets m_readNext and
 * m_readEnd, between which the base class parses. While that window exists the position is in
 * m_readNext, otherwise in m_position, so DropWindow must run before the buffer or the position
 * changes. When writing, TextEmit and Seek work on m_out at m_position.
 */
#include "quelio/ArchiveFile.h"

#include "quelio/FileOps.h"
#include "quelio/QuelLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The first read is small: a listing reads only the header of an analysis,
// which fits in it; later reads take larger chunks.
constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kChunk = 16 * 1024;
// Bytes behind the read position are dropped once there are this many.
constexpr size_t kKeepBehind = 4 * kChunk;
} // namespace

CArchiveFile::~CArchiveFile()
{
    Close();
}

int CArchiveFile::Open(const char* path, unsigned mode, CFileException*)
{
    Close();
    m_error = 0;
    if (!path || !*path) {
        m_error = ENOENT;
        return 0;
    }
    m_lineOpen = false;
    m_position = 0;
    if (mode == modeRead) {
        int fd = QuelOpenInputFile(path, &m_error, &m_fileSize);
        if (fd < 0) {
            QuelLog(QuelLogArea::Archive, QuelFormat("cannot read %s: %s", path, std::strerror(m_error)));
            return 0;
        }
        m_readFd = fd;
        m_loaded = 0;
        m_base = 0;
        m_atEnd = false;
        return 1;
    }
    if (mode == (modeCreate | modeWrite)) {
        if (!m_writer.Open(path)) {
            m_error = m_writer.GetError();
            QuelLog(QuelLogArea::Archive, QuelFormat("cannot create %s: %s", path, std::strerror(m_error)));
            return 0;
        }
        m_out.clear();
        return 1;
    }
    m_error = EINVAL;
    return 0;
}

int CArchiveFile::Close()
{
    m_readNext = m_readEnd = nullptr;
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
        m_data.reset();
        m_capacity = 0;
        m_loaded = 0;
        return 1;
    }
    // With nothing open this is a success, so the destructor may follow an explicit Close.
    if (!m_writer.IsOpen())
        return 1;
    int ok = m_writer.Write(m_out.data(), m_out.size()) && m_writer.Commit();
    if (!ok) {
        m_error = m_writer.GetError();
        m_writer.Abort();
        QuelLog(QuelLogArea::Archive, QuelFormat("cannot write an archive file: %s", std::strerror(m_error)));
    }
    m_out.clear();
    m_out.shrink_to_fit();
    return ok;
}

size_t CArchiveFile::ReadPosition() const
{
    // With m_base 65536 and m_readNext 100 bytes into m_data, the position is 65636.
    return m_readNext ? m_base + static_cast<size_t>(m_readNext - m_data.get()) : m_position;
}

void CArchiveFile::DropWindow()
{
    m_position = ReadPosition();
    m_readNext = m_readEnd = nullptr;
}

bool CArchiveFile::Reposition(size_t position)
{
    // Forgets the loaded bytes but keeps the buffer for reuse. A position at the size limit or a
    // failed seek sets m_atEnd, so that Load then reads nothing.
    m_loaded = 0;
    m_base = position;
    m_atEnd = position >= kQuelMaxRecordFile;
    if (::lseek(m_readFd, static_cast<off_t>(position), SEEK_SET) < 0)
        m_atEnd = true;
    return !m_atEnd;
}

// Tries to have the file loaded from m_position up to offset end. The caller must have dropped the
// window, because the bytes may move within the buffer or into a larger one.
bool CArchiveFile::Load(size_t end)
{
    if (m_readFd < 0)
        return false;
    // A position outside the loaded range starts loading afresh there; one exactly at its end
    // simply reads on. With m_base 0, 73728 bytes loaded and position 70000, the last 3728 bytes
    // move to the front and m_base becomes 70000.
    if (m_position < m_base || m_position > m_base + m_loaded) {
        Reposition(m_position);
    } else if (m_position - m_base >= kKeepBehind) {
        size_t drop = m_position - m_base;
        std::memmove(m_data.get(), m_data.get() + drop, m_loaded - drop);
        m_loaded -= drop;
        m_base += drop;
    }
    if (end > kQuelMaxRecordFile)
        end = kQuelMaxRecordFile;
    while (m_base + m_loaded < end && !m_atEnd) {
        // A request for 10 bytes at the start of the file still reads 4 KiB, and later ones at
        // least 16 KiB; a larger request is asked for whole. The next line cuts this at the size
        // limit.
        size_t want = std::max(end - (m_base + m_loaded), m_base + m_loaded == 0 ? kFirstChunk : kChunk);
        want = std::min(want, kQuelMaxRecordFile - (m_base + m_loaded));
        if (m_loaded + want > m_capacity) {
            size_t capacity = std::max(m_loaded + want, 2 * m_capacity);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (m_loaded > 0)
                std::memcpy(grown.get(), m_data.get(), m_loaded);
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        ssize_t got = ::read(m_readFd, m_data.get() + m_loaded, want);
        if (got < 0 && errno == EINTR)
            continue;
        m_loaded += static_cast<size_t>(got > 0 ? got : 0);
        // A file that grows while it is read still ends at the limit.
        if (got <= 0 || m_base + m_loaded >= kQuelMaxRecordFile)
            m_atEnd = true;
    }
    return m_base + m_loaded >= end;
}

size_t CArchiveFile::Size()
{
    if (m_writer.IsOpen())
        return m_out.size();
    if (m_readFd < 0)
        return 0;
    struct stat status = {};
    // Asks for the size again, so that a seek from the end follows a file that has changed since
    // Open.
    size_t size = ::fstat(m_readFd, &status) == 0 ? static_cast<size_t>(status.st_size) : m_fileSize;
    return std::min(size, kQuelMaxRecordFile);
}

size_t CArchiveFile::TextFetch(size_t count)
{
    if (m_readFd < 0)
        return 0;
    DropWindow();
    if (m_position < m_base || m_position + count > m_base + m_loaded)
        Load(m_position + count);
    // Still outside after Load means the end of the data: no window is left and m_position stays.
    if (m_position < m_base || m_position >= m_base + m_loaded)
        return 0;
    m_readNext = m_data.get() + (m_position - m_base);
    m_readEnd = m_data.get() + m_loaded;
    // May be more or less than count; the caller has to look at the result.
    return static_cast<size_t>(m_readEnd - m_readNext);
}

void CArchiveFile::TextEmit(const char* bytes, size_t count)
{
    if (!m_writer.IsOpen())
        return;
    // After a seek backwards the bytes overwrite what is there. With 10 bytes held, position 8 and
    // count 4, m_out grows to 12 and bytes 8 to 11 are set.
    if (m_position == m_out.size()) {
        m_out.append(bytes, count);
    } else {
        if (m_position + count > m_out.size())
            m_out.resize(m_position + count);
        std::memcpy(m_out.data() + m_position, bytes, count);
    }
    m_position += count;
}

unsigned CArchiveFile::Read(void* buffer, unsigned count)
{
    if (m_readFd < 0 || count == 0)
        return 0;
    size_t available = TextAvailable(count);
    size_t n = available < count ? available : count;
    if (n > 0) {
        std::memcpy(buffer, m_readNext, n);
        m_readNext += n;
    }
    return static_cast<unsigned>(n);
}

void CArchiveFile::Write(const void* buffer, unsigned count)
{
    if (count > 0)
        TextEmit(static_cast<const char*>(buffer), count);
}

unsigned long CArchiveFile::GetPosition()
{
    return ReadPosition();
}

long CArchiveFile::Seek(long offset, unsigned from)
{
    if (!IsOpen())
        return -1;
    // Brings m_position up to date, which a seek relative to the current position needs. A refused
    // seek leaves the position as it was.
    DropWindow();
    long long base = 0;
    if (from == 1)
        base = static_cast<long long>(m_position);
    else if (from == 2)
        base = static_cast<long long>(Size());
    else if (from != 0)
        return -1;
    long long target = base + offset;
    if (target < 0)
        return -1;
    // A target beyond the end is accepted: a reader then finds no data, while a writer gets the
    // gap filled with zero bytes.
    m_position = static_cast<size_t>(target);
    if (m_writer.IsOpen() && m_position > m_out.size())
        m_out.resize(m_position);
    return static_cast<long>(m_position);
}
