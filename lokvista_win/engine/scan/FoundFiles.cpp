#include "FoundFiles.h"

#include "FolderEntries.h"

#include <QFile>

FilePath::FilePath(const QString &path)
    : chunk(new FileChunk)
{
    const QByteArray native = QFile::encodeName(path);
    chunk->append(native.constData(), size_t(native.size()), 0);
}

QByteArray FilePath::toNative() const
{
    if (!chunk)
        return {};
    const QByteArrayView name = chunk->name(index);
    QByteArray native;
    native.reserve(chunk->folder.size() + name.size());
    native.append(chunk->folder);
    native.append(name);
    return native;
}

QString FilePath::toString() const
{
    return chunk ? decodeFileName(toNative()) : QString();
}

QString FilePath::fileName() const
{
    if (!chunk)
        return {};
    // A chunk made from a text path holds the whole path as its one name.
    const QByteArrayView name = chunk->name(index);
    const qsizetype slash = name.lastIndexOf('/');
    return decodeFileName(slash < 0 ? name : name.sliced(slash + 1));
}

QStringList FoundFiles::paths() const
{
    QStringList list;
    list.reserve(count());
    for (const FileChunkPointer &chunk : chunks()) {
        for (qsizetype i = 0; i < chunk->count(); ++i)
            list.append(FilePath(chunk, i).toString());
    }
    return list;
}

QList<qlonglong> FoundFiles::sizes() const
{
    QList<qlonglong> list;
    list.reserve(count());
    for (const FileChunkPointer &chunk : chunks())
        list.append(QList<qlonglong>(chunk->sizes.cbegin(), chunk->sizes.cend()));
    return list;
}
