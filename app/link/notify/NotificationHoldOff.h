#pragma once
// CNotificationHoldOff: whether a raised condition (an alarm compound, a
// fault) is sent now. The first raise sends; raising it again while it stays
// raised sends only once the hold-off has passed since it was last sent; a
// condition that was cleared and is raised again sends at once.

#include <QString>

#include <map>

class CNotificationHoldOff
{
public:
    // The condition key is raised at now (ms); true when it is to be sent.
    bool Raise(const QString& key, qint64 now, qint64 holdOffMs);
    void Clear(const QString& key);
    bool IsRaised(const QString& key) const { return m_lastSent.count(key) != 0; }
    // Clears every raised key that starts with prefix and is not in keep.
    template<class Keep> void ClearOthers(const QString& prefix, const Keep& keep)
    {
        for (auto it = m_lastSent.begin(); it != m_lastSent.end();) {
            if (it->first.startsWith(prefix) && !keep(it->first))
                it = m_lastSent.erase(it);
            else
                ++it;
        }
    }

private:
    std::map<QString, qint64> m_lastSent; // raised conditions: when last sent (ms)
};
