// Second stage of a scan: duplicate files, on the matcher's own thread.
//
// In: the walk's files by exact size (setData), with keys the controller had taken ahead (prefetchGroup).
// Passes, in order:
//   1. Size groups of one file drop out; their images are kept for the similar-image stage.
//   2. Size groups of two or more, heaviest first, in slices on the global pool (processSizeGroup): each file
//      gets its key (sampled, whole content or name), read through its folder's descriptor that the walk kept;
//      an unreadable file, or one that changed while read, gets none and drops out; files that share a key form
//      a group, in path order, with its automatic selection (from the sizes and times the reads saw), and the
//      images left alone go to the similar-image stage (sorted once all are in). After each slice the
//      matcher thread writes the slice's groups into the store under one lock, and a stop is looked at.
//   3. With duplicate folders asked for, the folder pass (DuplicateFileFinder_folders.cpp).
// Pool threads never touch the store; only the matcher thread writes it, in bulk.
#include "DuplicateFileFinder_p.h"

#include "ConfigKeys.h"
#include "GroupItemAutoSelector.h"
#include "PoolTasks.h"
#include "SettingValues.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TFileData.h"
#include "TLogger.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QMutexLocker>

#include <algorithm>
#include <exception>
#include <vector>

using namespace dff;

DuplicateFileFinder::DuplicateFileFinder() = default;

DuplicateFileFinder::~DuplicateFileFinder()
{
    requestStop();
    join();
    cancelPrefetch();
}

void DuplicateFileFinder::requestStop()
{
    stopRequested = true;
    prefetchCancelled = true;
}

void DuplicateFileFinder::setConfig(const QJsonObject &block)
{
    tsan::acquire(this); // after the last run
    const QJsonValue method = block.value(ConfigKey::Duplicate::scanMethod);
    if (method.isDouble())
        scanMethod = method.toInt();
    const QJsonValue folders = block.value(ConfigKey::Duplicate::scanDupDirectory);
    if (folders.isBool())
        scanDupDirectory = folders.toBool();
    const QJsonValue hint = block.value(ConfigKey::Duplicate::duplicateSelectHint);
    if (hint.isDouble())
        duplicateSelectHint = hint.toInt();
    const QJsonValue priorities = block.value(ConfigKey::Duplicate::mapPriority);
    if (duplicateSelectHint == SettingValue::SelectPriority && priorities.isObject()) {
        mapPriority.clear();
        const QJsonObject map = priorities.toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            mapPriority.insert(it.key(), it.value().toInt(0));
    }
}

void DuplicateFileFinder::setData(const QHash<qint64, QList<FileMeta>> &groups)
{
    tsan::acquire(this); // after the last run
    sizeGroups = groups;
    // Cleared here, on the controller's thread right before start(), rather than when run begins: a stop
    // that lands between start() and the first line of run would otherwise be forgotten.
    stopRequested = false;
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
    priorityFolders = GroupItemAutoSelector::priorityFolders(mapPriority);
    if (!sizeGroups.isEmpty() && !sizeGroups.cbegin()->isEmpty())
        noteFolders(sizeGroups.cbegin()->constFirst().filePath);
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
    // Nothing more is read: the walk's folders are let go now, whoever still holds its files.
    releaseFolders();
    // Hundreds of thousands of small blocks: freed on the pool, so the next stage need not wait for it.
    pool::detach([groups = std::move(sizeGroups)] {});
    sizeGroups = {};
    prefetchRun = 0;
    {
        QMutexLocker locker(&mutex);
        folderRecords = {};
    }
    // What this run wrote is read on the controller's thread, through a queued signal TSan cannot see.
    tsan::release(this);
    emit scanFinished();
}

