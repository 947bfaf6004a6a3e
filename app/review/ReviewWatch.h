#pragma once
// ReviewWatch: the directory watch of a review page. Open watches one
// directory (a new watch each time, so a change seen before is forgotten);
// Signalled tells whether the directory changed since. The pages act on it
// from their update timer.

#include "quelio/CString.h"

#include <memory>

class QFileSystemWatcher;

class ReviewWatch
{
public:
    ReviewWatch();
    ~ReviewWatch();

    void Open(const CString& directory);
    void Close();
    bool IsOpen() const { return m_watch != nullptr; }
    bool Signalled() const { return m_signalled; }

private:
    std::unique_ptr<QFileSystemWatcher> m_watch;
    bool m_signalled = false;
};
