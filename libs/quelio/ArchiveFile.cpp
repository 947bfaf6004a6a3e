#include "quelio/ArchiveFile.h"

#include "quelio/FileOps.h"
#include "quelio/QuelLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
constexpr size_t kChunk = 16 * 1024;

std::string TemporaryPathFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
}
} // namespace

CArchiveFile::~CArchiveFile()
{
    Close();
}

int CArchiveFile::Open(const char* path, unsigned mode, CFileException*)
{
    Close();
    if (!path || !*path)
        return 0;
    m_lineOpen = false;
    m_position = 0;
    if (mode == modeRead) {
        m_reader = std::fopen(path, "rb");
        if (!m_reader) {
            QuelLog(QuelLogArea::Archive, QuelFormat("cannot read %s: %s", path, std::strerror(errno)));
            return 0;
        }
        m_data.clear();
        m_atEnd = false;
        m_path = path;
        return 1;
    }
    if (mode == (modeCreate | modeWrite)) {
        std::string temp = TemporaryPathFor(path);
        int fd = QuelFileOperations().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            QuelLog(QuelLogArea::Archive, QuelFormat("cannot write %s: %s", temp.c_str(), std::strerror(errno)));
            return 0;
        }
        m_writeFd = fd;
        m_path = path;
        m_tempPath = temp;
        m_out.clear();
        return 1;
    }
    return 0;
}

int CArchiveFile::Close()
{
    if (m_reader) {
        std::fclose(m_reader);
        m_reader = nullptr;
        m_data.clear();
        m_data.shrink_to_fit();
        return 1;
    }
    if (m_writeFd < 0)
        return 1;
    const QuelFileOps& ops = QuelFileOperations();
    bool ok = true;
    const char* p = m_out.data();
    size_t left = m_out.size();
    while (ok && left > 0) {
        ssize_t n = ops.write(m_writeFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ops.fsync(m_writeFd) != 0)
        ok = false;
    if (ops.close(m_writeFd) != 0)
        ok = false;
    m_writeFd = -1;
    if (ok && ops.rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        ok = false;
    if (!ok)
        ops.unlink(m_tempPath.c_str());
    m_out.clear();
    m_out.shrink_to_fit();
    m_tempPath.clear();
    return ok ? 1 : 0;
}

bool CArchiveFile::Load(size_t end)
{
    while (m_data.size() < end && !m_atEnd && m_reader) {
        size_t old = m_data.size();
        size_t want = end - old > kChunk ? end - old : kChunk;
        m_data.resize(old + want);
        size_t got = std::fread(m_data.data() + old, 1, want, m_reader);
        m_data.resize(old + got);
        if (got < want)
            m_atEnd = true;
    }
    return m_data.size() >= end;
}

size_t CArchiveFile::Size()
{
    if (m_writeFd >= 0)
        return m_out.size();
    // The end is known only once everything has been loaded.
    while (!m_atEnd && m_reader)
        Load(m_data.size() + kChunk);
    return m_data.size();
}

size_t CArchiveFile::TextAvailable(size_t count)
{
    if (!m_reader)
        return 0;
    if (m_position + count > m_data.size())
        Load(m_position + count);
    return m_position < m_data.size() ? m_data.size() - m_position : 0;
}

const char* CArchiveFile::TextPointer()
{
    return m_data.data() + m_position;
}

void CArchiveFile::TextAdvance(size_t count)
{
    m_position += count;
}

void CArchiveFile::TextEmit(const char* bytes, size_t count)
{
    if (m_writeFd < 0)
        return;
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
    if (!m_reader || count == 0)
        return 0;
    size_t available = TextAvailable(count);
    size_t n = available < count ? available : count;
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<unsigned>(n);
}

void CArchiveFile::Write(const void* buffer, unsigned count)
{
    if (count > 0)
        TextEmit(static_cast<const char*>(buffer), count);
}

unsigned long CArchiveFile::GetPosition()
{
    return m_position;
}

long CArchiveFile::Seek(long offset, unsigned from)
{
    if (!IsOpen())
        return -1;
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
    m_position = static_cast<size_t>(target);
    if (m_writeFd >= 0 && m_position > m_out.size())
        m_out.resize(m_position);
    return static_cast<long>(m_position);
}
