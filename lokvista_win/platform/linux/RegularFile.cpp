#include "RegularFile.h"

#include "Beneath.h"
#include "ErrnoText.h"
#include "WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileStatus statusFrom(const struct stat &st)
{
    FileStatus status;
    if (S_ISREG(st.st_mode))
        status.kind = FileStatus::File;
    else if (S_ISDIR(st.st_mode))
        status.kind = FileStatus::Folder;
    else if (S_ISLNK(st.st_mode))
        status.kind = FileStatus::Link;
    else
        status.kind = FileStatus::Other;
    status.size = st.st_size;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    status.owner = st.st_uid;
    status.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return status;
}

// The kernel takes no path of PATH_MAX bytes or more in one lookup, though a walk finds files far deeper: such
// a path's folder is opened from the top by the one rule of beneath (a plain path, no link on the way), reached in
// steps, and *name points at its last name within path. Opened for lookups only (O_PATH), so a folder that may be
// searched but not listed serves. None open, with errno, where that fails; ENAMETOOLONG still for a path that is
// not plain, which no step may take.
Fd folderOfLongPath(const QByteArray &path, const char **name)
{
    if (!beneath::isPlainPath(path)) {
        errno = ENAMETOOLONG;
        return Fd();
    }
    *name = path.constData() + path.lastIndexOf('/') + 1;
    return beneath::openFolderOf(path, O_PATH);
}
} // namespace

FileStatus FileStatus::of(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0) {
        FileStatus missing;
        missing.error = errno;
        if (missing.error == ENAMETOOLONG) {
            const char *name = nullptr;
            const Fd folder = folderOfLongPath(encoded, &name);
            if (folder.isOpen())
                return at(folder.get(), name);
            missing.error = errno;
        }
        return missing;
    }
    return statusFrom(st);
}

FileStatus FileStatus::at(int folder, const char *name)
{
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        FileStatus missing;
        missing.error = errno;
        return missing;
    }
    return statusFrom(st);
}

FileStatus FileStatus::ofDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        FileStatus missing;
        missing.error = errno;
        return missing;
    }
    return statusFrom(st);
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(other.m_fd)
    , m_path(std::move(other.m_path))
    , m_error(other.m_error)
    , m_notRegular(other.m_notRegular)
    , m_openedSize(other.m_openedSize)
    , m_openedModifiedNs(other.m_openedModifiedNs)
    , m_opened(other.m_opened)
{
    other.m_fd = -1;
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = other.m_error;
        m_notRegular = other.m_notRegular;
        m_openedSize = other.m_openedSize;
        m_openedModifiedNs = other.m_openedModifiedNs;
        m_opened = other.m_opened;
        other.m_fd = -1;
    }
    return *this;
}

bool RegularFile::fail(int error) const
{
    m_error = error;
    return false;
}

void RegularFile::restart(const QString &path)
{
    close();
    m_openedSize = -1;
    m_openedModifiedNs = 0;
    m_opened = FileStatus();
    m_path = path;
    m_error = 0;
    m_notRegular = false;
}

bool RegularFile::openForReading(const QString &path, Links links)
{
    restart(path);
    const QByteArray encoded = QFile::encodeName(path);
    if (openReadOnly(AT_FDCWD, encoded.constData(), links) || m_error != ENAMETOOLONG)
        return isOpen();
    const char *name = nullptr;
    const Fd folder = folderOfLongPath(encoded, &name);
    return folder.isOpen() ? openReadOnly(folder.get(), name, links) : fail(errno);
}

bool RegularFile::openAt(int folder, const char *name, Links links)
{
    restart(QString());
    return openReadOnly(folder, name, links);
}

bool RegularFile::openReadOnly(int folder, const char *name, Links links)
{
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (links == RefuseLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(folder, name, flags);
    if (fd < 0) {
        // O_NOFOLLOW reports a link as ELOOP, and a socket cannot be opened at all (ENXIO): both are items
        // of another kind, not broken paths.
        const int err = errno;
        m_notRegular = (err == ELOOP && links == RefuseLinks) || err == ENXIO;
        return fail(err == ELOOP && links == RefuseLinks ? EINVAL : err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode)) {
        m_notRegular = true;
        ::close(fd);
        return fail(EINVAL);
    }
    // O_NONBLOCK stays set: it changes nothing for a regular file (reads and writes of one never wait for a
    // peer), and clearing it would cost every open a second system call.
    m_fd = fd;
    m_openedSize = st.st_size;
    m_openedModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m_opened = statusFrom(st);
    return true;
}

bool RegularFile::createNew(const QString &path, int mode)
{
    restart(path);
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return m_fd >= 0 || fail(errno);
}

bool RegularFile::createAt(int folder, const char *name, int mode)
{
    restart(QFile::decodeName(name));
    m_fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return m_fd >= 0 || fail(errno);
}

bool RegularFile::close()
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    // Linux releases the descriptor even when close reports EINTR: it is never closed twice.
    return rc == 0 || errno == EINTR || fail(errno);
}

QString RegularFile::errorText() const
{
    if (m_notRegular)
        return QStringLiteral("not a regular file");
    return errnoText(m_error);
}

FileStatus RegularFile::status() const
{
    return m_fd < 0 ? FileStatus() : FileStatus::ofDescriptor(m_fd);
}

qint64 RegularFile::size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

qint64 RegularFile::readAt(char *buffer, qint64 length, qint64 offset) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, buffer + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool RegularFile::readAll(QByteArray &out, qint64 maxBytes, qint64 spareBytes) const
{
    out.clear();
    const qint64 total = size();
    if (total < 0)
        return fail(m_fd < 0 ? EBADF : errno);
    if (total > maxBytes)
        return fail(EFBIG);
    QByteArray bytes;
    bytes.reserve(total + spareBytes);
    bytes.resize(total);
    qint64 got = 0;
    while (got < total) {
        const qint64 n = readAt(bytes.data() + got, std::min(chunkBytes, total - got), got);
        if (n < 0)
            return false;
        if (n == 0)
            break; // shrank meanwhile: what was there
        got += n;
    }
    bytes.truncate(got);
    out = std::move(bytes);
    return true;
}

bool RegularFile::writeAll(const char *data, qint64 length)
{
    const int error = wholefile::writeAll(m_fd, data, size_t(length));
    return error == 0 || fail(error);
}

bool RegularFile::sync()
{
    return ::fsync(m_fd) == 0 || fail(errno);
}

QString RegularFile::reopenablePath() const
{
    if (m_fd < 0)
        return m_path;
    const QString own = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    struct stat viaProc;
    struct stat open;
    if (::stat(QFile::encodeName(own).constData(), &viaProc) != 0 || ::fstat(m_fd, &open) != 0
        || viaProc.st_ino != open.st_ino || viaProc.st_dev != open.st_dev)
        return m_path;
    return own;
}

void RegularFile::adviseSequential(qint64 offset, qint64 length) const
{
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, offset, length, POSIX_FADV_SEQUENTIAL);
}
