#include "CheckedSave.h"

#include "FileLock.h"
#include "LogSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// Names another process's clean-up may take a fresh temporary before it is locked; it is made again then.
constexpr int creationAttempts = 8;
// Free names tried for one temporary: six letters of 62 are taken by chance almost never.
constexpr int nameAttempts = 100;
// The letters that end every temporary's name.
constexpr int randomLength = 6;
// Small writes (an XML writer's) are gathered up to this before they reach the system.
constexpr qint64 bufferBytes = 256 * 1024;

bool isRandomLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".<name>." as the bytes of a file name; shortened when the temporary's whole name would pass the folder's
// limit: cut where a character starts and followed by a hash of the whole name, so two long names that begin
// alike still get prefixes of their own, and the next save of the same target finds its leftovers.
QByteArray temporaryPrefix(const QByteArray &folder, const QByteArray &name)
{
    long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const int fixed = 2 + randomLength;
    if (name.size() + fixed <= limit)
        return '.' + name + '.';
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const QByteArray tag = '~' + QByteArray::number(hash, 16).rightJustified(8, '0');
    int keep = qMax(0, int(limit) - fixed - int(tag.size()));
    while (keep > 0 && (static_cast<unsigned char>(name.at(keep)) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + tag + '.';
}

QByteArray prefixOf(const QString &target)
{
    const QFileInfo info(target);
    return temporaryPrefix(QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName()));
}

} // namespace

CheckedSave::CheckedSave(const QString &target, int newMode)
    : m_target(target)
    , m_newMode(newMode)
{
}

CheckedSave::~CheckedSave()
{
    if (m_file.isOpen())
        cancelWriting();
}

bool CheckedSave::fail(int error)
{
    if (!m_failed)
        m_error = error;
    m_failed = true;
    setErrorString(errorText());
    return false;
}

bool CheckedSave::createLocked(const QString &prefix)
{
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < randomLength; ++i)
            name += QLatin1Char(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(
                    62)]);
        // Exclusive and never through a link; the umask takes its part of the mode, as for any new file.
        if (m_file.createNew(name, m_newMode))
            break;
        if (m_file.error() != EEXIST)
            return false;
    }
    if (!m_file.isOpen())
        return false;
    const int lock = FileLock::tryExclusive(m_file.descriptor());
    if (lock != 0 && !FileLock::unavailable(lock)) {
        // EWOULDBLOCK: a clean-up took it for a leftover; it goes with that clean-up, and another is made.
        if (lock != EWOULDBLOCK)
            ::unlink(QFile::encodeName(m_file.path()).constData());
        m_file.close();
        return lock == EWOULDBLOCK || fail(lock);
    }
    // A clean-up that locked and removed it before we did leaves a file without a name.
    struct stat st;
    if (::fstat(m_file.descriptor(), &st) != 0) {
        const int error = errno;
        cancelWriting();
        return fail(error);
    }
    if (st.st_nlink == 0)
        m_file.close();
    return true;
}

