#include "link/notify/NotificationHoldOff.h"

bool CNotificationHoldOff::Raise(const QString& key, qint64 now, qint64 holdOffMs)
{
    auto it = m_lastSent.find(key);
    if (it == m_lastSent.end()) {
        m_lastSent.emplace(key, now);
        return true;
    }
    // A clock stepped back counts as no time passed.
    if (now - it->second < holdOffMs)
        return false;
    it->second = now;
    return true;
}

void CNotificationHoldOff::Clear(const QString& key)
{
    m_lastSent.erase(key);
}
