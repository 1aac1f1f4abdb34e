#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include "FolderDescriptors.h"
#include "RegularFile.h"
#include "TsanAnnotations.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a reader ahead of the matcher found of one file: its key's digest, and its size and time as opened.
struct ReadAhead {
    quint64 digest = 0;
    qint64 size = -2; // -2: not read ahead; -1: read, but no key (unreadable, empty or changed while read)
    qint64 modifiedNs = 0;
};

// The files a walk keeps, held compactly until matching ends: a large tree's scan keeps hundreds of
// thousands of them, and a text path of its own for each costs several times the bytes of its name, paid
// again in page faults by the thread that walks. A chunk holds one folder's path once and the names of some
// of its files after it, as the file system's bytes (valid UTF-8: the walk skips any other name).
struct FileChunk : QSharedData {
    QByteArray folder; // with its closing '/'
    std::string names; // one after another
    std::vector<quint32> ends; // where each name ends in names
    std::vector<qint64> sizes; // each file's size in bytes when listed
    // The walk's descriptors of the folders it listed, shared by all its chunks; null for a path given as text.
    std::shared_ptr<FolderDescriptors> folders;
    // The folder as the walk listed it, so that it is known again when it is opened anew; and how many bytes of
    // folder name the chosen root, below which no link is followed.
    quint64 device = 0;
    quint64 inode = 0;
    qsizetype rootLength = 0;
    // One slot per file for the matcher's readers ahead, made on the controller's thread for the reading run
    // readAheadRun before any file of the chunk is handed to a reader; each slot is written by the one reader
    // of its file and read once the readers are done. A record beside each file rather than a table of them:
    // 200,000 entries of a table cost more than twice the bytes and an allocation each.
    std::unique_ptr<ReadAhead[]> readAhead;
    quint64 readAheadRun = 0;

    qsizetype count() const { return qsizetype(ends.size()); }
    QByteArrayView name(qsizetype index) const
    {
        const quint32 begin = index == 0 ? 0 : ends[size_t(index - 1)];
        return QByteArrayView(names.data() + begin, qsizetype(ends[size_t(index)] - begin));
    }
    void append(const char *name, size_t length, qint64 size)
    {
        names.append(name, length);
        ends.push_back(quint32(names.size()));
        sizes.push_back(size);
    }
};

using FileChunkPointer = QExplicitlySharedDataPointer<FileChunk>;

// The folder a reader opened its last file in, kept from one file to the next: files of one folder read one
// after another ask the walk's descriptors once.
struct OpenedFolder {
    QByteArray name;
    FolderDescriptors::Handle descriptor; // null: the folder is no longer the one walked, or is gone
};

// A walked file a reader has open, with its descriptor's share of the scan's budget, given back once it is
// closed.
struct OpenedFile {
    FolderDescriptors::Claim share; // before file: members go in reverse order, so the file closes first
    RegularFile file;

    bool isOpen() const { return file.isOpen(); }
    void close()
    {
        file.close();
        share.release();
    }
};

// One file of a chunk, as cheap to copy as a pointer; the chunk lives as long as any of its files.
class FilePath
{
public:
    FilePath() = default;
    FilePath(FileChunkPointer chunk, qsizetype index)
        : chunk(std::move(chunk))
        , index(quint32(index))
    {
    }
    // A path given as text, as callers outside the walk have it.
    FilePath(const QString &path);

