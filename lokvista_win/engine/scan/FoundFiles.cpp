#include "FoundFiles.h"

#include "FolderEntries.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TLogger.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <fcntl.h>

FileChunkPointer FileChunk::ofPath(const QString &path, qint64 size)
{
    FileChunkPointer chunk(new FileChunk);
    const QByteArray native = QFile::encodeName(path);
    chunk->append(native.constData(), size_t(native.size()), size, 0);
    return chunk;
}

FilePath::FilePath(const QString &path)
    : chunk(FileChunk::ofPath(path, 0))
{
}

QByteArray FilePath::toNative() const
{
    if (!chunk)
        return {};
    const QByteArrayView name = chunk->name(index);
    QByteArray native;
    native.reserve(chunk->folder().size() + name.size());
    native.append(chunk->folder());
    native.append(name);
    return native;
}

QString FilePath::toString() const
{
    return chunk ? chunk->files->path(index) : QString();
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
    if (chunk && (chunk->readAheadRun != run || !chunk->readStates)) {
        const size_t count = size_t(chunk->count());
        chunk->readDigests.reset(new quint64[count]);
        chunk->readStates.reset(new ReadAhead[count]);
        std::fill_n(chunk->readStates.get(), count, ReadAhead::NotRead);
        chunk->readAheadRun = run;
    }
}

void FilePath::setReadAhead(quint64 run, ReadAhead state, quint64 digest) const
{
    if (!chunk || chunk->readAheadRun != run || !chunk->readStates)
        return;
    chunk->readDigests[index] = digest;
    chunk->readStates[index] = state;
}

ReadAhead FilePath::readAhead(quint64 run, quint64 *digest) const
{
    if (!chunk || chunk->readAheadRun != run || !chunk->readStates)
        return ReadAhead::NotRead;
    *digest = chunk->readDigests[index];
    return chunk->readStates[index];
}

const FileNamesPointer &FilePath::names() const
{
    static const FileNamesPointer none;
    return chunk ? chunk->files : none;
}

const std::shared_ptr<FolderDescriptors> &FilePath::folderDescriptors() const
{
    static const std::shared_ptr<FolderDescriptors> none;
    return chunk ? chunk->folders : none;
}

namespace
{
// isImageFile of a suffix (from its dot on), remembered: a scan asks it of every file without a duplicate, and
// its names share a few suffixes, each of which isImageFile would compare with every picture suffix again. The
// suffix table is constant, so an answer once given holds for the life of the program.
bool isImageSuffix(QByteArrayView suffix)
{
    struct Known {
        char bytes[15];
        quint8 size;
        bool image;
    };
    thread_local Known known[32];
    thread_local int used = 0;
    thread_local int next = 0;
    if (suffix.size() > qsizetype(sizeof Known::bytes))
        return isImageFile(decodeFileName(suffix));
    for (int i = 0; i < used; ++i) {
        if (known[i].size == suffix.size() && std::memcmp(known[i].bytes, suffix.data(), size_t(suffix.size())) == 0)
            return known[i].image;
    }
    Known &entry = known[next];
    next = (next + 1) % int(std::size(known));
    used = std::max(used, next == 0 ? int(std::size(known)) : next);
    std::memcpy(entry.bytes, suffix.data(), size_t(suffix.size()));
    entry.size = quint8(suffix.size());
    entry.image = isImageFile(decodeFileName(suffix));
    return entry.image;
}
} // namespace

bool FilePath::isImage() const
{
    if (!chunk)
        return false;
    const QByteArrayView name = chunk->name(index);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || name.indexOf('/', dot) >= 0)
        return false;
    return isImageSuffix(name.sliced(dot));
}

bool FilePath::openForReading(
    OpenedFile &file, OpenedFolder &folder, const std::atomic_bool *stop, bool *wouldWait) const
{
    if (!chunk)
        return file.file.openAt(AT_FDCWD, "");
    FolderDescriptors *const folders = chunk->folders.get();
    if (!folders)
        return file.file.openAt(AT_FDCWD, toNative().constData());
    const QByteArrayView name = chunk->name(index);
    char entry[256]; // a name the walk listed is at most 255 bytes
    if (name.size() >= qsizetype(sizeof entry))
        return false;
    std::memcpy(entry, name.data(), size_t(name.size()));
    entry[name.size()] = '\0';
    // What a wait gave, for the next try's opens: the file's, and its folder's and its root's where the cache
    // let those go meanwhile. Each try after a wait has one more in hand, up to the three a try may use or all
    // the budget holds. A try with all the budget in hand fails only where another thread held a folder of the
    // cache for a moment (its handle keeps the descriptor), before it waits itself: it is tried again. A file
    // and its folder at once are more than a budget of one holds: nothing would come of a wait.
    DescriptorBudget::Claim spare;
    int inHand = 0;
    for (;;) {
        const DescriptorBudget::Outcome outcome = openOnce(file, folder, entry, spare);
        if (outcome != DescriptorBudget::Short)
            return outcome == DescriptorBudget::Opened;
        if (wouldWait) {
            *wouldWait = true;
            return false;
        }
        // Nothing of the budget is held while waiting: the folder goes (the cache may still hold it).
        folder = OpenedFolder {};
        spare.release();
        file.share.release();
        const int budget = folders->budget().capacity();
        inHand = std::min({ inHand + 1, 3, budget });
        if (budget >= 2)
            spare = folders->budget().await(inHand, stop);
        if (!spare) {
            ++folders->budget().shortfall().files;
            return false;
        }
    }
}

DescriptorBudget::Outcome FilePath::openOnce(
    OpenedFile &file, OpenedFolder &folder, const char *entry, DescriptorBudget::Claim &spare) const
{
    FolderDescriptors *const folders = chunk->folders.get();
    const QByteArray &chunkFolder = chunk->folder();
    if (folder.name.constData() != chunkFolder.constData() && folder.name != chunkFolder) {
        folder.name = chunkFolder;
        folder.descriptor = folders->find(chunkFolder);
        if (!folder.descriptor) {
            DescriptorBudget::Outcome outcome = DescriptorBudget::Failed;
            folder.descriptor
                = folders->reopen(chunkFolder, chunk->rootLength, chunk->device, chunk->inode, &outcome, &spare);
            if (outcome == DescriptorBudget::Short) {
                folder.name.clear(); // asked again on the next try
                return outcome;
            }
            if (outcome == DescriptorBudget::Elsewhere) {
                splog_d(QStringLiteral("[FilePath]: not read: its folder is no longer the one walked: %1")
                            .arg(decodeFileName(chunkFolder)));
            }
        }
    }
    if (!folder.descriptor)
        return DescriptorBudget::Failed;
    const DescriptorBudget::Outcome outcome
        = folders->budget().openFile(file.file, folder.descriptor->descriptor(), entry, file.share, &spare);
    if (outcome == DescriptorBudget::Failed && file.file.isNotRegular())
        splog_d(QStringLiteral("[FilePath]: not read: no longer a regular file: %1").arg(toString()));
    return outcome;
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
