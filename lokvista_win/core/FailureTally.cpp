/*
 * Counts failures per reason in a small list under one mutex, which note(), flush() and total()
 * all take, so a flush empties the list for them all.
 */
#include "FailureTally.h"

#include "LogSink.h"

#include <cstring>

void FailureTally::note(const char *reason, const QString &detail)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    for (Entry &entry : m_entries) {
        // The pointer test spares most repeats the text comparison. Entry keeps the pointer
        // itself, so the text of reason must outlive the next flush.
        if (entry.reason == reason || std::strcmp(entry.reason, reason) == 0) {
            ++entry.count;
            return;
        }
    }
    m_entries.push_back({ reason, detail, 1 });
}

void FailureTally::flush(const QString &tag)
{
    std::vector<Entry> entries;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        // The swap empties the tally under the lock, and the logging below runs without it, so a
        // slow log never holds up note().
        entries.swap(m_entries);
    }
    for (const Entry &entry : entries) {
        QString line = QStringLiteral("%1: %2 (%3 times)").arg(tag, QLatin1String(entry.reason)).arg(entry.count);
        if (!entry.firstDetail.isEmpty())
            line += QStringLiteral("; first: %1").arg(entry.firstDetail);
        splog_d(line);
    }
}

int FailureTally::total() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    int sum = 0;
    for (const Entry &entry : m_entries)
        sum += entry.count;
    return sum;
}
