#pragma once

#include <QFile>
#include <QFuture>
#include <QStringList>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO at path; false when none can be made there.
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs task on the pool and tells whether it ended by itself. A task still blocked on one of the FIFOs after
// ten seconds is set free by a writer opening them, so a fault shows as a failure, not as a test that never
// ends; a task that works never comes near the bound.
inline bool endsWithoutAWriter(const std::function<void()> &task, const QStringList &fifos)
{
    QFuture<void> running = QtConcurrent::run(task);
    for (int i = 0; i < 1000 && !running.isFinished(); ++i)
        QTest::qWait(10);
    if (running.isFinished())
        return true;
    QList<int> writers;
    for (const QString &fifo : fifos)
        writers << ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    running.waitForFinished();
    for (int fd : writers) {
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}
