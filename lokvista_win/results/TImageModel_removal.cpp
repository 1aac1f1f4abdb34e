// The rows of the results model by key, and their removal: one removal per contiguous run of shown rows,
// and the row indexes built once, when next asked, after a change that moves rows.
#include "TImageModel.h"

#include <QSet>

#include <algorithm>

bool TImageModel::removeGroup(const QString &key)
{
    return removeGroups({ key }) > 0;
}

int TImageModel::removeGroups(const QStringList &keys)
{
    if (mode != ListView)
        return 0;
    QList<int> shown;
    QList<int> full;
    for (const QString &key : keys) {
        const int row = shownGroupRowOf(key);
        if (row >= 0)
            shown.append(row);
        const int at = groupRowOf(key);
        if (at >= 0)
            full.append(at);
    }
    const int found = int(full.size());
    // A group hidden by a filter: no view shows it, so no view is told.
    removeRowSet(shown, full);
    return found;
}

namespace
{
// The first row of key for each path, as the row indexes would find it, in one pass over the rows: building
// both indexes only to find the rows costs more than the removal, and the removal makes them stale at once.
QList<int> firstRowsOf(const QList<ImageItem> &items, const QString &key, const QStringList &paths)
{
    QSet<QString> left(paths.cbegin(), paths.cend());
    QList<int> rows;
    for (int row = 0; row < items.size() && !left.isEmpty(); ++row) {
        if (items.at(row).groupKey == key && left.remove(items.at(row).path))
            rows.append(row);
    }
    return rows;
}
} // namespace

int TImageModel::removeImages(const QString &key, const QStringList &paths)
{
    if (mode != IconView)
        return 0;
    if (paths.isEmpty())
        return removeImagesWhere([&key](const ImageItem &item) { return item.groupKey == key; });
    const QList<int> shown = firstRowsOf(shownImageItems, key, paths);
    const bool oneList
        = allImageItems.constData() == shownImageItems.constData() && allImageItems.size() == shownImageItems.size();
    const QList<int> full = oneList ? shown : firstRowsOf(allImageItems, key, paths);
    const int count = int(shown.size());
    removeRowSet(shown, full);
    return count;
}

int TImageModel::removeImagesWhere(const std::function<bool(const ImageItem &)> &gone)
{
    if (mode != IconView)
        return 0;
    QList<int> shown;
    QList<int> full;
    for (int row = 0; row < shownImageItems.size(); ++row) {
        if (gone(shownImageItems.at(row)))
            shown.append(row);
    }
    for (int row = 0; row < allImageItems.size(); ++row) {
        if (gone(allImageItems.at(row)))
            full.append(row);
    }
    const int count = int(shown.size());
    removeRowSet(shown, full);
    return count;
}

bool TImageModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > shownRowCount())
        return false;
    QList<int> shown;
    QList<int> full;
    for (int i = row; i < row + count; ++i) {
        shown.append(i);
        full.append(mode == ListView ? groupRowOf(shownGroupItems.at(i).key)
                                     : imageRowOf(shownImageItems.at(i).groupKey, shownImageItems.at(i).path));
    }
    removeRowSet(shown, full);
    return true;
}

namespace
{
QList<int> sortedUnique(QList<int> rows, int size)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [size](int row) { return row < 0 || row >= size; }), rows.end());
    return rows;
}

// Drops the rows (ascending, unique) in one pass; no view shows this list.
template <typename Item> void dropRows(QList<Item> &items, const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    int write = rows.first();
    int next = 0;
    for (int read = rows.first(); read < items.size(); ++read) {
        if (next < rows.size() && rows.at(next) == read) {
            ++next;
            continue;
        }
        if (write != read)
            items[write] = std::move(items[read]);
        ++write;
    }
    items.resize(write);
}
} // namespace