bool CheckedSave::open(OpenMode mode)
{
    if ((mode & ReadOnly) || !(mode & WriteOnly) || m_file.isOpen())
        return fail(EINVAL);
    m_error = 0;
    m_failed = false;
    m_written = 0;
    m_buffer.clear();
    // A link is followed, not replaced: the file it names gets the bytes.
    const QFileInfo link(m_target);
    if (link.isSymLink() && !link.canonicalFilePath().isEmpty())
        m_target = link.canonicalFilePath();
    removeStaleTemporaries(m_target);
    const QString prefix = QDir(QFileInfo(m_target).absolutePath()).filePath(QFile::decodeName(prefixOf(m_target)));
    for (int attempt = 0; attempt < creationAttempts && !m_file.isOpen(); ++attempt) {
        if (!createLocked(prefix))
            return m_failed ? false : fail(m_file.error());
    }
    if (!m_file.isOpen())
        return fail(EAGAIN);
    // The file it replaces keeps its permissions, never its set-id bits: the bytes are new.
    struct stat old;
    if (::stat(QFile::encodeName(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_file.descriptor(), old.st_mode & 0777);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 CheckedSave::readData(char *, qint64)
{
    return -1;
}

qint64 CheckedSave::writeData(const char *data, qint64 length)
{
    if (m_failed || !m_file.isOpen())
        return -1;
    m_buffer.append(data, length);
    m_written += length;
    if (m_buffer.size() >= bufferBytes && !flushBuffer())
        return -1;
    return length;
}

bool CheckedSave::flushBuffer()
{
    if (!m_failed && !m_file.writeAll(m_buffer))
        fail(m_file.error());
    m_buffer.clear();
    return !m_failed;
}

bool CheckedSave::commit()
{
    if (!m_failed && m_file.isOpen() && flushBuffer() && !m_file.sync())
        fail(m_file.error());
    // A size other than what was written would be a file cut short somewhere we cannot see.
    if (!m_failed && m_file.size() != m_written)
        fail(0);
    const QByteArray temporary = QFile::encodeName(m_file.path());
    if (!m_failed && ::rename(temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(errno);
    if (m_failed) {
        cancelWriting();
        return false;
    }
    // In place, its bytes on disk since the sync: closing only releases the lock.
    m_file.close();
    QIODevice::close();
    return true;
}

void CheckedSave::cancelWriting()
{
    if (m_file.isOpen()) {
        // Removed while still locked, so no clean-up elsewhere meets it half gone.
        ::unlink(QFile::encodeName(m_file.path()).constData());
        m_file.close();
    }
    m_buffer.clear();
    QIODevice::close();
}

QString CheckedSave::errorText() const
{
    if (!m_failed)
        return QString();
    if (m_error == 0)
        return QStringLiteral("the file on disk is not as long as what was written");
    return errnoText(m_error);
}

bool writeFileChecked(const QString &path, const QByteArray &bytes, int newMode, int *error)
{
    CheckedSave file(path, newMode);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        file.cancelWriting();
    if (error)
        *error = file.error();
    return written;
}

void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QByteArray prefix = prefixOf(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + randomLength && name.startsWith(prefix)
            && std::all_of(name.cbegin() + prefix.size(), name.cend(), isRandomLetter))
            removeIfAbandoned(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
}

bool removeIfAbandoned(int folder, const char *entry)
{
    const int fd = ::openat(folder, entry, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    struct stat named;
    // Unlinked only while locked, and only the very file that was locked, not what took its name meanwhile.
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
        && FileLock::tryExclusive(fd) == 0 && ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && ::unlinkat(folder, entry, 0) == 0;
    ::close(fd);
    if (removed)
        splog_d(
            QStringLiteral("[CheckedSave]: removed %1, left by a save that did not end").arg(QFile::decodeName(entry)));
    return removed;
}

int folderStateError(const QString &folder, qint64 neededBytes)
{
    // Where the folder is still to be made, its nearest existing parent decides.
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat st;
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT || existing == QLatin1String("/"))
            return error;
        existing = QFileInfo(existing).path();
    }
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    const QByteArray name = QFile::encodeName(existing);
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return errno;
    struct statvfs volume;
    if (::statvfs(name.constData(), &volume) != 0)
        return 0;
    // The blocks kept for the administrator are free to root alone.
    const unsigned long long blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
    const unsigned long long freeBytes = blocks * volume.f_frsize;
    if (freeBytes < static_cast<unsigned long long>(qMax<qint64>(neededBytes, 0))
        || (volume.f_files > 0 && volume.f_favail == 0))
        return ENOSPC;
    return 0;
}

QString writeErrorText(int code)
{
    switch (code) {
    case 0:
        return QCoreApplication::translate("CheckedSave", "the system gave no reason for the failure");
    case ENOSPC:
        return QCoreApplication::translate("CheckedSave", "there is no space left on the volume");
    case EDQUOT:
        return QCoreApplication::translate("CheckedSave", "the disk quota is used up");
    case EFBIG:
        return QCoreApplication::translate("CheckedSave", "the file is larger than the system allows");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("CheckedSave", "permission was denied");
    case EROFS:
        return QCoreApplication::translate("CheckedSave", "the volume is read-only");
    case EIO:
        return QCoreApplication::translate("CheckedSave", "the disk reported a read or write error");
    default:
        return errnoText(code);
    }
}
