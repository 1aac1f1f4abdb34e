/*
 * Carries a save through one chain: open() makes the temporary, writeData() gathers and counts
 * bytes, flushBuffer() passes them on, and commit() compares the count with the size on disk
 * before the rename. The steps share a failure state that sticks: after the first error further
 * writes are refused and commit() only cleans up. The next accepted open() resets it.
 */
#include "CheckedSave.h"

#include "ErrnoText.h"
#include "LogSink.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace
{
// Small writes (an XML writer's) are gathered up to this before they reach the system.
constexpr qint64 bufferBytes = 256 * 1024;
} // namespace

void (*CheckedSave::testBeforeSizeCheck)(int fd) = nullptr;

CheckedSave::CheckedSave(const QString &target, int newMode)
    : m_target(target)
    , m_newMode(newMode)
{
}

CheckedSave::~CheckedSave() = default;

bool CheckedSave::fail(int error)
{
    // If a write fails with ENOSPC and a later step fails too, error() still says ENOSPC.
    if (!m_failed)
        m_error = error;
    m_failed = true;
    setErrorString(errorText());
    return false;
}

bool CheckedSave::open(OpenMode mode)
{
    // ReadWrite contains ReadOnly, so it is refused too. Opening again during a save marks that
    // save as failed, and its commit() then renames nothing.
    if ((mode & ReadOnly) || !(mode & WriteOnly) || m_file.isOpen())
        return fail(EINVAL);
    m_error = 0;
    m_failed = false;
    m_written = 0;
    m_buffer.clear();
    std::vector<std::string> removed;
    const int error = wholefile::create(QFile::encodeName(QFileInfo(m_target).absoluteFilePath()).toStdString(), links,
        mark, mode_t(m_newMode), &m_file, &removed);
    for (const std::string &name : removed)
        splog_d(QStringLiteral("[CheckedSave]: removed %1, left by a save that did not end")
                    .arg(QFile::decodeName(QByteArray::fromStdString(name))));
    if (error != 0)
        return fail(error);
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
    // Counts bytes still in the buffer as well, so the total matches the file's size only after a
    // flush. With 200 KiB waiting, another 100 KiB passes the limit and all 300 KiB go out
    // together.
    m_written += length;
    if (m_buffer.size() >= bufferBytes && !flushBuffer())
        return -1;
    return length;
}

bool CheckedSave::flushBuffer()
{
    if (!m_failed) {
        if (const int error = wholefile::writeAll(m_file.fd(), m_buffer.constData(), size_t(m_buffer.size())))
            fail(error);
    }
    m_buffer.clear();
    return !m_failed;
}

bool CheckedSave::commit()
{
    if (!m_failed && m_file.isOpen())
        flushBuffer();
#ifdef LV_TEST_HOOKS
    if (!m_failed && testBeforeSizeCheck)
        testBeforeSizeCheck(m_file.fd());
#endif
    // A size other than what was written would be a file cut short somewhere we cannot see.
    struct stat written;
    if (!m_failed && ::fstat(m_file.fd(), &written) != 0)
        fail(errno);
    else if (!m_failed && written.st_size != m_written)
        fail(wholefile::writtenShort);
    if (!m_failed) {
        if (const int error = wholefile::commit(m_file))
            fail(error);
    }
    if (m_failed) {
        cancelWriting();
        return false;
    }
    QIODevice::close();
    return true;
}

void CheckedSave::cancelWriting()
{
    // m_error and m_failed stay as they are, so the reason can still be read after the clean-up.
    wholefile::discard(m_file);
    m_buffer.clear();
    QIODevice::close();
}

QString CheckedSave::errorText() const
{
    if (!m_failed)
        return QString();
    return errnoText(m_error); // an errno's text, or a writer's own code's
}

bool writeFileChecked(const QString &path, const QByteArray &bytes, int newMode, int *error)
{
    CheckedSave file(path, newMode);
    // The order matters: a short write stops the chain before commit(), which would otherwise put
    // an incomplete file over the target.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        file.cancelWriting();
    if (error)
        *error = file.error();
    return written;
}
