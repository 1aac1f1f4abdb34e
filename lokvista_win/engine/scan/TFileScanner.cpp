// First stage of a scan: the file walk, on the scanner's own thread and a pool of its own.
//
// In: the chosen folders and the common settings block. For each root in turn, worker threads take folders
// from one queue and list them: links are dropped (never followed, never reported), a folder already listed
// in this scan (same device and inode) is dropped, hidden entries are dropped when asked, and so are names
// that are not valid UTF-8 (counted, for the user to be told: namesLeftOut), ignored paths, files outside the size
// limits or the suffix lists, and anything that is not a regular file. Subfolders go back on the queue; files go to the
// scanner's thread, which hands them on in batches (filesFound, each followed by progressUpdated), in each folder's
// listing order, then emits scanFinished once. When asked (reportImages), the first picture handed on is announced once
// per run (firstImageFound, before its batch). The descriptor of each folder that has files handed on goes to the run's
// FolderDescriptors, which the chunks share, so that their readers open the files relative to it; a stopped
// walk lets go of them. A subfolder is opened without following a link, relative to its parent where that is
// still held, else beneath the root the cache holds, and must be the folder its parent listed (device and inode): the
// walk never leaves the chosen folders, whatever is renamed or swapped for a link meanwhile. Each folder queued goes
// into the walk's record under the path it was queued at, which its files' names share: a removal acts only in the
// folder listed at its item's folder path. A folder that cannot be
// opened for want of descriptors is counted (shortfall()), not taken for an empty one: an open where the scan's
// descriptors are all taken waits for one to be given back, so that happens only on a stop or where the process has too
// few in all. The listing of one folder is in TFileScanner_folder.cpp.
#include "TFileScanner.h"

#include "TFileScanner_p.h"

#include "ConfigKeys.h"
#include "FolderEntries.h"
#include "IDriveProbe.h"
#include "PoolTasks.h"
#include "SharedConstants.h"
#include "TLogger.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

#include <sys/stat.h>

void (*TFileScanner::testBeforeFolderOpen)(const QString &path) = nullptr;
void (*TFileScanner::testWalkStarts)(FolderDescriptors &folders) = nullptr;

namespace
{
// Truncates a size in KB or MB from the settings block to bytes; out-of-range input saturates instead of
// overflowing.
qint64 sizeInBytes(double value, int shift)
{
    const qint64 limit = std::numeric_limits<qint64>::max() >> shift;
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(limit))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value) << shift;
}

QStringList stringArray(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(element.isString() ? element.toString() : QString());
    return list;
}

// The canonical path of an existing item; the cleaned absolute path of anything else.
QString realPathOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

TFileScanner::TFileScanner() = default;

TFileScanner::~TFileScanner()
{
    stopRequested = true;
    join();
}

void TFileScanner::setConfig(const QJsonObject &block)
{
    minFileSize = sizeInBytes(block.value(ConfigKey::Common::minFileSize).toDouble(0.0), 10);
    maxFileSize = sizeInBytes(block.value(ConfigKey::Common::maxFileSize).toDouble(100000.0), 20);
    skipHiddenSystem = block.value(ConfigKey::Common::ignoreSystemHidden).toBool(true);
    scanFileType = block.value(ConfigKey::Common::scanFileType).toInt(0);
    ignorePaths = stringArray(block.value(ConfigKey::Common::ignorePathFile));
    ignoreFileTypes = stringArray(block.value(ConfigKey::Common::ignoreFileType));
    onlyFileTypes = stringArray(block.value(ConfigKey::Common::onlyFileType));
    // Only one of the two suffix lists is ever in force.
    if (scanFileType > 0)
        onlyFileTypes.clear();
    else
        ignoreFileTypes.clear();
}

void TFileScanner::run()
{
    stopRequested = false;
    scannedCount = 0;
    m_unnamedFiles = 0;
    m_unnamedFolders = 0;
    imageReported = false;
    const auto folders = std::make_shared<FolderDescriptors>();
    m_shortfall = folders->budget().sharedShortfall();
    auto record = std::make_shared<WalkRecord>();
#ifdef LV_TEST_HOOKS
    if (testWalkStarts)
        testWalkStarts(*folders);
#endif
    for (const QString &root : std::as_const(roots)) {
        if (stopRequested)
            break;
        walkRoot(root, folders, *record);
    }
    m_record = std::move(record);
    // Nobody reads the files of a stopped walk: its folders are let go now, not when its chunks go.
    if (stopRequested)
        folders->close();
    handBack::endOf(this, &TFileScanner::scanFinished);
}

