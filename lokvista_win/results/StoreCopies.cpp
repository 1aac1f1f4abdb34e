/*
 * Copies the shared store's tables and selection out as values; merging folder groups into path
 * lists then works on such a copy alone.
 */
#include "StoreCopies.h"

StoreTables copyStoreTables()
{
    return TFileData::instance()->snapshot();
}

QHash<QString, QStringList> copyStoreSelection()
{
    TFileData *store = TFileData::instance();
    const TFileData::ReadLocker lock(&store->lock);
    // The returned copy is built before the lock's destructor runs, so the read stays under the
    // lock.
    return store->selection;
}

QHash<QString, QStringList> mergedGroups(const StoreTables &tables)
{
    QHash<QString, QStringList> groups = tables.fileGroups;
    for (auto it = tables.dirGroups.cbegin(); it != tables.dirGroups.cend(); ++it) {
        QStringList paths;
        paths.reserve(it.value().size());
        for (const DirGroupEntry &entry : it.value())
            paths << entry.path;
        groups.insert(it.key(), paths);
    }
    return groups;
}
