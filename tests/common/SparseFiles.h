#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Large files with nothing written are free only where the file system keeps holes; tests that need
// gigabyte files skip themselves elsewhere.
inline bool sparseFilesFree(const QString &folder)
{
    QFile probe(folder + "/sparse-probe");
    struct stat st;
    const bool free = probe.open(QIODevice::WriteOnly) && probe.resize(qint64(1) << 30)
        && ::stat(QFile::encodeName(probe.fileName()).constData(), &st) == 0 && st.st_blocks <= 2048;
    probe.remove();
    return free;
}