void TFileScanner::walkRoot(
    const QString &rootIn, const std::shared_ptr<FolderDescriptors> &folders, WalkRecord &record)
{
    if (stopRequested)
        return;
    // Walked under its real path: a folder chosen through a link gives paths without that link, so a removal
    // can reach each file's folder from the root without following a link.
    const QString root = realPathOf(rootIn);
    RootWalk walk(record, folders);
    walk.driveType = driveProbe().driveTypeOf(root);
    scannedCount = 0;
    splog_d(
        QStringLiteral("[TFileScanner]: scanIncrementalParallel: %1. driveType:[%2].").arg(root).arg(walk.driveType));

    for (const QString &entry : std::as_const(ignorePaths)) {
        // An ignored folder given through a link is matched by its real path, as the walk now sees it.
        const QString clean
            = entry.isEmpty() ? entry : (QDir::isAbsolutePath(entry) ? realPathOf(entry) : QDir::cleanPath(entry));
        walk.ignore.append(clean);
        walk.ignoreLengths.insert(clean.size());
    }
    walk.hasIgnores = !walk.ignore.isEmpty();
    walk.only = QSet<QString>(onlyFileTypes.cbegin(), onlyFileTypes.cend());
    walk.skipSuffixes = QSet<QString>(ignoreFileTypes.cbegin(), ignoreFileTypes.cend());

    QueuedFolder first { root, QFile::encodeName(root) };
    // An empty root names nothing, not "/".
    if (!first.nativePath.isEmpty() && !first.nativePath.endsWith('/'))
        first.nativePath += '/';
    walk.rootPath = first.nativePath;
    walk.rootLength = first.nativePath.size();
    struct stat st;
    if (::stat(first.nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && record.addWalked(first.nativePath, { quint64(st.st_dev), quint64(st.st_ino) })) {
        first.device = st.st_dev;
        first.inode = st.st_ino;
        record.roots.append({ root, first.device, first.inode });
        walk.queue.push_back(std::move(first));
    }

    if (!walk.queue.empty()) {
        QThreadPool threads;
        // Where the scan's descriptors would not go round, fewer folders are listed at once: a lister holds two
        // at a time (its folder, and the one it opens), and the readers keying ahead of the matcher need theirs.
        const int workers = std::clamp(folders->budget().capacity() / 8, 1, QThread::idealThreadCount());
        threads.setMaxThreadCount(workers);
        pool::TaskGroup tasks(&threads);
        for (int i = 0; i < workers; ++i)
            tasks.start([this, &walk] { worker(walk); });
        reportFound(walk);
        tasks.wait();
    }
    emit progressUpdated(scannedCount.load());
}

void TFileScanner::reportFound(RootWalk &walk)
{
    // One thread hands on while the workers list: eight threads posting into the receiver's event queue at
    // once spend more time on its lock than on the files.
    using Clock = std::chrono::steady_clock;
    std::vector<FileChunkPointer> taken;
    for (;;) {
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(batchIntervalMs);
        bool listed = false;
        {
            std::unique_lock<std::mutex> lock(walk.foundMutex);
            walk.foundReady.wait_until(
                lock, due, [&walk] { return walk.foundCount >= size_t(batchFiles) || walk.listed; });
            taken.swap(walk.found);
            walk.foundCount = 0;
            // The last worker sets listed after its own files are in found: nothing can follow.
            listed = walk.listed;
        }
        handOver(walk, taken);
        taken.clear();
        if (listed)
            return;
    }
}

void TFileScanner::handOver(RootWalk &walk, std::vector<FileChunkPointer> &chunks)
{
    FoundFiles batch;
    const auto send = [&] {
        const int count = int(batch.count());
        emit filesFound(batch, walk.driveType);
        emit progressUpdated(scannedCount.fetch_add(count) + count);
        batch = FoundFiles {};
    };
    for (FileChunkPointer &chunk : chunks) {
        if (stopRequested)
            return;
        if (batch.count() + chunk->count() > batchFiles)
            send();
        if (reportImages && !imageReported)
            lookForImage(*chunk);
        batch.add(std::move(chunk));
    }
    if (batch.count() > 0 && !stopRequested)
        send();
}

// On the scanner's thread, not the listing workers': only the suffix of each name is looked at, and only
// until the first picture.
void TFileScanner::lookForImage(const FileChunk &chunk)
{
    for (qsizetype i = 0; i < chunk.count(); ++i) {
        const QByteArrayView name = chunk.name(i);
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0 || !isImageFile(QString::fromUtf8(name.sliced(dot))))
            continue;
        imageReported = true;
        emit firstImageFound();
        return;
    }
}

void TFileScanner::worker(RootWalk &walk)
{
    Listing listing;
    // The walk's one catch: a folder that throws while it is listed is dropped with what it held, and the worker
    // goes on with the next.
    for (;;) {
        try {
            listFolders(walk, listing);
            return;
        } catch (const std::exception &e) {
            qWarning() << "[TFileScanner] Exception in worker:" << e.what();
        } catch (...) {
            qWarning() << "[TFileScanner] Unknown exception in worker.";
        }
        listing.clear();
    }
}

void TFileScanner::listFolders(RootWalk &walk, Listing &listing)
{
    QueuedFolder folder;
    while (walk.take(folder)) {
        // Whatever happens while listing, the worker counts itself idle again, or the root never ends.
        const auto idle = qScopeGuard([&walk] { walk.finishOne(); });
        processDir(walk, folder, listing);
    }
}
