#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Points the XDG folders into sandbox before the application reads them, so a benchmark that opens the
// program's windows never reads or writes the user's settings, data or cache.
inline void usePrivateXdgFolders(const QTemporaryDir &sandbox)
{
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
        const QString folder = sandbox.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}
