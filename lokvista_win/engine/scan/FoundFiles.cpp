#include "FoundFiles.h"

#include "FolderEntries.h"
#include "RegularFile.h"
#include "SharedConstants.h"

#include <QFile>

#include <cstring>
#include <iterator>

#include <fcntl.h>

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
    return chunk ? decodeFileName(chunk->folder, chunk->name(index)) : QString();
}

QString FilePath::fileName() const
{
    return chunk ? decodeFileName(nativeName()) : QString();
}

QByteArrayView FilePath::nativeName() const
{
    if (!chunk)
        return {};
    // A chunk made from a text path holds the whole path as its one name.
    const QByteArrayView name = chunk->name(index);
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? name : name.sliced(slash + 1);
}

void FilePath::makeReadAhead(quint64 run) const
{
    if (chunk && (chunk->readAheadRun != run || !chunk->readAhead)) {
        chunk->readAhead.reset(new ReadAhead[size_t(chunk->count())]);
        chunk->readAheadRun = run;
    }
}

ReadAhead *FilePath::readAhead(quint64 run) const
{
    if (!chunk || chunk->readAheadRun != run || !chunk->readAhead)
        return nullptr;
    return &chunk->readAhead[index];
}

const std::shared_ptr<FolderDescriptors> &FilePath::folderDescriptors() const
{
    static const std::shared_ptr<FolderDescriptors> none;
    return chunk ? chunk->folders : none;
}

bool FilePath::isImage() const
{
    if (!chunk)
        return false;
    const QByteArrayView name = chunk->name(index);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || name.indexOf('/', dot) >= 0)
        return false;
    const QByteArrayView suffix = name.sliced(dot);
    // Picture suffixes are short and ASCII: such a suffix is compared in place, without a text of its own.
    char16_t units[16];
    if (suffix.size() > qsizetype(std::size(units)))
        return isImageFile(decodeFileName(suffix));
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        if (uchar(suffix[i]) >= 0x80)
            return isImageFile(decodeFileName(suffix));
        units[i] = char16_t(uchar(suffix[i]));
    }
    return isImageFile(QString::fromRawData(reinterpret_cast<const QChar *>(units), suffix.size()));
}

bool FilePath::openForReading(RegularFile &file, OpenedFolder &folder, const FilePath *next) const
{
    if (!chunk)
        return file.openAt(AT_FDCWD, "");
    const QByteArrayView name = chunk->name(index);
    char entry[256]; // a name the walk listed is at most 255 bytes
    if (chunk->folders && name.size() < qsizetype(sizeof entry)) {
        if (folder.name.constData() != chunk->folder.constData() && folder.name != chunk->folder) {
            folder.name = chunk->folder;
            folder.descriptor = chunk->folders->find(chunk->folder);
            folder.opened = false;
        }
        if (!folder.descriptor && !folder.opened && next && next->chunk && next->chunk->folder == chunk->folder) {
            folder.opened = true; // once: a folder that cannot be opened is not tried again for each file
            folder.descriptor = chunk->folders->open(chunk->folder);
        }
        if (folder.descriptor) {
            std::memcpy(entry, name.data(), size_t(name.size()));
            entry[name.size()] = '\0';
            return file.openAt(folder.descriptor->descriptor(), entry);
        }
    }
    return file.openAt(AT_FDCWD, toNative().constData());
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
