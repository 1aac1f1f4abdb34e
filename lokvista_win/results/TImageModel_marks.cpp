// The check marks of file rows and the selected counts of group rows, read back from the store after a
// rule or a check changed it: written only where they differ, and told to the views at once when many.
#include "TImageModel.h"

#include "store/TFileData.h"

#include <QSet>

void TImageModel::refreshSelectedCounts(const QModelIndexList &indexes)
{
    if (mode != ListView)
        return;
    QStringList keys;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.model() == this && index.row() < shownGroupItems.size())
            keys.append(shownGroupItems.at(index.row()).key);
    }
    const QList<int> counts = TFileData::instance()->selectedCounts(keys);
    QModelIndexList changed;
    qsizetype next = 0;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.model() != this || index.row() >= shownGroupItems.size())
            continue;
        GroupItem &item = shownGroupItems[index.row()];
        const int count = counts.at(next++);
        if (item.selectedCount == count)
            continue;
        item.selectedCount = count;
        const int full = groupRowOf(item.key);
        if (full >= 0)
            allGroupItems[full].selectedCount = count;
        changed.append(index);
    }
    for (const QModelIndex &index : std::as_const(changed))
        emit dataChanged(index, index);
}

void TImageModel::setSelectedCount(int row, int count)
{
    if (mode != ListView || row < 0 || row >= shownGroupItems.size())
        return;
    GroupItem &item = shownGroupItems[row];
    item.selectedCount = count;
    const int full = groupRowOf(item.key);
    if (full >= 0)
        allGroupItems[full].selectedCount = count;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, { SelectedCountRole });
}

void TImageModel::setSelectedCount(const QString &key, int count)
{
    const int row = shownGroupRowOf(key);
    if (row >= 0) {
        setSelectedCount(row, count);
        return;
    }
    const int full = groupRowOf(key);
    if (mode == ListView && full >= 0)
        allGroupItems[full].selectedCount = count;
}

void TImageModel::setSelectedCounts(const QHash<QString, int> &counts)
{
    if (mode != ListView)
        return;
    // Through the rows, not the row indexes: after a sort those would be built again first, for every group.
    for (int row = 0; row < allGroupItems.size(); ++row) {
        const auto it = counts.constFind(allGroupItems.at(row).key);
        if (it != counts.cend() && allGroupItems.at(row).selectedCount != *it)
            allGroupItems[row].selectedCount = *it;
    }
    QList<int> changed;
    for (int row = 0; row < shownRowCount(); ++row) {
        const int at = row < gapAt ? row : row + gapSize;
        const auto it = counts.constFind(shownGroupItems.at(at).key);
        if (it != counts.cend() && shownGroupItems.at(at).selectedCount != *it) {
            shownGroupItems[at].selectedCount = *it;
            changed.append(row);
        }
    }
    constexpr int rowsNamedEach = 64;
    if (changed.size() > rowsNamedEach) {
        emit dataChanged(index(changed.first(), 0), index(changed.last(), 0), { SelectedCountRole });
        return;
    }
    for (int row : std::as_const(changed))
        emit dataChanged(index(row, 0), index(row, 0), { SelectedCountRole });
}

void TImageModel::refreshCheckStates()
{
    if (mode != IconView)
        return;
    // The selections of the groups the rows show, and of no other.
    QStringList keys;
    QSet<QString> seen;
    for (const ImageItem &item : std::as_const(allImageItems)) {
        if (!seen.contains(item.groupKey)) {
            seen.insert(item.groupKey);
            keys.append(item.groupKey);
        }
    }
    QHash<QString, QStringList> selection;
    const QList<QStringList> lists = TFileData::instance()->selectionsOf(keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        selection.insert(keys.at(i), lists.at(i));
    // A group's rows follow each other, so its selection is looked up once per run of its rows; a short one
    // is searched as it is, a long one through a set made when first needed, so neither 100,000 small groups
    // nor one of thousands of files costs much.
    constexpr int shortSelection = 16;
    QString lastKey;
    QStringList paths;
    QHash<QString, QSet<QString>> longSelections;
    const auto isSelected = [&](const ImageItem &item) {
        if (item.groupKey != lastKey) {
            lastKey = item.groupKey;
            paths = selection.value(lastKey);
        }
        if (paths.size() <= shortSelection)
            return paths.contains(item.path);
        auto it = longSelections.find(lastKey);
        if (it == longSelections.end())
            it = longSelections.insert(lastKey, QSet<QString>(paths.cbegin(), paths.cend()));
        return it->contains(item.path);
    };
    // The full rows too: a rule replaces a group's whole selection, also of rows a filter hides, and
    // the next filter change must not bring back a mark the store no longer holds.
    // Written only where they differ: a write to a list that shares its rows copies every row first.
    // Without a filter the full and the shown list are one list: it is written once, while the shown list
    // lets go of it, and shared again (nothing reads the rows meanwhile).
    const bool oneList = allImageItems.constData() == shownImageItems.constData()
        && allImageItems.size() == shownImageItems.size() && gapSize == 0;
    if (oneList)
        shownImageItems = QList<ImageItem>();
    QList<int> changed;
    for (int row = 0; row < allImageItems.size(); ++row) {
        const bool selected = isSelected(allImageItems.at(row));
        if (allImageItems.at(row).selected != selected) {
            allImageItems[row].selected = selected;
            changed.append(row);
        }
    }
    if (oneList) {
        shownImageItems = allImageItems;
        notifyCheckChanges(changed);
        return;
    }
    changed.clear();
    for (int row = 0; row < shownImageItems.size(); ++row) {
        const bool selected = isSelected(shownImageItems.at(row));
        if (shownImageItems.at(row).selected != selected) {
            shownImageItems[row].selected = selected;
            changed.append(row);
        }
    }
    notifyCheckChanges(changed);
}

void TImageModel::notifyCheckChanges(const QList<int> &rows)
{
    const QList<int> roles { CheckedRole, Qt::CheckStateRole };
    // A few rows are repainted each; after a rule over thousands of groups one span tells the views at once.
    constexpr int rowsNamedEach = 64;
    if (rows.size() > rowsNamedEach) {
        emit dataChanged(index(rows.first(), 0), index(rows.last(), columnCount() - 1), roles);
        return;
    }
    for (int row : rows)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
}