void DuplicateFileFinder::processDuplicates()
{
    progressClock.start();
    nextReportMs = 100;
    groupsDone = 0;

    // Pass 1: size groups with a partner go to work; a file alone in its size can only be similar.
    const bool content = scanMethod == SettingValue::ScanAllContent;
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
            const FilePath &path = it->constFirst().filePath;
            if (path.isImage())
                single.append(path.toString());
        }
    }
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
        pool::blockingMap(begin, end, [this](WorkItem &item) { processSizeGroup(item); });
        flushItems(begin, end);
        if (stopRequested)
            break;
    }
    {
        // Filled in the order the pool finished the size groups: sorted, the similar-image stage numbers the
        // same images alike every scan.
        QMutexLocker locker(&mutex);
        uniqueImages.sort();
    }
    emit progressUpdated(ProgressFileMatching, stopRequested ? 0.0 : 100.0);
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
    const ReaderTurn turn(turnsToRead(), &stopRequested);
    if (!turn)
        return;
    try {
        // Kept by each pool thread from one size group to the next.
        thread_local std::vector<Keyed> keyed;
        // Readable files that no other file of the group can equal, by their index in the group.
        thread_local std::vector<int> alone;
        keyed.clear();
        alone.clear();

        const qint64 walkedSize = group.constFirst().size;
        {
            OpenedFolder folder;
            if (scanMethod == SettingValue::ScanAllContent && walkedSize > prefixBytes) {
                if (!keyLargeFiles(group, keyed, alone, folder))
                    return;
            } else {
                for (int i = 0; i < group.size(); ++i) {
                    if (stopRequested)
                        return;
                    const Read read = keyOf(group.at(i), folder);
                    if (read.keyed)
                        keyed.push_back(Keyed { read.key, i, read.file });
                }
            }
        }

        // The files of a key side by side, each key's in the group's order.
        std::sort(keyed.begin(), keyed.end(),
            [](const Keyed &a, const Keyed &b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
        for (size_t run = 0; run < keyed.size();) {
            if (stopRequested)
                return;
            size_t end = run + 1;
            while (end < keyed.size() && keyed[end].key == keyed[run].key)
                ++end;
            if (end - run == 1)
                alone.push_back(keyed[run].index);
            else if (!storeMatches(keyed.data() + run, keyed.data() + end, walkedSize, item, alone))
                return;
            run = end;
        }
        for (const int i : alone) {
            const FilePath &path = group.at(i).filePath;
            if (path.isImage())
                item.images.append(path.toString());
        }
        reportFileProgress();
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("%1Exception while matching [%2]: [%3].")
                    .arg(logTag, group.constFirst().filePath.toString(), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("%1Unknown exception while matching [%2].")
                    .arg(logTag, group.constFirst().filePath.toString()));
    }
}

bool DuplicateFileFinder::storeMatches(
    const Keyed *begin, const Keyed *end, qint64 walkedSize, WorkItem &item, std::vector<int> &alone)
{
    // The walk lists folders on several threads, so a size group's files arrive in any order: a group is kept
    // in path order, so that its first file, and with it its key, is the same every scan.
    thread_local std::vector<std::pair<QString, const Keyed *>> byPath;
    thread_local std::vector<GroupItemAutoSelector::ReadFile> files;
    byPath.clear();
    files.clear();
    for (const Keyed *file = begin; file != end; ++file)
        byPath.emplace_back(item.group.at(file->index).filePath.toString(), file);
    std::sort(byPath.begin(), byPath.end(),
        [](const std::pair<QString, const Keyed *> &a, const std::pair<QString, const Keyed *> &b) {
            return a.first < b.first;
        });
    QStringList paths;
    paths.reserve(qsizetype(byPath.size()));
    for (auto &[path, file] : byPath) {
        // The same file reported twice (overlapping roots) is still one file.
        if (!paths.isEmpty() && paths.constLast() == path)
            continue;
        paths.append(std::move(path));
        files.push_back(file->file);
    }
    byPath.clear();
    if (paths.size() < 2) {
        alone.push_back(begin->index);
        return true;
    }
    return storeBucket(*begin, paths, files, walkedSize, item);
}

QStringList DuplicateFileFinder::ruleSelection(const QStringList &paths) const
{
    return GroupItemAutoSelector::selectByHint(paths, duplicateSelectHint, mapPriority);
}

bool DuplicateFileFinder::storeBucket(const Keyed &key, const QStringList &paths,
    const std::vector<GroupItemAutoSelector::ReadFile> &files, qint64 walkedSize, WorkItem &item)
{
    const QString groupKey = md5HexUpper(paths.constFirst());
    if (scanDupDirectory) {
        const QByteArray text = keyText(key.key, scanMethod);
        for (int i = 0; i < paths.size(); ++i) {
            if (stopRequested)
                return false;
            const qint64 known = files[size_t(i)].size;
            const qint64 size = known >= 0 ? known : QFileInfo(paths.at(i)).size();
            item.folderFiles.append(
                WorkItem::FolderFile { parentFolder(paths.at(i)), text, groupKey, size, walkedSize });
        }
    }
    item.groups.append({ groupKey, paths });
    if (duplicateSelectHint != SettingValue::NoSelection) {
        item.selections.append({ groupKey,
            GroupItemAutoSelector::selectFound(paths, files.data(), duplicateSelectHint, priorityFolders) });
    }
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
    emit progressUpdated(ProgressFileMatching, n * 100.0 / workTotal);
    emit onFindItem(foundCount, foundSize);
}
