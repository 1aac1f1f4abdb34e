#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <climits>

#include <unistd.h>

// Descriptors the process holds open on root or on anything below it, folders included. Only those: the
// threads of a pool hold descriptors of their own, which come and go with the threads.
inline int descriptorsUnder(const QString &root)
{
    const QByteArray prefix = QFile::encodeName(QDir(root).canonicalPath());
    const QString fds = QStringLiteral("/proc/self/fd");
    int count = 0;
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const ssize_t length
            = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
        const QByteArray path(target, length > 0 ? qsizetype(length) : 0);
        if (path == prefix || path.startsWith(prefix + '/'))
            ++count;
    }
    return count;
}