    QByteArray toNative() const;
    QString toString() const;
    QString fileName() const;
    // The file name's bytes, as the file system knows them.
    QByteArrayView nativeName() const;
    // The name has a picture suffix (isImageFile), told without making a text of the path.
    bool isImage() const;
    // Opens a walked file relative to its folder's descriptor (regular files only, never blocking), never
    // through a link: the walk reports none, so a link there now stands in for what was walked. A folder the
    // walk's descriptors no longer hold is opened again below the chosen root without links, and must be the
    // folder walked; it is held from then on. folder is the last call's folder, kept by the caller. A path
    // given as text opens as RegularFile::openForReading does.
    // Where the scan's budget has no descriptor free, the open lets go of folder and waits for one to be given
    // back (FolderDescriptors::await), so the caller must hold no other open file of the scan; the share
    // file.share holds already (claimed ahead) is used first. Where the wait ends without one (stop, which may
    // be null), the file is counted (FolderDescriptors::shortfall). With wouldWait given it never waits: it
    // sets *wouldWait and fails where it would have, counting nothing.
    bool openForReading(OpenedFile &file, OpenedFolder &folder, const std::atomic_bool *stop = nullptr,
        bool *wouldWait = nullptr) const;
    // The file's slot for reading run run (FileChunk::readAhead): made when missing, on the thread that hands
    // files to the readers; found, or null, by the file's reader and once the readers are done.
    void makeReadAhead(quint64 run) const;
    ReadAhead *readAhead(quint64 run) const;
    // The walk's descriptors of the file's folder and its others; null for a path given as text.
    const std::shared_ptr<FolderDescriptors> &folderDescriptors() const;

    // The same file of the same chunk, or the same path.
    friend bool operator==(const FilePath &a, const FilePath &b)
    {
        return (a.chunk == b.chunk && a.index == b.index) || a.toNative() == b.toNative();
    }

private:
    // One try without waiting: the folder (held, or opened again), then the file in it.
    FolderDescriptors::Outcome openOnce(
        OpenedFile &file, OpenedFolder &folder, const char *entry, FolderDescriptors::Claim &spare) const;

    FileChunkPointer chunk;
    quint32 index = 0;
};

Q_DECLARE_TYPEINFO(FilePath, Q_RELOCATABLE_TYPE);

// One hand-over of the walk: chunks in walk order. It crosses from the walk's thread to the receiver's in a
// queued signal, and Qt's event queue orders the two with a lock a ThreadSanitizer build cannot see. So the
// type announces the hand-over itself: every copy or move publishes what it holds, and every reader (a copy,
// an accessor, the destructor) takes it up first. That covers each receiver, by value or by reference,
// without naming one slot; outside a TSan build the announcements are empty.
class FoundFiles
{
public:
    FoundFiles() = default;
    FoundFiles(const FoundFiles &other)
        : m_chunks(other.chunks())
        , m_count(other.count())
    {
        tsan::release(this);
    }
    FoundFiles(FoundFiles &&other) noexcept
    {
        tsan::acquire(&other);
        m_chunks = std::move(other.m_chunks);
        m_count = std::exchange(other.m_count, 0);
        tsan::release(&other);
        tsan::release(this);
    }
    FoundFiles &operator=(const FoundFiles &other)
    {
        if (this != &other) {
            tsan::acquire(this);
            m_chunks = other.chunks();
            m_count = other.count();
            tsan::release(this);
        }
        return *this;
    }
    FoundFiles &operator=(FoundFiles &&other) noexcept
    {
        if (this != &other) {
            tsan::acquire(this);
            tsan::acquire(&other);
            m_chunks = std::move(other.m_chunks);
            m_count = std::exchange(other.m_count, 0);
            tsan::release(&other);
            tsan::release(this);
        }
        return *this;
    }
    ~FoundFiles() { tsan::acquire(this); }

    const QList<FileChunkPointer> &chunks() const
    {
        tsan::acquire(const_cast<FoundFiles *>(this));
        return m_chunks;
    }
    qsizetype count() const
    {
        tsan::acquire(const_cast<FoundFiles *>(this));
        return m_count;
    }
    void add(FileChunkPointer chunk)
    {
        m_count += chunk->count();
        m_chunks.append(std::move(chunk));
    }
    // As text and sizes, in order: for callers that want a plain list of a batch.
    QStringList paths() const;
    QList<qlonglong> sizes() const;

private:
    QList<FileChunkPointer> m_chunks;
    qsizetype m_count = 0;
};

Q_DECLARE_METATYPE(FoundFiles)
