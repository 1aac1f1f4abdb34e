#include "CheckedSave.h"

#include "LogSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Names another process's clean-up may take a fresh temporary before it is locked; it is made again then.
constexpr int creationAttempts = 8;
// Small writes (an XML writer's) are gathered up to this before they reach the system.
constexpr qint64 bufferBytes = 256 * 1024;

// Removes the file at path when it is a regular file of ours that nobody holds locked.
void removeUnheld(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened;
    const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid();
    // Unlinked only while locked, and only the very file that was locked.
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now;
        if (::lstat(name.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino
            && ::unlink(name.constData()) == 0)
            splog_d(QStringLiteral("[CheckedSave]: removed %1, left by a save that did not end").arg(path));
    }
    ::close(fd);
}
} // namespace

CheckedSave::CheckedSave(const QString &target)
    : m_target(target)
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
    const QFileInfo target(m_target);
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < creationAttempts && !m_file.isOpen(); ++attempt) {
        if (!m_file.createTemporary(target.absolutePath(), prefix))
            return fail(m_file.error());
        struct stat st;
        if (::flock(m_file.descriptor(), LOCK_EX) != 0 || ::fstat(m_file.descriptor(), &st) != 0) {
            const int error = errno;
            cancelWriting();
            return fail(error);
        }
        if (st.st_nlink == 0)
            m_file.close();
    }
    if (!m_file.isOpen())
        return fail(EEXIST);
    // The file it replaces keeps its mode (a new one keeps the temporary's, private to its owner).
    struct stat old;
    if (::stat(QFile::encodeName(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_file.descriptor(), old.st_mode & 07777);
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

bool writeFileChecked(const QString &path, const QByteArray &bytes, int *error)
{
    CheckedSave file(path);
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
    const QRegularExpression leftover(QStringLiteral("^\\.%1\\.[A-Za-z0-9]{6}(\\.lock|\\.check|\\.[A-Za-z0-9]{6})?$")
                                          .arg(QRegularExpression::escape(info.fileName())));
    const QDir folder(info.absolutePath());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            removeUnheld(folder.filePath(name));
    }
}

QString writeErrorText(int code)
{
    switch (code) {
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
