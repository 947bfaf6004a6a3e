/*
 * Keeps one directory under a file system watcher and latches its change signal in a flag, which
 * stays set until the next Open or Close.
 */
#include "review/ReviewWatch.h"

#include <QFileSystemWatcher>
#include <QString>

ReviewWatch::ReviewWatch() = default;
// Defined here because the unique_ptr needs the complete QFileSystemWatcher type to delete it.
ReviewWatch::~ReviewWatch() = default;

void ReviewWatch::Open(const CString& directory)
{
    if (!m_watch) {
        m_watch = std::make_unique<QFileSystemWatcher>();
        QObject::connect(
            m_watch.get(), &QFileSystemWatcher::directoryChanged, m_watch.get(), [this] { m_signalled = true; });
    }
    if (!m_watch->directories().isEmpty())
        m_watch->removePaths(m_watch->directories());
    m_watch->addPath(QString::fromStdString(directory));
    m_signalled = false;
}

void ReviewWatch::Close()
{
    m_watch.reset();
    m_signalled = false;
}
