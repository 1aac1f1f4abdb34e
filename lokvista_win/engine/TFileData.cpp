/*
 * Holds the results of a scan for the whole process: file groups, folder groups, the selection by
 * group key and the walk record. One lock guards all four; readers take it shared and return
 * copies, so nobody keeps a reference into the tables after it is released. Scan steps add groups,
 * the selection methods mark paths under the same keys, and a removal can work on a snapshot and
 * hand its result back through applyRemoval.
 */
#include "TFileData.h"

#include "SharedConstants.h"

#include <QDebug>

TFileData *TFileData::instance()
{
    static TFileData data;
    return &data;
}

void TFileData::clear()
{
    // All four are emptied under one lock, so no reader meets new groups with an old selection.
    WriteLocker locker(&lock);
    fileGroups.clear();
    dirGroups.clear();
    selection.clear();
    walk.reset();
}

void TFileData::setWalkRecord(std::shared_ptr<const WalkRecord> record)
{
    WriteLocker locker(&lock);
    walk = std::move(record);
}

std::shared_ptr<const WalkRecord> TFileData::walkRecord()
{
    ReadLocker locker(&lock);
    // The caller shares ownership, so a record it holds outlives a later clear or replacement.
    return walk;
}

bool TFileData::hasResults()
{
    ReadLocker locker(&lock);
    return !fileGroups.isEmpty() || !dirGroups.isEmpty();
}

void TFileData::addFileGroup(const QString &key, const QStringList &files)
{
    WriteLocker locker(&lock);
    // A missing key starts an empty group; repeated calls add to it without looking for
    // duplicates.
    fileGroups[key].append(files);
}

void TFileData::addDirGroup(const QString &key, const QList<DirGroupEntry> &entries)
{
    WriteLocker locker(&lock);
    dirGroups[key].append(entries);
}

void TFileData::addSimilarGroup(const QString &key, const QStringList &files)
{
    WriteLocker locker(&lock);
    // Replaces the group where addFileGroup would extend it: a merged list, as
    // mergeIntoDuplicateGroup builds it, already contains the stored entries, and appending would
    // list them twice.
    fileGroups.remove(key);
    fileGroups.insert(key, files);
}

QMap<QString, QStringList> TFileData::imageGroups()
{
    ReadLocker locker(&lock);
    QMap<QString, QStringList> result;
    for (auto it = fileGroups.cbegin(); it != fileGroups.cend(); ++it) {
        // The first entry decides for the whole group; the empty test must come first, as first()
        // needs an element.
        if (!it->isEmpty() && isImageFile(it->first()))
            result.insert(it.key(), it.value());
    }
    return result;
}

QList<std::pair<QString, QStringList>> TFileData::allGroups()
{
    ReadLocker locker(&lock);
    QList<std::pair<QString, QStringList>> result;
    result.reserve(fileGroups.size() + dirGroups.size());
    for (auto it = fileGroups.cbegin(); it != fileGroups.cend(); ++it)
        result.append({ it.key(), it.value() });
    for (auto it = dirGroups.cbegin(); it != dirGroups.cend(); ++it)
        result.append({ it.key(), GroupRules::folderPaths(it.value()) });
    return result;
}

void TFileData::setSelectedFiles(const QString &key, const QStringList &files)
{
    // Done before locking, so other threads do not wait for it.
    const QStringList once = GroupRules::eachPathOnce(files);
    WriteLocker locker(&lock);
    selection.insert(key, once);
}

bool TFileData::removeSelection(const QString &key)
{
    WriteLocker locker(&lock);
    return selection.remove(key) > 0;
}

int TFileData::setFileSelected(const QString &key, const QString &path, bool selected)
{
    WriteLocker locker(&lock);
    // The key is not checked against the groups. The return value is the number of paths selected
    // in the group after the change.
    auto it = selection.find(key);
    if (it == selection.end()) {
        if (!selected)
            return 0;
        selection.insert(key, QStringList { path });
        return 1;
    }
    if (selected) {
        // A path listed twice would be counted, sized and deleted twice.
        if (!it->contains(path))
            it->append(path);
        return int(it->size());
    }
    it->removeAll(path);
    // The last deselected path takes the key with it, so this method leaves no empty selection
    // behind.
    if (it->isEmpty()) {
        selection.erase(it);
        return 0;
    }
    return int(it->size());
}

bool TFileData::isSelected(const QString &key, const QString &path)
{
    ReadLocker locker(&lock);
    const auto it = selection.constFind(key);
    return it != selection.cend() && it->contains(path, Qt::CaseSensitive);
}

int TFileData::selectedCount(const QString &key)
{
    ReadLocker locker(&lock);
    const auto it = selection.constFind(key);
    return it == selection.cend() ? 0 : int(it->size());
}

void TFileData::retainDirGroups(const QHash<QString, QStringList> &keep)
{
    WriteLocker locker(&lock);
    // Only the keys of keep matter, not its lists, and the selection is left alone. erase returns
    // the next position, so the iterator advances in one branch or the other, never both.
    for (auto it = dirGroups.begin(); it != dirGroups.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = dirGroups.erase(it);
    }
}

QStringList TFileData::groupFiles(const QString &key)
{
    ReadLocker locker(&lock);
    // File groups are searched first and win if a key stands in both tables.
    const auto fit = fileGroups.constFind(key);
    if (fit != fileGroups.cend())
        return fit.value();
    const auto dit = dirGroups.constFind(key);
    return dit == dirGroups.cend() ? QStringList() : GroupRules::folderPaths(dit.value());
}

QStringList TFileData::selectedFiles(const QString &key)
{
    ReadLocker locker(&lock);
    return selection.value(key);
}

bool TFileData::removeFile(const QString &key, const QString &path)
{
    WriteLocker locker(&lock);
    // Groups and selection are passed together under one write lock, so no reader sees a path
    // dropped from one but not yet from the other.
    return GroupRules::dropPath(fileGroups, dirGroups, selection, key, path).changed;
}

void TFileData::dumpCounts()
{
    ReadLocker locker(&lock);
    qsizetype fileCount = 0;
    // std::as_const keeps the loop from detaching the shared container, which would be a write
    // under a read lock.
    for (const QStringList &files : std::as_const(fileGroups))
        fileCount += files.size();
    qsizetype dirCount = 0;
    for (const QList<DirGroupEntry> &entries : std::as_const(dirGroups))
        dirCount += entries.size();
    qDebug() << "Files Group count=" << fileGroups.size();
    qDebug() << "Duplicate File count=" << fileCount;
    qDebug() << "Dirs Group count=" << dirGroups.size();
    qDebug() << "Duplicate dirsCount count=" << dirCount;
}

GroupTables TFileData::snapshot()
{
    ReadLocker locker(&lock);
    // One lock covers all three copies, so they belong to the same moment. Qt's containers share
    // their data until one side writes, which keeps the copying cheap.
    return GroupTables { fileGroups, dirGroups, selection };
}

void TFileData::applyRemoval(const GroupTables &result, const QStringList &scope)
{
    WriteLocker locker(&lock);
    GroupRules::applyRemoval(fileGroups, dirGroups, selection, result, scope);
}
