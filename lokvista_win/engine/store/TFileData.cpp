/*
 * Puts one lock around the group store and the walk record, so that threads can share them:
 * readers take it shared, writers exclusive. Edits that depend on the group rules go through text:
 * the key's tables are copied out, GroupRules changes them, and takeKey() puts the outcome back,
 * all under one exclusive lock. Reads of many keys go through readEach(), which holds the lock for
 * the whole list. The lock is not recursive, so code that already holds it calls the store or the
 * helpers ending in Locked, never a public method that locks again.
 */
#include "TFileData.h"

#include "SharedConstants.h"

#include <QDebug>

#include <mutex>

TFileData *TFileData::instance()
{
    // A local static is built on the first call, and the language makes that safe when several
    // threads arrive at once.
    static TFileData data;
    return &data;
}

void TFileData::clear()
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.clear();
    // Drops only this object's share; a caller still holding the record from walkRecord() keeps it
    // alive.
    walk.reset();
}

void TFileData::setWalkRecord(std::shared_ptr<const WalkRecord> record)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    walk = std::move(record);
}

std::shared_ptr<const WalkRecord> TFileData::walkRecord()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return walk;
}

bool TFileData::hasResults()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.hasGroups();
}

int TFileData::fileGroupCount()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return int(store.fileGroupCount());
}

int TFileData::dirGroupCount()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return int(store.dirGroups().size());
}

void TFileData::addFileGroup(const QString &key, const QStringList &files)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.appendFileGroup(key, files);
}

void TFileData::addDirGroup(const QString &key, const QList<DirGroupEntry> &entries)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.addDirGroup(key, entries);
}

void TFileData::addSimilarGroup(const QString &key, const QStringList &files)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.setFileGroup(key, files);
}

QMap<QString, QStringList> TFileData::imageGroups()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    QMap<QString, QStringList> result;
    for (const QString &key : store.keys()) {
        // Only the first entry is tested, so the full list is made just for the groups that are
        // returned.
        const QString first = store.firstEntry(key);
        if (!first.isEmpty() && isImageFile(first))
            result.insert(key, store.entries(key));
    }
    return result;
}

QList<std::pair<QString, QStringList>> TFileData::allGroups()
{
    // snapshot() takes and releases the lock itself, so it must not be held here. A key with both
    // a file group and a folder group appears twice in the result.
    const GroupTables tables = snapshot();
    QList<std::pair<QString, QStringList>> result;
    result.reserve(tables.fileGroups.size() + tables.dirGroups.size());
    for (auto it = tables.fileGroups.cbegin(); it != tables.fileGroups.cend(); ++it)
        result.append({ it.key(), it.value() });
    for (auto it = tables.dirGroups.cbegin(); it != tables.dirGroups.cend(); ++it)
        result.append({ it.key(), GroupRules::folderPaths(it.value()) });
    return result;
}

void TFileData::setSelectedFiles(const QString &key, const QStringList &files)
{
    // Repeats are removed before the lock is taken, as this needs nothing from the store.
    const QStringList once = GroupRules::eachPathOnce(files);
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.setSelection(key, once);
}

bool TFileData::removeSelection(const QString &key)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    return store.removeSelection(key);
}

// Reads the whole selection, edits it and writes it back under one exclusive lock, so no other
// change falls between. From {a}, selecting b returns 2, then deselecting a returns 1, and
// deselecting b returns 0.
int TFileData::setFileSelected(const QString &key, const QString &path, bool selected)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    if (!store.hasSelection(key)) {
        // Deselecting in a key without a selection must not create an empty one.
        if (!selected)
            return 0;
        store.setSelection(key, QStringList { path });
        return 1;
    }
    QStringList paths = store.selection(key);
    if (selected) {
        // A path listed twice would be counted, sized and deleted twice.
        if (paths.contains(path))
            return int(paths.size());
        paths.append(path);
        store.setSelection(key, paths);
        return int(paths.size());
    }
    if (paths.removeAll(path) == 0)
        return int(paths.size());
    // When the last path goes, the selection itself is removed, so hasSelection() is false
    // afterwards rather than true with an empty list.
    if (paths.isEmpty()) {
        store.removeSelection(key);
        return 0;
    }
    store.setSelection(key, paths);
    return int(paths.size());
}

bool TFileData::isSelected(const QString &key, const QString &path)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.isSelected(key, path);
}

int TFileData::selectedCount(const QString &key)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.selectedCount(key);
}

void TFileData::retainDirGroups(const QHash<QString, QStringList> &keep)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    store.retainDirGroups(keep);
}

QStringList TFileData::groupFiles(const QString &key)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    // The file group wins here when a key has both kinds; listedEntriesLocked() prefers the folder
    // group.
    if (store.hasFileGroup(key))
        return store.entries(key);
    return GroupRules::folderPaths(store.dirGroups().value(key));
}

QStringList TFileData::selectedFiles(const QString &key)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.selection(key);
}

bool TFileData::removeFile(const QString &key, const QString &path)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    // Copies the tables of this key alone. The exclusive lock is held until takeKey(), or a change
    // made in between would be overwritten by the older copy.
    GroupTables tables = store.tables({ key });
    const bool changed = GroupRules::dropPath(tables.fileGroups, tables.dirGroups, tables.selection, key, path).changed;
    store.takeKey(key, tables);
    return changed;
}

