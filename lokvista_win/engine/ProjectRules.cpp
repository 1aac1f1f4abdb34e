/*
 * Decides which entries and selections of a saved project survive reopening, by counting sizes and
 * by testing whether a selection covers its whole group.
 */
#include "ProjectRules.h"

#include "GroupRules.h"

#include <QHash>

namespace ProjectRules
{

QList<bool> plainEntriesKept(const QList<qint64> &sizes)
{
    QHash<qint64, int> counts;
    // The hash has no dependable order, so this list remembers first appearance and settles ties.
    QList<qint64> order;
    for (qint64 size : sizes) {
        if (!counts.contains(size))
            order.append(size);
        ++counts[size];
    }
    QList<bool> kept(sizes.size(), true);
    if (counts.size() <= 1)
        return kept;
    qint64 keepSize = order.first();
    for (qint64 size : std::as_const(order)) {
        if (counts.value(size) > counts.value(keepSize))
            keepSize = size;
    }
    // Sizes 5, 7, 7 keep the last two entries; sizes 5, 7 agree nowhere, so only the first stays.
    const bool onlyFirst = counts.value(keepSize) < 2;
    for (int i = 0; i < sizes.size(); ++i)
        kept[i] = onlyFirst ? i == 0 : sizes.at(i) == keepSize;
    return kept;
}

bool restoresFileSelection(
    const QStringList &entries, const QStringList &plainEntries, const QStringList &selectedPaths, bool keptDropped)
{
    if (GroupRules::selectionCoversGroup(entries, selectedPaths))
        return false;
    return !keptDropped || plainEntries.isEmpty() || !GroupRules::selectionCoversGroup(plainEntries, selectedPaths);
}

bool restoresFolderSelection(const QStringList &folders, const QStringList &selectedFolders)
{
    return !GroupRules::selectionCoversGroup(folders, selectedFolders);
}

} // namespace ProjectRules
