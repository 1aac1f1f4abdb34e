#pragma once

#include "WholeFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file replaced whole or not at all, by the rule every writer of ours keeps (WholeFile.h), so that a failure
// is known by the system's own error number: the bytes go to a temporary beside the target
// (".<name>.lokvista-XXXXXX", locked while written), are flushed to the disk and their size checked, and only
// then renamed over the target. On any failure the temporary is removed and the target stays byte for byte. A
// target that is read-only (its mode lets nobody write it, or this user may not) is refused, root included, and
// a link there is followed only to the user's own file or where nothing stands yet (links).
// Not shared between threads.
//
//     CheckedSave file(path, CheckedSave::documentMode);
//     if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
//         report(file.error());
class CheckedSave : public QIODevice
{
public:
    // The mode of a new file, before the umask: one only its owner reads (settings that name the user's
    // folders), or a document as any program makes one.
    static constexpr int privateMode = 0600;
    static constexpr int documentMode = 0666;

    CheckedSave(const QString &target, int newMode);
    ~CheckedSave() override;

    // The word in every temporary's name that tells it from a user's file.
    static constexpr char mark[] = "lokvista";
    // Settings and projects alike: a user who keeps the file elsewhere through a link keeps the link.
    static constexpr wholefile::Links links = wholefile::Links::FollowOwn;

    // WriteOnly: removes what killed saves of the target left, then makes its own temporary. Writes are
    // gathered in a buffer of this class (Unbuffered is added for QIODevice's own).
    bool open(OpenMode mode) override;
    // Flushes, checks the size on disk, renames over the target. False (error() says why) leaves the target as it was.
    bool commit();
    void cancelWriting();
    bool isSequential() const override { return true; }

    // errno of the first failure, or a code of wholefile's (readOnlyTarget, foreignLinkTarget, ...; writtenShort
    // when the file on disk is not as long as what was written); 0 when none.
    int error() const { return m_error; }
    // The bytes handed to write() since open().
    qint64 bytesWritten() const { return m_written; }
    // The first failure in the system's words (English), for the log.
    QString errorText() const;

    // Called in a test build only, with the temporary's descriptor, right before its size is checked: a test can
    // cut the file short there, as no real volume does on request.
    static void (*testBeforeSizeCheck)(int fd);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool fail(int error);
    bool flushBuffer();

    QString m_target;
    int m_newMode;
    wholefile::Temporary m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    int m_error = 0;
    bool m_failed = false;
};

// The whole of bytes to path through a CheckedSave. *error (may be null) gets its error().
bool writeFileChecked(const QString &path, const QByteArray &bytes, int newMode, int *error = nullptr);
