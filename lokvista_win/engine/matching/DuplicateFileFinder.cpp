// Second stage of a scan: duplicate files, on the matcher's own thread.
//
// In: the walk's files (WalkedFiles) and their numbers by exact size (setData, from SizeFiling), with keys taken
// ahead while the walk went on (prefetch). Passes, in order:
//   1. Files alone in their size drop out; the pictures among them are kept for the similar-image stage.
//   2. Size runs of two or more, heaviest first, in slices of a fixed size on the global pool (processSizeGroup):
//      each file gets its key (sampled, whole content or name), read through its folder's descriptor that the walk
//      kept; an unreadable file, or one that changed since the walk or while read, gets none and drops out; files
//      that share a key form a group, in path order, with its automatic selection (from the sizes and times the
//      walk saw), and the images left alone go to the similar-image stage (sorted once all are in). After each
//      slice the matcher thread hands the slice's groups into the store (by walk number: the store keeps the walk's
//      names, each path once) under one lock, and a stop is looked at.
//   3. With duplicate folders asked for, the folder pass (DuplicateFileFinder_folders.cpp).
// Pool threads never touch the store; only the matcher thread writes it, in bulk. When the run ends the walk's
// chunks go (their descriptors and read-ahead slots with them); the store keeps only their names.
#include "DuplicateFileFinder_p.h"

#include "ConfigKeys.h"
#include "GroupItemAutoSelector.h"
#include "IMemoryInfo.h"
#include "PoolTasks.h"
#include "SettingValues.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "store/TFileData.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QScopeGuard>
#include <QSet>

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

void DuplicateFileFinder::setData(WalkedFiles files, SizeRuns runs)
{
    walked = std::move(files);
    sizeRuns = std::move(runs);
    // Cleared here, on the controller's thread right before start(), rather than when run begins: a stop
    // that lands between start() and the first line of run would otherwise be forgotten.
    stopRequested = false;
}

void DuplicateFileFinder::setData(const QHash<qint64, QList<FileMeta>> &groups)
{
    // Each chunk once, numbered in the order met.
    WalkedFiles files;
    QHash<const void *, quint32> firstOf;
    const auto numberOf = [&](const FilePath &path) {
        const FileChunkPointer &chunk = path.chunkPointer();
        auto it = firstOf.constFind(chunk.data());
        if (it == firstOf.cend())
            it = firstOf.insert(chunk.data(), files.add(chunk));
        return *it + quint32(path.nameIndex());
    };
    SizeRuns runs;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it->size() == 1) {
            if (it->constFirst().filePath.isImage())
                runs.lonePictures.push_back(numberOf(it->constFirst().filePath));
            continue;
        }
        if (it->isEmpty())
            continue;
        runs.runs.push_back(SizeRun { it.key(), quint32(runs.files.size()), quint32(it->size()) });
        for (const FileMeta &file : *it)
            runs.files.push_back(numberOf(file.filePath));
    }
    setData(std::move(files), std::move(runs));
}