void TFileData::dumpCounts()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    // Read through the const store: a range-for over the mutable hash detaches it, a write under a read lock.
    const GroupStore &held = store;
    // Counts the folders inside the groups, while dirGroups().size() below counts the groups.
    qsizetype dirCount = 0;
    for (const QList<DirGroupEntry> &entries : held.dirGroups())
        dirCount += entries.size();
    qDebug() << "Files Group count=" << store.fileGroupCount();
    qDebug() << "Duplicate File count=" << store.fileEntryCount();
    qDebug() << "Dirs Group count=" << held.dirGroups().size();
    qDebug() << "Duplicate dirsCount count=" << dirCount;
}

QStringList TFileData::keys()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.keys();
}

QStringList TFileData::selectedKeys()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.selectionKeys();
}

// The caller holds the lock, shared or exclusive.
QStringList TFileData::listedEntriesLocked(const QString &key) const
{
    const auto dir = store.dirGroups().constFind(key);
    if (dir != store.dirGroups().cend())
        return GroupRules::folderPaths(dir.value());
    return store.entries(key);
}

QStringList TFileData::listedEntries(const QString &key)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return listedEntriesLocked(key);
}

QString TFileData::firstListedEntryLocked(const QString &key) const
{
    const auto dir = store.dirGroups().constFind(key);
    // constFirst() may not be called on an empty list, so a folder group without entries gives an
    // empty string.
    if (dir != store.dirGroups().cend())
        return dir->isEmpty() ? QString() : dir->constFirst().path;
    return store.firstEntry(key);
}

QString TFileData::firstListedEntry(const QString &key)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return firstListedEntryLocked(key);
}

// read runs once for each key with the shared lock held, so it must not call a public method here:
// locking a std::shared_mutex again on the same thread is undefined. Values match keys by
// position, and a repeated key gets its value twice.
template <typename Read> auto TFileData::readEach(const QStringList &keys, Read read)
{
    // decltype only asks for the type read returns; nothing is called on this line.
    QList<decltype(read(QString()))> values;
    values.reserve(keys.size());
    const std::shared_lock<std::shared_mutex> locker(lock);
    for (const QString &key : keys)
        values.append(read(key));
    return values;
}

QStringList TFileData::firstListedEntries(const QStringList &keys)
{
    return readEach(keys, [this](const QString &key) { return firstListedEntryLocked(key); });
}

QList<TFileData::GroupFacts> TFileData::factsOf(const QStringList &keys)
{
    return readEach(keys, [this](const QString &key) {
        GroupFacts one;
        const auto dir = store.dirGroups().constFind(key);
        if (dir != store.dirGroups().cend()) {
            one.entryCount = int(dir->size());
            if (!dir->isEmpty())
                one.first = dir->constFirst().path;
            // Adds up all folders of the group: two folders of 100 bytes give 200. A key without a
            // folder group keeps 0.
            for (const DirGroupEntry &entry : dir.value())
                one.folderSize += entry.totalSize;
        } else {
            one.entryCount = store.entryCount(key);
            one.first = firstListedEntryLocked(key);
        }
        one.selectedCount = store.selectedCount(key);
        return one;
    });
}

QList<QStringList> TFileData::selectionsOf(const QStringList &keys)
{
    return readEach(keys, [this](const QString &key) { return store.selection(key); });
}

QList<int> TFileData::selectedCounts(const QStringList &keys)
{
    return readEach(keys, [this](const QString &key) { return store.selectedCount(key); });
}

GroupTables TFileData::snapshot()
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.tables();
}

GroupTables TFileData::snapshotOf(const QStringList &keys)
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return store.tables(keys);
}

void TFileData::applyRemoval(const GroupTables &result, const QStringList &scope)
{
    // The rule decides each key from result alone; the store then takes each key's outcome.
    GroupTables left;
    GroupRules::applyRemoval(left.fileGroups, left.dirGroups, left.selection, result, scope);
    // The lock starts only here, since the rule worked on this call's own tables. One lock spans
    // the loop, so a reader sees either none or all of the keys changed.
    const std::lock_guard<std::shared_mutex> locker(lock);
    for (const QString &key : scope)
        store.takeKey(key, left);
}

void TFileData::applyOpened(GroupStore &&opened, const QStringList &keys)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    // Selections are checked too, because the store can hold them for keys without a group, and
    // replacing it whole would lose them.
    if (!store.hasGroups() && store.selectionKeys().isEmpty()) {
        // Nothing here for the keys read to replace: what was read is the store now.
        store = std::move(opened);
        // A moved-from store has no promised content; clearing it hands the caller back an empty
        // one.
        opened.clear();
        return;
    }
    // The texts are copied out before opened is cleared; from here on only read is used.
    const GroupTables read = opened.tables(keys);
    opened.clear();
    GroupTables left;
    GroupRules::applyRemoval(left.fileGroups, left.dirGroups, left.selection, read, keys);
    for (const QString &key : keys)
        store.takeKey(key, left);
}

// Comes before addFound(), which needs the returned base to place the walk's file numbers among
// the store's paths.
quint32 TFileData::addWalkNames(const WalkNames &names)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    return store.addWalkNames(names);
}

void TFileData::addFound(const std::vector<FoundGroups *> &found, quint32 base)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    // Each pointer must be non-null, and what it points to is handed over, so the caller should
    // not read those groups afterwards.
    for (FoundGroups *groups : found)
        store.addFound(std::move(*groups), base);
}

// drop is called while the exclusive lock is held, so it must not call back into this object, or
// the thread would wait on itself.
void TFileData::dropEntries(const QString &key, const std::function<bool(const QString &)> &drop)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    GroupTables tables = store.tables({ key });
    GroupRules::dropWithSelection(tables.fileGroups, tables.selection, key, drop);
    store.takeKey(key, tables);
}
