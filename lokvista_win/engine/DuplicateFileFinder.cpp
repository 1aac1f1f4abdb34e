#include "DuplicateFileFinder.h"

#include "GroupItemAutoSelector.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TFileData.h"
#include "TLogger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QMutexLocker>
#include <QReadWriteLock>
#include <QThreadPool>
#include <QtConcurrent>

#include <xxhash.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <vector>

namespace
{
constexpr qint64 wholeSampleLimit = 12288;
constexpr qint64 sampleBlock = 4096;
// Whole-content mode keys files up to this size with one read; larger files of a size group are first
// told apart by this many leading bytes, and only those that share them are read to the end.
constexpr qint64 prefixBytes = 65536;
constexpr qint64 readBlock = 256 * 1024;
// A size group up to this many files keeps its files open between the first block and the rest.
constexpr int maxOpenPerGroup = 32;

const char logTag[] = "[TDuplicateFinleFinder]: ";

// One buffer per pool thread, reused for every file that thread reads.
char *threadBuffer()
{
    thread_local std::unique_ptr<char[]> buffer(new char[readBlock]);
    return buffer.get();
}

QByteArray keyText(XXH64_hash_t hash)
{
    return QByteArray::number(static_cast<qulonglong>(hash), 16).rightJustified(16, '0');
}

struct StateDeleter {
    void operator()(XXH3_state_t *state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, StateDeleter>;

HashState newState()
{
    HashState state(XXH3_createState());
    if (state && XXH3_64bits_reset(state.get()) != XXH_OK)
        state.reset();
    return state;
}

// A file opened for reading by name bytes; never blocks on a FIFO that replaced a file.
class ReadFile
{
public:
    explicit ReadFile(const QString &path) { open(path); }
    ReadFile(ReadFile &&other) noexcept
        : fd(other.fd)
    {
        other.fd = -1;
    }
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;
    ReadFile &operator=(ReadFile &&) = delete;
    ~ReadFile() { close(); }

    void open(const QString &path)
    {
        close();
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // Current size of a regular file; -1 for anything else.
    qint64 regularSize() const
    {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return -1;
        return static_cast<qint64>(st.st_size);
    }
    // Up to len bytes at offset, fewer only at the end of the file; -1 on a read error.
    qint64 readAt(char *buffer, qint64 len, qint64 offset) const
    {
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::pread(fd, buffer + done, static_cast<size_t>(len - done), offset + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    int fd = -1;
};

// Feeds bytes [from, size) to state, testing stop between blocks. False on a stop, a read error or a
// file that ends early; a file whose size changed meanwhile fails too, so it never gets a key.
bool streamRest(const ReadFile &file, XXH3_state_t *state, qint64 from, qint64 size, const std::atomic_bool *stop)
{
    char *buffer = threadBuffer();
    if (size - from > readBlock)
        ::posix_fadvise(file.fd, from, size - from, POSIX_FADV_SEQUENTIAL);
    for (qint64 offset = from; offset < size;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const qint64 want = std::min(readBlock, size - offset);
        if (file.readAt(buffer, want, offset) != want)
            return false;
        if (XXH3_64bits_update(state, buffer, static_cast<size_t>(want)) != XXH_OK)
            return false;
        offset += want;
    }
    return file.regularSize() == size;
}

QString parentFolder(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// Every entry of the folder, hidden ones and subfolders included; 0 when it cannot be listed.
int countAllEntries(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ++count;
    }
    ::closedir(dir);
    return count;
}

// Removes the paths directly inside folder from the listed groups; a list left below two entries goes.
void pruneFolder(QHash<QString, QStringList> &table, const QString &folder, const QStringList &groupIds)
{
    for (const QString &key : groupIds) {
        const auto it = table.find(key);
        if (it == table.end())
            continue;
        it->removeIf([&folder](const QString &path) { return parentFolder(path) == folder; });
        if (it->size() < 2)
            table.erase(it);
    }
}

} // namespace

// The files of one size group that share a key.
struct DuplicateFileFinder::Bucket {
    QStringList paths;
    QList<qint64> sizes; // current size of each file, -1 when unknown
};

// One size group and what the pool found in it. A pool thread fills only its own item; the matcher
// thread writes a slice's items into the store at once, so pool threads never wait on the store's lock.
struct DuplicateFileFinder::WorkItem {
    struct FolderFile {
        QString folder;
        QByteArray key;
        QString groupKey;
        qint64 size;
        qint64 matchedSize;
    };

    QList<FileMeta> group;
    qint64 cost = 0;
    QList<std::pair<QString, QStringList>> groups;
    QList<std::pair<QString, QStringList>> selections;
    QStringList images;
    QList<FolderFile> folderFiles;
};

DuplicateFileFinder::DuplicateFileFinder() = default;

DuplicateFileFinder::~DuplicateFileFinder()
{
    requestStop();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
    cancelPrefetch();
}

void DuplicateFileFinder::requestStop()
{
    stopRequested = true;
    prefetchCancelled = true;
}

void DuplicateFileFinder::prefetchKey(const FileMeta &file, int index)
{
    // Name keys need no reading, and larger files are told apart by their first block before anything
    // else is read: only keys that cost one read are worth taking ahead.
    if (scanMethod == 1 || (scanMethod == 2 && file.size > prefixBytes))
        return;
    prefetchBatch.append(PrefetchItem { file, index });
    if (prefetchBatch.size() >= 256)
        flushPrefetch();
}

void DuplicateFileFinder::flushPrefetch()
{
    if (prefetchBatch.isEmpty())
        return;
    const int method = scanMethod;
    prefetchTasks.append(QtConcurrent::run(QThreadPool::globalInstance(), [this, method, batch = prefetchBatch] {
        try {
            QList<Prefetched> keys;
            keys.reserve(batch.size());
            for (const PrefetchItem &item : batch) {
                if (prefetchCancelled)
                    return;
                const FileMeta &file = item.file;
                qint64 size = -1;
                const QByteArray key = method == 2
                    ? hashWholeFile(file.filePath, file.driveType, &prefetchCancelled, &size)
                    : calculateFileHash(file.filePath, file.size, file.driveType, &size);
                keys.append(Prefetched { file.filePath, key, size });
            }
            QMutexLocker locker(&prefetchMutex);
            for (int i = 0; i < keys.size(); ++i)
                prefetched.insert({ batch.at(i).file.size, batch.at(i).index }, keys.at(i));
        } catch (const std::exception &e) {
            // The files of this batch are keyed again by the matching itself.
            splog_d(
                QStringLiteral("%1Exception while keying ahead: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
        }
    }));
    prefetchBatch.clear();
}

void DuplicateFileFinder::cancelPrefetch()
{
    prefetchCancelled = true;
    for (QFuture<void> &task : prefetchTasks)
        task.waitForFinished();
    prefetchTasks.clear();
    prefetchBatch.clear();
    prefetched.clear();
    prefetchCancelled = false;
}

void DuplicateFileFinder::waitPrefetch()
{
    for (QFuture<void> &task : prefetchTasks)
        task.waitForFinished();
    prefetchTasks.clear();
}

QByteArray DuplicateFileFinder::keyOf(const FileMeta &file, int index, qint64 *currentSize) const
{
    const auto known = prefetched.constFind({ file.size, index });
    if (known != prefetched.constEnd() && known->path == file.filePath) {
        *currentSize = known->size;
        return known->key;
    }
    if (scanMethod == 1)
        return nameKey(file.filePath);
    if (scanMethod == 2)
        return hashWholeFile(file.filePath, file.driveType, &stopRequested, currentSize);
    return calculateFileHash(file.filePath, file.size, file.driveType, currentSize);
}

void DuplicateFileFinder::setConfig(const QJsonObject &block)
{
    const QJsonValue method = block.value(QStringLiteral("scanMethod"));
    if (method.isDouble())
        scanMethod = method.toInt();
    const QJsonValue folders = block.value(QStringLiteral("scanDupDirectory"));
    if (folders.isBool())
        scanDupDirectory = folders.toBool();
    const QJsonValue hint = block.value(QStringLiteral("duplicateSelectHint"));
    if (hint.isDouble())
        duplicateSelectHint = hint.toInt();
    const QJsonValue priorities = block.value(QStringLiteral("mapPriority"));
    if (duplicateSelectHint == 3 && priorities.isObject()) {
        mapPriority.clear();
        const QJsonObject map = priorities.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            mapPriority.insert(it.key(), it.value().toInt(0));
    }
}

void DuplicateFileFinder::setData(const QHash<qint64, QList<FileMeta>> &groups, const QStringList &files)
{
    sizeGroups = groups;
    allFiles = files;
    // Cleared here, on the controller's thread right before start(), rather than when run begins: a stop
    // that lands between start() and the first line of run would otherwise be forgotten.
    stopRequested = false;
}

QByteArray DuplicateFileFinder::calculateFileHash(
    const QString &path, qint64 expectedSize, int driveType, qint64 *currentSize)
{
    // Blocks are read with pread on every drive type: a mapping of a file that shrinks meanwhile would
    // kill the process on the first page past its end.
    Q_UNUSED(driveType);
    try {
        ReadFile file(path);
        const qint64 size = file.regularSize();
        if (currentSize)
            *currentSize = size;
        if (size < 1)
            return {};
        const qint64 n = std::min(size, expectedSize);
        char *buffer = threadBuffer();
        if (n <= wholeSampleLimit) {
            // Small as walked: the whole file as it is now.
            if (size <= readBlock) {
                const qint64 got = file.readAt(buffer, size, 0);
                if (got != size)
                    return {};
                return keyText(XXH3_64bits(buffer, static_cast<size_t>(got)));
            }
            HashState state = newState();
            if (!state || !streamRest(file, state.get(), 0, size, nullptr))
                return {};
            return keyText(XXH3_64bits_digest(state.get()));
        }
        const qint64 last = n - sampleBlock;
        const qint64 offsets[3] = { 0, std::clamp(n / 2 - 2048, qint64(0), last), last };
        // The three blocks side by side hash as one stream of the three.
        for (int i = 0; i < 3; ++i) {
            if (file.readAt(buffer + i * sampleBlock, sampleBlock, offsets[i]) != sampleBlock)
                return {};
        }
        return keyText(XXH3_64bits(buffer, static_cast<size_t>(3 * sampleBlock)));
    } catch (const std::exception &e) {
        splog_d(
            QStringLiteral("%1Exception in calculateFileHash: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("%1Unknown exception in calculateFileHash.").arg(logTag));
    }
    return {};
}

QByteArray DuplicateFileFinder::hashWholeFile(
    const QString &path, int driveType, const std::atomic_bool *stop, qint64 *currentSize)
{
    Q_UNUSED(driveType);
    ReadFile file(path);
    const qint64 size = file.regularSize();
    if (currentSize)
        *currentSize = size;
    if (size < 1)
        return {};
    if (size <= readBlock) {
        char *buffer = threadBuffer();
        if (file.readAt(buffer, size, 0) != size)
            return {};
        return keyText(XXH3_64bits(buffer, static_cast<size_t>(size)));
    }
    HashState state = newState();
    if (!state || !streamRest(file, state.get(), 0, size, stop))
        return {};
    return keyText(XXH3_64bits_digest(state.get()));
}

QByteArray DuplicateFileFinder::nameKey(const QString &path)
{
    // md5HexUpper of the file name, as its UTF-8 bytes.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().toUpper();
}

void DuplicateFileFinder::run()
{
    {
        QMutexLocker locker(&mutex);
        folderRecords.clear();
        uniqueImages.clear();
    }
    foundCount = 0;
    foundSize = 0;
    matchSeconds = 0;
    folderSeconds = 0;

    QElapsedTimer clock;
    clock.start();
    waitPrefetch();
    try {
        processDuplicates();
    } catch (const std::exception &e) {
        splog_d(
            QStringLiteral("%1Exception in processDuplicates: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
    }
    matchSeconds = clock.nsecsElapsed() / 1e9;
    if (!stopRequested && scanDupDirectory) {
        clock.restart();
        try {
            processDirectories();
        } catch (const std::exception &e) {
            splog_d(QStringLiteral("%1Exception in processDirectories: [%2].")
                        .arg(logTag, QString::fromLocal8Bit(e.what())));
        }
        folderSeconds = clock.nsecsElapsed() / 1e9;
    }
    // Hundreds of thousands of small blocks: freed on the pool, so the next stage need not wait for it.
    QThreadPool::globalInstance()->start(
        [groups = std::move(sizeGroups), files = std::move(allFiles), keys = std::move(prefetched)] {});
    sizeGroups = {};
    allFiles = {};
    prefetched = {};
    {
        QMutexLocker locker(&mutex);
        folderRecords = {};
    }
    emit scanFinished();
}

void DuplicateFileFinder::processDuplicates()
{
    progressClock.start();
    nextReportMs = 100;
    groupsDone = 0;

    // Pass 1: size groups with a partner go to work; a file alone in its size can only be similar.
    const bool content = scanMethod == 2;
    std::vector<WorkItem> work;
    work.reserve(size_t(sizeGroups.size()));
    QStringList single;
    for (auto it = sizeGroups.cbegin(); it != sizeGroups.cend(); ++it) {
        if (it->size() > 1) {
            WorkItem item;
            item.group = *it;
            item.cost = content ? it->size() * std::max<qint64>(it.key(), 1) : it->size();
            work.push_back(std::move(item));
        } else if (it->size() == 1) {
            single.append(it->constFirst().filePath);
        }
    }
    single = QtConcurrent::blockingFiltered(
        QThreadPool::globalInstance(), single, [](const QString &path) { return isImageFile(path); });
    {
        QMutexLocker locker(&mutex);
        uniqueImages.append(single);
    }
    // Heaviest groups first, so that no long group starts last and keeps the pool waiting.
    std::stable_sort(work.begin(), work.end(), [](const WorkItem &a, const WorkItem &b) { return a.cost > b.cost; });

    // Pass 2, in slices so that a stop is seen between them as well as between files.
    workTotal = int(work.size());
    const int chunk = std::max(10, workTotal / std::max(1, QThread::idealThreadCount()));
    for (int offset = 0; offset < workTotal; offset += chunk) {
        WorkItem *begin = work.data() + offset;
        WorkItem *end = work.data() + std::min(workTotal, offset + chunk);
        QtConcurrent::blockingMap(
            QThreadPool::globalInstance(), begin, end, [this](WorkItem &item) { processSizeGroup(item); });
        flushItems(begin, end);
        if (stopRequested)
            break;
    }
    emit progressUpdated(0, stopRequested ? 0.0 : 100.0);
    emit onFindItem(foundCount, foundSize);
}

void DuplicateFileFinder::flushItems(WorkItem *begin, WorkItem *end)
{
    TFileData *store = TFileData::instance();
    {
        TFileData::WriteLocker locker(&store->lock);
        for (WorkItem *item = begin; item != end; ++item) {
            for (const auto &[key, paths] : std::as_const(item->groups))
                store->fileGroups[key].append(paths);
            for (const auto &[key, paths] : std::as_const(item->selections))
                store->selection.insert(key, paths);
        }
    }
    QMutexLocker locker(&mutex);
    for (WorkItem *item = begin; item != end; ++item) {
        uniqueImages.append(item->images);
        for (const WorkItem::FolderFile &file : std::as_const(item->folderFiles)) {
            FolderRecord &record = folderRecords[file.folder];
            record.hashes.append(file.key);
            record.groupIds.append(file.groupKey);
            record.matchedSizes.append(file.matchedSize);
            record.totalSize += file.size;
            ++record.fileCount;
        }
        *item = WorkItem {};
    }
}

void DuplicateFileFinder::processSizeGroup(WorkItem &item)
{
    const QList<FileMeta> &group = item.group;
    if (stopRequested || group.isEmpty())
        return;
    try {
        QHash<QByteArray, Bucket> buckets;
        // Readable files that no other file of the group can equal.
        QStringList alone;
        auto file = [&buckets](const QByteArray &key, const QString &path, qint64 size) {
            if (key.isEmpty())
                return;
            Bucket &bucket = buckets[key];
            bucket.paths.append(path);
            bucket.sizes.append(size);
        };

        const qint64 walkedSize = group.constFirst().size;
        if (scanMethod == 2 && walkedSize > prefixBytes) {
            if (!keyLargeFiles(group, buckets, alone))
                return;
        } else {
            for (int i = 0; i < group.size(); ++i) {
                if (stopRequested)
                    return;
                const FileMeta &meta = group.at(i);
                qint64 size = -1;
                const QByteArray key = keyOf(meta, i, &size);
                file(key, meta.filePath, size);
            }
        }

        for (auto it = buckets.begin(); it != buckets.end(); ++it) {
            if (stopRequested)
                return;
            Bucket &bucket = it.value();
            // The same file reported twice (overlapping roots) is still one file.
            if (bucket.paths.size() > 1 && bucket.paths.removeDuplicates() > 0)
                bucket.sizes = QList<qint64>(bucket.paths.size(), -1);
            if (bucket.paths.size() > 1) {
                if (!storeBucket(it.key(), bucket, walkedSize, item))
                    return;
            } else {
                alone.append(bucket.paths.constFirst());
            }
        }
        alone.removeIf([](const QString &path) { return !isImageFile(path); });
        item.images = alone;
        reportFileProgress();
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("%1Exception while matching [%2]: [%3].")
                    .arg(logTag, group.constFirst().filePath, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("%1Unknown exception while matching [%2].").arg(logTag, group.constFirst().filePath));
    }
}

bool DuplicateFileFinder::keyLargeFiles(
    const QList<FileMeta> &group, QHash<QByteArray, Bucket> &buckets, QStringList &alone)
{
    // Each file's hash state goes on from its first block, so a file that shares that block with
    // another is read only once; a large group closes its files meanwhile and opens them again.
    struct Opened {
        const FileMeta *meta;
        ReadFile file;
        HashState state;
        qint64 size;
        XXH64_hash_t first;
    };
    const bool keepOpen = group.size() <= maxOpenPerGroup;
    std::vector<Opened> opened;
    opened.reserve(static_cast<size_t>(group.size()));
    char *buffer = threadBuffer();
    for (const FileMeta &meta : group) {
        if (stopRequested)
            return false;
        ReadFile file(meta.filePath);
        const qint64 size = file.regularSize();
        if (size < 1)
            continue;
        const qint64 want = std::min(size, prefixBytes);
        if (file.readAt(buffer, want, 0) != want)
            continue;
        HashState state = newState();
        if (!state || XXH3_64bits_update(state.get(), buffer, static_cast<size_t>(want)) != XXH_OK)
            continue;
        const XXH64_hash_t first = XXH3_64bits_digest(state.get());
        if (!keepOpen)
            file.close();
        opened.push_back(Opened { &meta, std::move(file), std::move(state), size, first });
    }

    QHash<XXH64_hash_t, QList<int>> byFirstBlock;
    for (int i = 0; i < static_cast<int>(opened.size()); ++i)
        byFirstBlock[opened[size_t(i)].first].append(i);
    for (const QList<int> &indexes : std::as_const(byFirstBlock)) {
        if (indexes.size() == 1) {
            alone.append(opened[size_t(indexes.constFirst())].meta->filePath);
            continue;
        }
        for (const int i : indexes) {
            if (stopRequested)
                return false;
            Opened &o = opened[size_t(i)];
            QByteArray key;
            if (o.size <= prefixBytes) {
                key = keyText(o.first);
            } else {
                if (o.file.fd < 0)
                    o.file.open(o.meta->filePath);
                if (o.file.regularSize() == o.size
                    && streamRest(o.file, o.state.get(), prefixBytes, o.size, &stopRequested))
                    key = keyText(XXH3_64bits_digest(o.state.get()));
                else if (stopRequested)
                    return false;
            }
            o.file.close();
            o.state.reset();
            if (!key.isEmpty()) {
                Bucket &bucket = buckets[key];
                bucket.paths.append(o.meta->filePath);
                bucket.sizes.append(o.size);
            }
        }
    }
    return true;
}

QStringList DuplicateFileFinder::ruleSelection(const QStringList &paths) const
{
    return duplicateSelectHint == 3 ? GroupItemAutoSelector::selectByPriority(paths, mapPriority)
                                    : GroupItemAutoSelector::autoSelect(
                                        paths, static_cast<GroupItemAutoSelector::AutoSelectRule>(duplicateSelectHint));
}

bool DuplicateFileFinder::storeBucket(const QByteArray &key, Bucket &bucket, qint64 walkedSize, WorkItem &item)
{
    const QStringList &paths = bucket.paths;
    const QString groupKey = md5HexUpper(paths.constFirst());
    if (scanDupDirectory) {
        for (int i = 0; i < paths.size(); ++i) {
            if (stopRequested)
                return false;
            const qint64 known = bucket.sizes.value(i, -1);
            const qint64 size = known >= 0 ? known : QFileInfo(paths.at(i)).size();
            item.folderFiles.append(
                WorkItem::FolderFile { parentFolder(paths.at(i)), key, groupKey, size, walkedSize });
        }
    }
    item.groups.append({ groupKey, paths });
    if (duplicateSelectHint != 8)
        item.selections.append({ groupKey, ruleSelection(paths) });
    foundCount += paths.size();
    foundSize += paths.size() * walkedSize;
    return true;
}

void DuplicateFileFinder::reportFileProgress()
{
    const int n = ++groupsDone;
    // One report about every 100 ms from whichever pool thread sees the time pass, and the last one.
    const qint64 now = progressClock.elapsed();
    qint64 due = nextReportMs.load();
    if (n != workTotal && (now <= due || !nextReportMs.compare_exchange_strong(due, now + 100)))
        return;
    if (n == workTotal)
        nextReportMs = now + 100;
    emit progressUpdated(0, n * 100.0 / workTotal);
    emit onFindItem(foundCount, foundSize);
}

void DuplicateFileFinder::processDirectories()
{
    QStringList folders;
    {
        QMutexLocker locker(&mutex);
        folders = folderRecords.keys();
        folderSignatures.clear();
    }
    splog_d(QStringLiteral("%1Start matching duplicate directories. Number of groups to match [%2].")
                .arg(logTag)
                .arg(folders.size()));
    foldersSigned = 0;
    folderTotal = folders.size();
    QtConcurrent::blockingMap(
        QThreadPool::globalInstance(), folders, [this](const QString &folder) { signFolder(folder); });
    if (stopRequested) {
        emit progressUpdated(1, 0.0);
        return;
    }

    TFileData *store = TFileData::instance();
    QSet<QString> prunedGroups;
    for (auto it = folderSignatures.cbegin(); it != folderSignatures.cend(); ++it) {
        const QStringList &same = it.value();
        if (same.size() < 2)
            continue;
        QList<DirGroupEntry> entries;
        for (const QString &folder : same) {
            const FolderRecord &record = folderRecords[folder];
            entries.append(DirGroupEntry { folder, record.fileCount, record.totalSize });
        }
        store->addDirGroup(md5HexUpper(same.constFirst()), entries);
        for (const QString &folder : same) {
            const QStringList groupIds = folderRecords.value(folder).groupIds;
            const QString absolute = QDir(folder).absolutePath();
            TFileData::WriteLocker locker(&store->lock);
            pruneFolder(store->fileGroups, absolute, groupIds);
            pruneFolder(store->selection, absolute, groupIds);
            for (const QString &key : groupIds)
                prunedGroups.insert(key);
        }
    }
    reselectFullySelected(prunedGroups);
    if (stopRequested)
        emit progressUpdated(1, 0.0);
    folderSignatures.clear();
}

void DuplicateFileFinder::reselectFullySelected(const QSet<QString> &keys)
{
    // The copy a rule kept may have lain in a pruned folder, leaving every remaining copy selected:
    // choose again among what is left, so removing the selection never takes the last loose copy.
    TFileData *store = TFileData::instance();
    for (const QString &key : keys) {
        QStringList paths;
        QStringList selected;
        {
            TFileData::ReadLocker locker(&store->lock);
            paths = store->fileGroups.value(key);
            selected = store->selection.value(key);
        }
        if (paths.size() < 2 || selected.isEmpty())
            continue;
        const bool allSelected
            = std::all_of(paths.cbegin(), paths.cend(), [&](const QString &path) { return selected.contains(path); });
        if (!allSelected)
            continue;
        const QStringList again = ruleSelection(paths);
        TFileData::WriteLocker locker(&store->lock);
        if (again.isEmpty() || again.size() >= paths.size())
            store->selection.remove(key);
        else
            store->selection.insert(key, again);
    }
}

void DuplicateFileFinder::signFolder(const QString &folder)
{
    if (stopRequested)
        return;
    ++foldersSigned;
    FolderRecord record;
    {
        QMutexLocker locker(&mutex);
        record = folderRecords.value(folder);
    }
    // The whole folder is what a folder group removes: a hidden file or a subfolder that is not one of
    // its matched files makes it more than a copy of another folder.
    const int entries = countAllEntries(folder);
    if (entries != record.fileCount)
        return;

    // A key alone does not tell sizes apart: the sampled blocks of files of two sizes, or two equal names,
    // can agree. Each key goes with the size its file was matched at, so only folders of equal files match.
    QList<QByteArray> sorted;
    sorted.reserve(record.hashes.size());
    for (int i = 0; i < record.hashes.size(); ++i)
        sorted.append(record.hashes.at(i) + ':' + QByteArray::number(record.matchedSizes.value(i, -1)));
    std::sort(sorted.begin(), sorted.end());
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArray::number(entries));
    for (const QByteArray &key : std::as_const(sorted))
        md5.addData(key);
    const QByteArray signature = md5.result().toHex();
    {
        QMutexLocker locker(&mutex);
        folderSignatures[signature].append(folder);
    }
    emit progressUpdated(1, foldersSigned.load() * 100.0 / folderTotal);
}
