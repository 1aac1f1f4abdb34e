#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// A file name's bytes as text. Unlike QFile::decodeName, a leading U+FEFF stays part of the name, so every
// valid UTF-8 name comes back to its own bytes through QFile::encodeName; invalid UTF-8 does not (test
// the round trip before using such a name).
QString decodeFileName(QByteArrayView bytes);
// The same of a folder's bytes followed by a name's, decoded into one string without joining the bytes first.
QString decodeFileName(QByteArrayView folder, QByteArrayView name);

// One entry of a folder, as the folder's own listing has it.
struct FolderEntry {
    QByteArray name; // the bytes the file system knows
    FileStatus status; // links are reported as links; kind Missing when the entry went meanwhile
    bool isHidden() const { return name.startsWith('.'); }
    QString decodedName() const { return decodeFileName(name); }
};

// Lists one folder, every entry but "." and "..", each with its kind. The folder stays open while the
// object lives, so descriptor() can name its entries in *at calls even if the folder is moved meanwhile.
class FolderEntries
{
public:
    // NamesOnly takes the kind from the listing where it has one and fills nothing else.
    enum Detail { NamesOnly, WithStatus };
    enum Links { FollowLinks, RefuseLinks };

    explicit FolderEntries(const QString &folder, Detail detail = WithStatus, Links links = FollowLinks);
    // The folder open at descriptor (which stays the caller's): what is listed is that very folder, whatever
    // its path names by now.
    FolderEntries(int descriptor, Detail detail);
    FolderEntries(const FolderEntries &) = delete;
    FolderEntries &operator=(const FolderEntries &) = delete;
    ~FolderEntries();

    // True when the folder was opened and read to its end; otherwise error() holds the errno (ENOTDIR for
    // a file, and for a link with RefuseLinks).
    bool isListed() const { return m_listed; }
    int error() const { return m_error; }
    int descriptor() const;
    const std::vector<FolderEntry> &entries() const { return m_entries; }

private:
    void list(int fd, Detail detail);

    void *m_dir = nullptr; // DIR *
    std::vector<FolderEntry> m_entries;
    int m_error = 0;
    bool m_listed = false;
};