template <typename Item> void TImageModel::closeRuns(QList<Item> &items, const QList<std::pair<int, int>> &runs)
{
    gapAt = runs.first().first;
    gapSize = 0;
    for (const auto &[first, last] : runs) {
        // The kept rows between the gap and this run close it up: they keep their numbers, so no view is told.
        for (int i = gapAt + gapSize; i < first; ++i)
            items[i - gapSize] = std::move(items[i]);
        gapAt = first - gapSize;
        beginRemoveRows(QModelIndex(), gapAt, gapAt + (last - first));
        gapSize += last - first + 1;
        endRemoveRows();
    }
    for (int i = gapAt + gapSize; i < items.size(); ++i)
        items[i - gapSize] = std::move(items[i]);
    items.resize(items.size() - gapSize);
    gapAt = 0;
    gapSize = 0;
}

void TImageModel::removeRowSet(QList<int> shown, QList<int> full)
{
    const bool groups = mode == ListView;
    shown = sortedUnique(shown, int(groups ? shownGroupItems.size() : shownImageItems.size()));
    full = sortedUnique(full, int(groups ? allGroupItems.size() : allImageItems.size()));
    if (shown.isEmpty() && full.isEmpty())
        return;
    QList<std::pair<int, int>> runs;
    for (int row : std::as_const(shown)) {
        if (!runs.isEmpty() && runs.last().second == row - 1)
            runs.last().second = row;
        else
            runs.append({ row, row });
    }
    // Without a filter the full and the shown file rows are one list and lose the same rows: the full list lets
    // go of it while the runs close, so closing them moves rows instead of copying every row first, and takes
    // the result. Nothing reads the full rows meanwhile (the lookups are stale until the end anyway).
    const bool oneList = !groups && shown == full && allImageItems.constData() == shownImageItems.constData()
        && allImageItems.size() == shownImageItems.size();
    if (oneList)
        allImageItems = QList<ImageItem>();
    if (!runs.isEmpty()) {
        // Pending loads were asked for row numbers that now hold other items.
        cancelAllLoads();
        // The lookups answer from stale numbers until the runs are closed: none may be asked meanwhile.
        indexesChanged();
        if (groups)
            closeRuns(shownGroupItems, runs);
        else
            closeRuns(shownImageItems, runs);
    }
    if (oneList)
        allImageItems = shownImageItems;
    else if (groups)
        dropRows(allGroupItems, full);
    else
        dropRows(allImageItems, full);
    indexesChanged();
}

int TImageModel::groupRowOf(const QString &key) const
{
    buildFullIndexes();
    return groupRowByKey.value(key, -1);
}

int TImageModel::imageRowOf(const QString &key, const QString &path) const
{
    buildFullIndexes();
    return imageRowByPath.value({ key, path }, -1);
}

int TImageModel::shownGroupRowOf(const QString &key) const
{
    buildShownIndexes();
    return shownGroupRowByKey.value(key, -1);
}

int TImageModel::shownImageRowOf(const QString &key, const QString &path) const
{
    buildShownIndexes();
    return shownImageRowByPath.value({ key, path }, -1);
}

void TImageModel::indexesChanged()
{
    fullIndexesStale = true;
    shownIndexesStale = true;
}

namespace
{
// Last row first, so the first of two equal keys wins, as a scan from the top would find it.
template <typename Groups, typename Images>
void indexRows(const Groups &groups, const Images &images, QHash<QString, int> &groupRows,
    QHash<std::pair<QString, QString>, int> &imageRows)
{
    groupRows.clear();
    imageRows.clear();
    for (int row = int(groups.size()) - 1; row >= 0; --row)
        groupRows.insert(groups.at(row).key, row);
    for (int row = int(images.size()) - 1; row >= 0; --row)
        imageRows.insert({ images.at(row).groupKey, images.at(row).path }, row);
}
} // namespace

void TImageModel::buildFullIndexes() const
{
    if (!fullIndexesStale)
        return;
    indexRows(allGroupItems, allImageItems, groupRowByKey, imageRowByPath);
    fullIndexesStale = false;
}

void TImageModel::buildShownIndexes() const
{
    if (!shownIndexesStale)
        return;
    indexRows(shownGroupItems, shownImageItems, shownGroupRowByKey, shownImageRowByPath);
    shownIndexesStale = false;
}