void DuplicateFileFinder::run()
{
    {
        const std::lock_guard<std::mutex> locker(mutex);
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
    // The batches queued for keying ahead were made on the controller's thread and go back to its heap, which
    // matching does not use. On one core the readers fall far behind the walk, so the last of them free megabytes
    // there, held to the end of the scan while the store grows in other heaps.
    returnFreedMemory();
    priorityFolders = GroupItemAutoSelector::priorityFolders(mapPriority);
    if (walked.count() > 0)
        noteFolders(walked.file(0));
    // The store keeps the walk's names: its groups name their files by walk number.
    walkBase = TFileData::instance()->addWalkNames(walked.names());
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
    // Thousands of chunks with their read-ahead slots: freed on the pool, so the next stage need not wait for it.
    pool::detach([files = std::move(walked)] {});
    walked.clear();
    sizeRuns = SizeRuns {};
    prefetchRun = 0;
    {
        const std::lock_guard<std::mutex> locker(mutex);
        folderRecords = {};
    }
    // What this run wrote is read on the controller's thread, after the queued end.
    handBack::endOf(this, &DuplicateFileFinder::scanFinished);
}

void DuplicateFileFinder::processDuplicates()
{
    progressClock.start();
    nextReportMs = 100;
    groupsDone = 0;

    // Pass 1: a file alone in its size can only be similar.
    QStringList single;
    if (collectImages) {
        for (const quint32 number : sizeRuns.lonePictures)
            single.append(walked.file(number).toString());
    }
    sizeRuns.lonePictures = {};
    {
        const std::lock_guard<std::mutex> locker(mutex);
        uniqueImages.append(single);
    }
    // Heaviest runs first, so that no long one starts last and keeps the pool waiting.
    const bool content = scanMethod == SettingValue::ScanAllContent;
    const auto cost = [content](const SizeRun &run) {
        return content ? qint64(run.count) * std::max<qint64>(run.size, 1) : qint64(run.count);
    };
    std::vector<SizeRun> &runs = sizeRuns.runs;
    std::stable_sort(runs.begin(), runs.end(), [&](const SizeRun &a, const SizeRun &b) { return cost(a) > cost(b); });

    // Pass 2, in slices so that a stop is seen between them as well as between files.
    workTotal = int(runs.size());
    std::vector<WorkItem> slice;
    for (int offset = 0; offset < workTotal; offset += sliceGroups) {
        const int end = std::min(workTotal, offset + sliceGroups);
        slice.resize(size_t(end - offset));
        for (int i = offset; i < end; ++i)
            slice[size_t(i - offset)].run = runs[size_t(i)];
        pool::blockingMap(
            slice.data(), slice.data() + slice.size(), [this](WorkItem &item) { processSizeGroup(item); });
        flushItems(slice.data(), slice.data() + slice.size());
        if (stopRequested)
            break;
    }
    {
        // Filled in the order the pool finished the size groups: sorted, the similar-image stage numbers the
        // same images alike every scan.
        const std::lock_guard<std::mutex> locker(mutex);
        uniqueImages.sort();
    }
    emit progressUpdated(ProgressFileMatching, stopRequested ? 0.0 : 100.0);
    emit onFindItem(foundCount, foundSize);
}

void DuplicateFileFinder::flushItems(WorkItem *begin, WorkItem *end)
{
    std::vector<FoundGroups *> found;
    found.reserve(size_t(end - begin));
    for (WorkItem *item = begin; item != end; ++item)
        found.push_back(&item->groups);
    TFileData::instance()->addFound(found, walkBase);
    const std::lock_guard<std::mutex> locker(mutex);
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

namespace
{
// The files of the item's run, for the pool thread that matches it: made per run, kept per thread.
struct RunFiles {
    std::vector<FilePath> paths;
    std::vector<quint32> numbers;
};
thread_local RunFiles runFiles;
} // namespace

void DuplicateFileFinder::processSizeGroup(WorkItem &item)
{
    const SizeRun run = item.run;
    if (stopRequested || run.count == 0)
        return;
    const ReaderTurn turn(turnsToRead(), &stopRequested);
    if (!turn)
        return;
    std::vector<FilePath> &group = runFiles.paths;
    std::vector<quint32> &numbers = runFiles.numbers;
    group.clear();
    numbers.assign(sizeRuns.files.cbegin() + run.first, sizeRuns.files.cbegin() + run.first + run.count);
    for (const quint32 number : numbers)
        group.push_back(walked.file(number));
    const auto letGo = qScopeGuard([&group] { group.clear(); });
    try {
        // Kept by each pool thread from one size group to the next.
        thread_local std::vector<Keyed> keyed;
        // Readable files that no other file of the group can equal, by their index in the group.
        thread_local std::vector<int> alone;
        keyed.clear();
        alone.clear();

        const qint64 walkedSize = run.size;
        {
            OpenedFolder folder;
            if (scanMethod == SettingValue::ScanAllContent && walkedSize > prefixBytes) {
                if (!keyLargeFiles(group, keyed, alone, folder))
                    return;
            } else {
                for (int i = 0; i < int(group.size()); ++i) {
                    if (stopRequested)
                        return;
                    const Read read = keyOf(group[size_t(i)], walkedSize, folder);
                    if (read.keyed)
                        keyed.push_back(Keyed { read.key, i, read.file });
                }
            }
        }

        // The files of a key side by side, each key's in the group's order.
        std::sort(keyed.begin(), keyed.end(),
            [](const Keyed &a, const Keyed &b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
        for (size_t at = 0; at < keyed.size();) {
            if (stopRequested)
                return;
            size_t end = at + 1;
            while (end < keyed.size() && keyed[end].key == keyed[at].key)
                ++end;
            if (end - at == 1)
                alone.push_back(keyed[at].index);
            else if (!storeMatches(keyed.data() + at, keyed.data() + end, item, alone))
                return;
            at = end;
        }
        if (collectImages) {
            for (const int i : alone) {
                const FilePath &path = group[size_t(i)];
                if (path.isImage())
                    item.images.append(path.toString());
            }
        }
        // Large groups leave large buffers behind: a thread keeps no more than a usual group needs.
        if (keyed.capacity() > 4096)
            std::vector<Keyed>().swap(keyed);
        reportFileProgress();
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("%1Exception while matching [%2]: [%3].")
                    .arg(logTag, group.front().toString(), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("%1Unknown exception while matching [%2].").arg(logTag, group.front().toString()));
    }
}

bool DuplicateFileFinder::storeMatches(const Keyed *begin, const Keyed *end, WorkItem &item, std::vector<int> &alone)
{
    // The walk lists folders on several threads, so a size group's files arrive in any order: a group is kept
    // in path order, so that its first file, and with it its key, is the same every scan.
    thread_local std::vector<std::pair<QString, const Keyed *>> byPath;
    thread_local std::vector<GroupItemAutoSelector::ReadFile> files;
    thread_local std::vector<quint32> numbers;
    byPath.clear();
    files.clear();
    numbers.clear();
    for (const Keyed *file = begin; file != end; ++file)
        byPath.emplace_back(runFiles.paths[size_t(file->index)].toString(), file);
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
        numbers.push_back(runFiles.numbers[size_t(file->index)]);
    }
    byPath.clear();
    if (paths.size() < 2) {
        alone.push_back(begin->index);
        return true;
    }
    return storeBucket(*begin, paths, numbers, files, item);
}

QStringList DuplicateFileFinder::ruleSelection(const QStringList &paths) const
{
    return GroupItemAutoSelector::selectByHint(paths, duplicateSelectHint, mapPriority);
}

bool DuplicateFileFinder::storeBucket(const Keyed &key, const QStringList &paths, const std::vector<quint32> &numbers,
    const std::vector<GroupItemAutoSelector::ReadFile> &files, WorkItem &item)
{
    // The key is made once, here; it stays the group's whatever later leaves it.
    const QString groupKey = md5HexUpper(paths.constFirst());
    const qint64 walkedSize = item.run.size;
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
    FoundGroups &found = item.groups;
    const bool selecting = duplicateSelectHint != SettingValue::NoSelection;
    found.groups.push_back(
        FoundGroups::Group { groupKey, quint32(found.files.size()), quint32(paths.size()), selecting });
    found.files.insert(found.files.end(), numbers.cbegin(), numbers.cend());
    if (selecting) {
        const QStringList selected
            = GroupItemAutoSelector::selectFound(paths, files.data(), duplicateSelectHint, priorityFolders);
        const QSet<QString> chosen(selected.cbegin(), selected.cend());
        for (const QString &path : paths)
            found.selected.push_back(chosen.contains(path));
    } else {
        found.selected.insert(found.selected.end(), size_t(paths.size()), false);
    }
    foundCount += int(paths.size());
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
