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
#include "HandOver.h"
#include "RegularFile.h"
#include "store/FileNames.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// What a reader ahead of the matcher found of one file: nothing yet, nothing usable (unreadable, empty, changed
// since the walk or while read), or its key's digest.
enum class ReadAhead : quint8 { NotRead, NoKey, Keyed };

// The files a walk keeps, held compactly until matching ends: a large tree's scan keeps hundreds of
// thousands of them, and a text path of its own for each costs several times the bytes of its name, paid
// again in page faults by the thread that walks. A chunk holds some files of one folder: their names, and what
// the walk saw of each (size and modification time, from the one status it asked for).
struct FileChunk : QSharedData {
    FileNamesPointer files { new FileNames };
    std::vector<qint64> sizes; // each file's size in bytes when listed
    std::vector<qint64> modifiedNs; // and its modification time then, in nanoseconds since the epoch
    // The walk's descriptors of the folders it listed, shared by all its chunks; null for a path given as text,
    // of which the walk saw nothing.
    std::shared_ptr<FolderDescriptors> folders;
    // The folder as the walk listed it, so that it is known again when it is opened anew; and how many bytes of
    // folder name the chosen root, below which no link is followed.
    quint64 device = 0;
    quint64 inode = 0;
    qsizetype rootLength = 0;
    // One slot per file for the matcher's readers ahead, made on the controller's thread for the reading run
    // readAheadRun before any file of the chunk is handed to a reader; each slot is written by the one reader
    // of its file and read once the readers are done. The digest alone: the size and time a rule needs are the
    // walk's, since a file whose open disagrees with them is left out as changed. A record beside each file
    // rather than a table of them: 200,000 entries of a table cost more than twice the bytes and an allocation
    // each.
    std::unique_ptr<quint64[]> readDigests;
    std::unique_ptr<ReadAhead[]> readStates;
    quint64 readAheadRun = 0;

    qsizetype count() const { return files->count(); }
    QByteArrayView name(qsizetype index) const { return files->name(index); }
    const QByteArray &folder() const { return files->folder; }
    void append(const char *name, size_t length, qint64 size, qint64 modified)
    {
        files->names.append(name, length);
        files->ends.push_back(quint32(files->names.size()));
        sizes.push_back(size);
        modifiedNs.push_back(modified);
    }
    // A chunk of one path given as text, of which the walk saw nothing (folders stays null).
    static QExplicitlySharedDataPointer<FileChunk> ofPath(const QString &path, qint64 size);
    // Once no file joins any more: the slack of its growth goes back.
    void shrink()
    {
        files->names.shrink_to_fit();
        files->ends.shrink_to_fit();
        sizes.shrink_to_fit();
        modifiedNs.shrink_to_fit();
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
    DescriptorBudget::Claim share; // before file: members go in reverse order, so the file closes first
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
    // back (DescriptorBudget::await), so the caller must hold no other open file of the scan; the share
    // file.share holds already (claimed ahead) is used first. Where the wait ends without one (stop, which may
    // be null), the file is counted (DescriptorBudget::shortfall). With wouldWait given it never waits: it
    // sets *wouldWait and fails where it would have, counting nothing.
    bool openForReading(OpenedFile &file, OpenedFolder &folder, const std::atomic_bool *stop = nullptr,
        bool *wouldWait = nullptr) const;
    // The file's slot for reading run run (FileChunk::readDigests): made when missing, on the thread that hands
    // files to the readers; written by the file's reader, and read once the readers are done (NotRead where the
    // run made no slot).
    void makeReadAhead(quint64 run) const;
    void setReadAhead(quint64 run, ReadAhead state, quint64 digest) const;
    ReadAhead readAhead(quint64 run, quint64 *digest) const;
    // What the walk saw of the file; false for a path given as text, of which it saw nothing.
    bool walked() const { return chunk && chunk->folders; }
    qint64 walkedSize() const { return chunk ? chunk->sizes[index] : -1; }
    qint64 walkedModifiedNs() const { return chunk ? chunk->modifiedNs[index] : 0; }
    // The names the file's name is kept in, and its index there: what the result store keeps of it.
    const FileNamesPointer &names() const;
    qsizetype nameIndex() const { return qsizetype(index); }
    const QExplicitlySharedDataPointer<FileChunk> &chunkPointer() const { return chunk; }
    // The walk's descriptors of the file's folder and its others; null for a path given as text.
    const std::shared_ptr<FolderDescriptors> &folderDescriptors() const;

    // The same file of the same chunk, or the same path.
    friend bool operator==(const FilePath &a, const FilePath &b)
    {
        return (a.chunk == b.chunk && a.index == b.index) || a.toNative() == b.toNative();
    }

private:
    // One try without waiting: the folder (held, or opened again), then the file in it.
    DescriptorBudget::Outcome openOnce(
        OpenedFile &file, OpenedFolder &folder, const char *entry, DescriptorBudget::Claim &spare) const;

    FileChunkPointer chunk;
    quint32 index = 0;
};

Q_DECLARE_TYPEINFO(FilePath, Q_RELOCATABLE_TYPE);

// Every chunk a walk handed on, in the order they came, their files numbered as WalkNames numbers them: the size
// groups name a file by its number (32 bits) instead of a record of their own.
class WalkedFiles
{
public:
    // The chunk's files take the next numbers; the first of them is returned.
    quint32 add(FileChunkPointer chunk)
    {
        const quint32 first = m_names.add(chunk->files);
        m_chunks.push_back(std::move(chunk));
        return first;
    }
    quint32 count() const { return m_names.total; }
    FilePath file(quint32 number) const
    {
        const auto [chunk, index] = m_names.locate(number);
        return FilePath(m_chunks[chunk], index);
    }
    // The names of every chunk, numbered alike: what the result store keeps of the walk.
    const WalkNames &names() const { return m_names; }
    void clear()
    {
        m_chunks = {};
        m_names = WalkNames {};
    }

private:
    std::vector<FileChunkPointer> m_chunks;
    WalkNames m_names;
};

// One hand-over of the walk: chunks in walk order. It crosses from the walk's thread to the receiver's in a
// queued signal, and Qt's event queue orders the two with a lock a ThreadSanitizer build cannot see: the chunks
// travel in a Carried, whose copies and moves announce the hand-over for each receiver, by value or by reference.
class FoundFiles
{
public:
    const QList<FileChunkPointer> &chunks() const { return m_batch.read().chunks; }
    qsizetype count() const { return m_batch.read().count; }
    void add(FileChunkPointer chunk)
    {
        m_batch.update([&chunk](Batch &batch) {
            batch.count += chunk->count();
            batch.chunks.append(std::move(chunk));
        });
    }
    // As text and sizes, in order: for callers that want a plain list of a batch.
    QStringList paths() const;
    QList<qlonglong> sizes() const;

private:
    struct Batch {
        QList<FileChunkPointer> chunks;
        qsizetype count = 0;
    };
    Carried<Batch> m_batch;
};

Q_DECLARE_METATYPE(FoundFiles)
