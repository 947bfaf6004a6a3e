/*
 * Shows a directory as a shortened label and a list of entries, and turns a chosen entry back into
 * a real path. Fill keeps the directory, writes the label and adds one item per entry, with the
 * raw bytes stored beside the display text. A double-click emits those bytes; the receiver passes
 * them to Resolve and the result to SetCurrent. The static functions use no members, but
 * SetCurrent changes the directory of the whole process.
 */
#include "review/ReviewDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "review/ReviewText.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStorageInfo>

ReviewDirectory::ReviewDirectory(QLabel* label, QListWidget* list, QObject* parent)
    : QObject(parent)
    , m_label(label)
    , m_list(list)
{
    connect(m_list, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { emit DirectoryChosen(item->data(Qt::UserRole).toByteArray()); });
    // Without this filter the text would stay cut for the label's old width after a resize.
    m_label->installEventFilter(this);
}

bool ReviewDirectory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        ShowLabel();
    return QObject::eventFilter(watched, event);
}

void ReviewDirectory::ShowLabel()
{
    // A label narrower than 40 pixels, as before its first layout, is measured as if it were 40
    // wide.
    const QFontMetrics fm = m_label->fontMetrics();
    m_label->setText(ShortenDirectoryText(QString::fromStdString(m_directory), std::max(40, m_label->width()),
        [&fm](const QString& s) { return fm.horizontalAdvance(s); }));
    m_label->setToolTip(QString::fromStdString(m_directory));
}

std::vector<CString> ReviewDirectory::Entries(const CString& directory)
{
    std::vector<CString> entries;
    if (directory != "/" && directory.size() > 3)
        entries.push_back("..");
    // The subdirectories by name, case ignored, read as bytes.
    std::vector<CString> subdirs;
    std::error_code ec;
    // The error_code overloads keep this free of exceptions: an unreadable directory ends the
    // loop, and an entry whose type cannot be read is left out.
    for (std::filesystem::directory_iterator it(directory.c_str(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            subdirs.push_back(it->path().filename().string());
    }
    // Names are decoded for comparing only, so "alpha" sorts before "Beta" while the stored bytes
    // stay unchanged.
    std::sort(subdirs.begin(), subdirs.end(), [](const CString& a, const CString& b) {
        return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
                   .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive)
            < 0;
    });
    entries.insert(entries.end(), subdirs.begin(), subdirs.end());
    std::vector<CString> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            volumes.push_back("[-" + CString(QFile::encodeName(volume.rootPath()).toStdString()) + "-]");
    std::sort(volumes.begin(), volumes.end());
    entries.insert(entries.end(), volumes.begin(), volumes.end());
    return entries;
}

CString ReviewDirectory::Resolve(const CString& directory, const CString& entry)
{
    // Bytes throughout: the directory may have a name that is not UTF-8.
    CString target;
    // "[-/mnt/usb-]" has 12 characters; dropping two at each end leaves the 8 of "/mnt/usb".
    if (entry.size() >= 4 && entry.compare(0, 2, "[-") == 0 && entry.compare(entry.size() - 2, 2, "-]") == 0)
        target = entry.substr(2, entry.size() - 4);
    else if (!entry.empty() && entry[0] == '/')
        target = entry;
    else
        target = directory + (directory.empty() || directory.back() == '/' ? "" : "/") + entry;
    // Removes ".." and symbolic links, so ".." from "/data/runs" gives "/data"; a missing path
    // gives null. The buffer comes from malloc and has to go back through free.
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved)
        return CString();
    CString canonical(resolved);
    std::free(resolved);
    // R_OK is needed to list the directory, X_OK to enter it.
    if (!IsDirectory(canonical) || ::access(canonical.c_str(), R_OK | X_OK) != 0)
        return CString();
    return canonical;
}

CString ReviewDirectory::Current()
{
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit, so the buffer doubles from 4096 bytes; any other error,
    // or a buffer already above 1 MiB, gives "".
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return CString();
        buffer.resize(buffer.size() * 2);
    }
    return CString(buffer.data());
}

bool ReviewDirectory::SetCurrent(const CString& directory)
{
    return !directory.empty() && ::chdir(directory.c_str()) == 0;
}

bool ReviewDirectory::IsDirectory(const CString& directory)
{
    struct stat status = {};
    return !directory.empty() && ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void ReviewDirectory::Fill(const CString& directory)
{
    m_directory = directory;
    ShowLabel();
    m_list->clear();
    for (const CString& entry : Entries(directory)) {
        auto* item = new QListWidgetItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())), m_list);
        // Resolve needs these bytes, because the display text has lost those that were not UTF-8.
        item->setData(Qt::UserRole, QByteArray(entry.data(), static_cast<qsizetype>(entry.size())));
    }
}
