#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>

// What the file system says of one item, read with lstat: a link is reported as a link, never followed.
struct FileStatus {
    enum Kind { Missing, File, Folder, Link, Other };

    Kind kind = Missing;
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since the epoch
    // The user id that owns it: who, besides root, may change its bytes or its mode. (uid_t)-1, which names no
    // user, when nothing was read.
    static constexpr quint32 noOwner = quint32(-1);
    quint32 owner = noOwner;
    int error = 0; // errno when the item could not be read (ENOENT when it is gone)

    // Any length: a path of PATH_MAX bytes or more, which the kernel takes in no single lookup, is looked at
    // from its folder, reached in steps as beneath reaches it (a link on the way fails with ELOOP or ENOTDIR).
    static FileStatus of(const QString &path);
    // The entry name of the open folder whose descriptor is given.
    static FileStatus at(int folder, const char *name);
    // What an open descriptor names (fstat).
    static FileStatus ofDescriptor(int fd);
    // Both are there and are one item of the file system (the same path, a hard link, a bind mount).
    bool isSameItem(const FileStatus &other) const
    {
        return kind != Missing && other.kind != Missing && device == other.device && inode == other.inode;
    }

    // Gone is ENOENT alone: any other failure to look (EACCES where the folder lost its search permission, EIO)
    // says nothing of whether the item stands.
    bool isGone() const { return kind == Missing && error == ENOENT; }
    // The one answer to "is the checked item still here": this status, the one look just taken at a name,
    // against the item that was checked under it (its device and inode). NotKnown leaves the errno in error.
    enum Presence { Same, Gone, Replaced, NotKnown };
    Presence against(quint64 checkedDevice, quint64 checkedInode) const
    {
        if (kind == Missing)
            return error == ENOENT ? Gone : NotKnown;
        return device == checkedDevice && inode == checkedInode ? Same : Replaced;
    }
    Presence against(const FileStatus &checked) const { return against(checked.device, checked.inode); }
};

// A user's regular file, opened by its name's bytes, owning its descriptor. Opening never blocks and never
// reads anything but a regular file: the open is non-blocking (a FIFO would wait for a writer) and the
// descriptor is checked with fstat before anything is read. Reads and writes go on
// after EINTR and after short transfers. Not shared between threads while one of them opens or closes it.
class RegularFile
{
public:
    enum Links { FollowLinks, RefuseLinks };
    static constexpr qint64 chunkBytes = 4LL * 1024 * 1024;

    RegularFile() = default;
    explicit RegularFile(const QString &path, Links links = FollowLinks) { openForReading(path, links); }
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile() { close(); }

    // False for anything but a regular file (with RefuseLinks also for a link to one); error() says why. Any
    // length, as FileStatus::of.
    bool openForReading(const QString &path, Links links = FollowLinks);
    // The same, for the entry name of the open folder whose descriptor is given: the kernel looks up that one
    // name instead of every folder of a path. path() stays empty.
    bool openAt(int folder, const char *name, Links links = FollowLinks);
    // A file that did not exist, created for writing with the mode given; never through a link.
    bool createNew(const QString &path, int mode = 0600);
    // A new file named name in the open folder whose descriptor is given, for writing, with the mode given;
    // never through a link, and never over anything that holds the name (EEXIST). path() is that name.
    bool createAt(int folder, const char *name, int mode = 0600);
    // False when the system reports an error on closing (a write that did not reach the disk).
    bool close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }
    // errno of the last failure; EINVAL with isNotRegular() when an open found another kind of item.
    int error() const { return m_error; }
    bool isNotRegular() const { return m_notRegular; }
    QString errorText() const;

    // fstat of the open file; kind Missing when nothing is open.
    FileStatus status() const;
    // Its status when openForReading or openAt opened it, without asking again: its device and inode stay those
    // of the open file; kind Missing when nothing was opened for reading.
    FileStatus openedStatus() const { return m_fd >= 0 ? m_opened : FileStatus(); }
    // Current size; -1 when nothing is open.
    qint64 size() const;
    // The size when openForReading opened it, without asking again; -1 when nothing was opened for reading.
    qint64 openedSize() const { return m_fd >= 0 ? m_openedSize : -1; }
    // Its modification time then, in nanoseconds since the epoch; 0 when nothing was opened for reading.
    qint64 openedModifiedNs() const { return m_fd >= 0 ? m_openedModifiedNs : 0; }
    // length bytes at offset, fewer only at the end of the file; -1 on a read error.
    qint64 readAt(char *buffer, qint64 length, qint64 offset) const;
    // The whole file as it is now, from its start in chunks; a file that shrinks meanwhile gives what was
    // there. False (out empty) on a read error or when the file holds more than maxBytes. Room for spareBytes
    // more is kept after them, so a caller that appends as many moves nothing. Throws std::bad_alloc when the
    // buffer cannot be had.
    bool readAll(QByteArray &out, qint64 maxBytes, qint64 spareBytes = 0) const;
    bool writeAll(const char *data, qint64 length);
    bool writeAll(const QByteArray &data) { return writeAll(data.constData(), data.size()); }
    bool sync();
    // A name that opens this very file again, for libraries that take a name rather than a descriptor: they
    // read the regular file that was checked, even if its name has since been given to a FIFO. The path
    // itself where the system offers no such name.
    QString reopenablePath() const;
    // The bytes from offset (length 0: to the end) will be read once, front to back.
    void adviseSequential(qint64 offset = 0, qint64 length = 0) const;

private:
    void restart(const QString &path);
    bool fail(int error) const;
    bool openReadOnly(int folder, const char *name, Links links);

    int m_fd = -1;
    QString m_path;
    mutable int m_error = 0;
    bool m_notRegular = false;
    qint64 m_openedSize = -1;
    qint64 m_openedModifiedNs = 0;
    FileStatus m_opened;
};
