#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file replaced whole or not at all, by our own writer, so that a failure is known by the system's own
// error number: the bytes go to a temporary beside the target (".<name>.XXXXXX", mode of the file it replaces),
// are flushed to the disk and its size checked, and only then renamed over the target. On any failure the temporary
// is removed and the target stays byte for byte. While it is written, the temporary is held under an
// exclusive flock: a clean-up run by another process (removeStaleTemporaries) leaves it alone, and one left by
// a writer that was killed is free to go. Not shared between threads.
//
//     CheckedSave file(path);
//     if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
//         report(file.error());
class CheckedSave : public QIODevice
{
public:
    explicit CheckedSave(const QString &target);
    ~CheckedSave() override;

    // WriteOnly: removes stale temporaries of the target, then makes its own. Writes are gathered in a buffer
    // of this class (Unbuffered is added for QIODevice's own).
    bool open(OpenMode mode) override;
    // Flushes, checks the size on disk, renames over the target. False (error() says why) leaves the target as it was.
    bool commit();
    void cancelWriting();
    bool isSequential() const override { return true; }

    // errno of the first failure; 0 when none, or when the file on disk is not as long as what was written.
    int error() const { return m_error; }
    // The first failure in the system's words (English), for the log.
    QString errorText() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool fail(int error);
    bool flushBuffer();

    QString m_target;
    RegularFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    int m_error = 0;
    bool m_failed = false;
};

// The whole of bytes to path through a CheckedSave. *error (may be null) gets its error().
bool writeFileChecked(const QString &path, const QByteArray &bytes, int *error = nullptr);

// Removes the temporaries of target that a writer left behind, killed while saving: ".<name>.XXXXXX" and the
// ".lock" and ".check" files made beside such a name, each only when no living process holds a flock on it.
void removeStaleTemporaries(const QString &target);

// A failed write's reason in the user's language: short texts of our own for the reasons a user can act on
// (no space, quota, file too large, permission, read-only volume, disk error), the system's text otherwise.
QString writeErrorText(int code);
