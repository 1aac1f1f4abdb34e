#pragma once

#include <QFile>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO at path; false when none can be made there.
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs task on a thread of its own and tells whether it ended by itself. A task still blocked on one of the
// FIFOs after ten seconds is set free by a writer opening them, so a fault shows as a failure, not as a test
// that never ends; a task that works never comes near the bound. The end is told through a standard atomic
// and join(), which ThreadSanitizer follows (a QFuture's state lives in Qt, which it cannot see into).
inline bool endsWithoutAWriter(const std::function<void()> &task, const QStringList &fifos)
{
    std::atomic_bool finished { false };
    std::thread running([&task, &finished] {
        task();
        finished.store(true, std::memory_order_release);
    });
    for (int i = 0; i < 1000 && !finished.load(std::memory_order_acquire); ++i)
        QTest::qWait(10);
    if (finished.load(std::memory_order_acquire)) {
        running.join();
        return true;
    }
    QList<int> writers;
    for (const QString &fifo : fifos)
        writers << ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    running.join();
    for (int fd : writers) {
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}
