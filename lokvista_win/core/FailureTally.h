#pragma once

#include <QString>

#include <mutex>
#include <vector>

// Thread-safe count of one pass's failures by reason; flush() logs one line per reason and starts empty again.
// Counted, not logged one by one: a pass over all pairs of 10,000 pictures may fail millions of times for one
// reason, and a line per failure once filled the log with gigabytes.
class FailureTally
{
public:
    // reason: a fixed text that names the failure; detail: what the first one said (a path, an error).
    void note(const char *reason, const QString &detail = QString());
    // One log line per reason, "<tag>: <reason> (<n> times); first: <detail>", then empty again.
    void flush(const QString &tag);
    int total() const;

private:
    struct Entry {
        const char *reason;
        QString firstDetail;
        int count;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
