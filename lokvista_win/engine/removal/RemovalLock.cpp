#include "RemovalLock.h"

#include "RegularFile.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

RemovalLock::~RemovalLock() = default;

QString RemovalLock::path()
{
    QString folder = privateRuntimeFolder();
    if (folder.isEmpty()) {
        folder = QStringLiteral("%1/%2/%3")
                     .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), appBrand,
                         appDisplayName);
        QDir().mkpath(folder);
    }
    return folder + QLatin1Char('/') + QLatin1String(fileName);
}

RemovalLock::State RemovalLock::tryTake()
{
    if (m_held)
        return Held;
    if (!m_fd.isOpen()) {
        const QString file = path();
        // Opened for writing: a lock over NFS is refused on a file open for reading only. Never through a link,
        // never anything but a regular file of this user's.
        m_fd.reset(
            ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        const int err = errno;
        struct stat st;
        if (m_fd.isOpen() && (::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
            m_fd.reset();
            splog_d(QStringLiteral("[RemovalLock]: %1 is no regular file of this user: the removal runs without "
                                   "the lock")
                        .arg(file));
            return Unavailable;
        }
        if (!m_fd.isOpen()) {
            splog_d(QStringLiteral("[RemovalLock]: %1 cannot be opened (%2): the removal runs without the lock")
                        .arg(file, errnoText(err)));
            return Unavailable;
        }
    }
    if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return Held;
    }
    const int err = errno;
    if (err == EWOULDBLOCK || err == EINTR)
        return Busy;
    splog_d(QStringLiteral("[RemovalLock]: the lock cannot be taken (%1): the removal runs without it")
                .arg(errnoText(err)));
    return Unavailable;
}
