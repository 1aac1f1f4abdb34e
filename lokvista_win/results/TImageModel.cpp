// The rows of the results window: building them from the store, reading, checking, sorting, removing.
// Filters are in TImageModel_filters.cpp, thumbnails in TImageModel_thumbnails.cpp. GUI thread only;
// group rows are built on the global pool from copies of the store's tables.
#include "TImageModel.h"

#include "ImageLoadTask.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "StoreCopies.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>
#include <numeric>

namespace
{
constexpr int columnTotal = 6;

template <typename T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// <0 when a sorts before b in ascending order; the tie-break decides equal keys.
int compareGroups(const GroupItem &a, const GroupItem &b, TImageModel::SortRole role)
{
    int c = 0;
    switch (role) {
    case TImageModel::SortByName:
        return QString::compare(a.name, b.name, Qt::CaseSensitive);
    case TImageModel::SortBySize:
        return compareValues(a.size, b.size);
    case TImageModel::SortByCount:
        c = compareValues(a.fileCount, b.fileCount);
        return c != 0 ? c : compareValues(a.selectedCount, b.selectedCount);
    case TImageModel::SortByType:
        c = compareValues(a.type, b.type);
        return c != 0 ? c : compareValues(a.fileCount, b.fileCount);
    case TImageModel::SortBySelected:
        c = compareValues(a.selectedCount, b.selectedCount);
        return c != 0 ? c : compareValues(a.fileCount, b.fileCount);
    }
    return 0;
}

QString dateTextOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Header only; a FIFO named like a picture is no regular file and is never opened.
QString resolutionTextOf(const QString &path)
{
    if (QFileInfo(path).isFile()) {
        const QSize size = QImageReader(path).size();
        if (size.width() >= 1 && size.height() >= 1)
            return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
    return QStringLiteral("%1x%2").arg(QStringLiteral("-"), QStringLiteral("-"));
}

const QIcon &columnIcon(int column)
{
    static const QIcon hide(QStringLiteral(":/resource/hideFile.png"));
    static const QIcon open(QStringLiteral(":/resource/openInFinder.png"));
    return column == 4 ? hide : open;
}
} // namespace

TImageModel::TImageModel(DataModel mode, int cacheSize)
    : mode(mode)
    , thumbnailCache(cacheSize)
    , reader(defaultThumbnailReader())
{
    // Made here, on the GUI thread, so the icon theme can be read before any task asks for an icon.
    (void)fileIconSource();
}

TImageModel::~TImageModel()
{
    cancelAllLoads();
}

int TImageModel::shownRowCount() const
{
    return (mode == ListView ? int(shownGroupItems.size()) : int(shownImageItems.size())) - gapSize;
}

const GroupItem &TImageModel::shownGroupAt(int row) const
{
    return shownGroupItems.at(row < gapAt ? row : row + gapSize);
}

const ImageItem &TImageModel::shownImageAt(int row) const
{
    return shownImageItems.at(row < gapAt ? row : row + gapSize);
}

int TImageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownRowCount();
}

int TImageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

Qt::ItemFlags TImageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant TImageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= shownRowCount()
        || index.column() < 0 || index.column() >= columnTotal)
        return QVariant();
    if (mode == ListView)
        return groupData(shownGroupAt(index.row()), index.column(), role, index.row());
    return imageData(shownImageAt(index.row()), index.column(), role, index.row());
}

QVariant TImageModel::groupData(const GroupItem &item, int column, int role, int row) const
{
    if (item.path.isEmpty() || column != 0)
        return QVariant();
    switch (role) {
    case PathRole:
        return item.path;
    case KeyRole:
        return item.key;
    case FilesRole:
        return item.files;
    case ThumbnailRole:
        return thumbnailOf(item.path, row);
    case NameRole:
        return item.name;
    case TypeRole:
        return item.type;
    case SizeTextRole:
        return formatFileSize(item.size);
    case FileCountRole:
        return item.fileCount;
    case SelectedCountRole:
        return item.selectedCount;
    case CheckedRole:
        return false;
    default:
        return QVariant();
    }
}

QVariant TImageModel::imageData(const ImageItem &item, int column, int role, int row) const
{
    switch (role) {
    case PathRole:
        return item.path;
    case KeyRole:
        return item.groupKey;
    case ThumbnailRole:
        return thumbnailOf(item.path, row);
    case NameRole:
        return item.fileName;
    case TypeRole:
        return item.type;
    case DateRole:
        return item.detailsRead ? item.date : dateTextOf(item.path);
    case SizeTextRole:
        return formatFileSize(item.size);
    case ResolutionRole:
        return item.detailsRead ? item.resolution : resolutionTextOf(item.path);
    case CheckedRole:
        return item.selected;
    case SimilarEntryRole:
        return item.isSimilar;
    case GroupIndexRole:
        return item.groupIndex;
    case SimilarityRole:
        return item.similarity;
    case Qt::CheckStateRole:
        return column == 0 ? QVariant(int(item.selected ? Qt::Checked : Qt::Unchecked)) : QVariant();
    case Qt::DisplayRole:
        if (column == 1)
            return item.path;
        if (column == 2)
            return formatFileSize(item.size);
        if (column == 3)
            return item.detailsRead ? item.date : dateTextOf(item.path);
        return QVariant();
    case Qt::DecorationRole:
        return column == 4 || column == 5 ? QVariant(columnIcon(column)) : QVariant();
    default:
        return QVariant();
    }
}

bool TImageModel::setData(const QModelIndex &index, const QVariant &value, int role, bool updateComplated)
{
    if (!index.isValid() || index.model() != this || index.row() >= shownImageItems.size())
        return false;
    if (role != CheckedRole && !(role == Qt::CheckStateRole && index.column() == 0))
        return false;
    const bool checked = value.toBool();
    ImageItem &item = shownImageItems[index.row()];
    // Copies: a receiver of the signal may change the rows.
    const QString key = item.groupKey;
    const QString path = item.path;
    const int groupIndex = item.groupIndex;
    if (item.selected == checked) {
        if (updateComplated)
            emit onItemSelectedChange(key, path, checked, groupIndex, updateComplated);
        return false;
    }
    item.selected = checked;
    const int full = imageRowOf(key, path);
    if (full >= 0)
        allImageItems[full].selected = checked;
    // The mark shows in the check column and in every column's CheckedRole.
    emit dataChanged(
        this->index(index.row(), 0), this->index(index.row(), columnTotal - 1), { CheckedRole, Qt::CheckStateRole });
    emit onItemSelectedChange(key, path, checked, groupIndex, updateComplated);
    return true;
}

GroupItem TImageModel::buildGroupItem(const QString &key, const QHash<QString, QStringList> &groups,
    const QHash<QString, QStringList> &selection, const QHash<QString, QList<DirGroupEntry>> &dirGroups)
{
    GroupItem item;
    item.key = key;
    item.files = groups.value(key);
    item.fileCount = int(item.files.size());
    item.selectedCount = int(selection.value(key).size());
    if (item.files.isEmpty())
        return item;
    item.path = realPathOfEntry(item.files.first());
    const QFileInfo info(item.path);
    item.name = info.fileName();
    if (!info.exists()) {
        item.type = CategoryOther;
        item.size = 0;
    } else if (info.isDir()) {
        item.type = CategoryFolder;
        for (const DirGroupEntry &entry : dirGroups.value(key))
            item.size += entry.totalSize;
    } else {
        item.type = fileCategoryOfSuffix(info.suffix());
        item.size = info.size() * item.fileCount;
    }
    return item;
}

void TImageModel::loadAllGroups(SortRole role)
{
    const StoreTables tables = copyStoreTables();
    const QHash<QString, QStringList> groups = mergedGroups(tables);
    const QStringList keys = groups.keys();
    const std::function<GroupItem(const QString &)> build
        = [&](const QString &key) { return buildGroupItem(key, groups, tables.selection, tables.dirGroups); };
    const QList<GroupItem> rows
        = QtConcurrent::blockingMapped<QList<GroupItem>>(QThreadPool::globalInstance(), keys, build);

    beginResetModel();
    cancelAllLoads();
    allGroupItems = rows;
    shownGroupItems = allGroupItems;
    indexesChanged();
    endResetModel();
    sortGroups(role, true);
}

void TImageModel::appendGroups(const QList<GroupItem> &chunk)
{
    if (chunk.isEmpty())
        return;
    for (const GroupItem &item : chunk) {
        if (!fullIndexesStale)
            groupRowByKey.insert(item.key, int(allGroupItems.size()));
        allGroupItems.append(item);
    }
    const int n = int(shownGroupItems.size());
    beginInsertRows(QModelIndex(), n, n + int(chunk.size()) - 1);
    for (const GroupItem &item : chunk) {
        if (!shownIndexesStale)
            shownGroupRowByKey.insert(item.key, int(shownGroupItems.size()));
        shownGroupItems.append(item);
    }
    endInsertRows();
}

void TImageModel::clearGroups()
{
    beginResetModel();
    cancelAllLoads();
    allGroupItems.clear();
    shownGroupItems.clear();
    indexesChanged();
    endResetModel();
}

GroupItem TImageModel::groupItemOf(const QString &key) const
{
    const int full = groupRowOf(key);
    return full >= 0 ? allGroupItems.at(full) : GroupItem();
}

bool TImageModel::updateGroup(const GroupItem &item)
{
    const int full = groupRowOf(item.key);
    if (mode != ListView || full < 0)
        return false;
    allGroupItems[full] = item;
    const int row = shownGroupRowOf(item.key);
    if (row >= 0) {
        shownGroupItems[row] = item;
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at);
    }
    return true;
}

void TImageModel::sortGroups(SortRole role, bool descending)
{
    const int n = int(shownGroupItems.size());
    if (n < 2 || role < SortByName || role > SortBySelected)
        return;
    // A layout change, not a data change: views move their highlight and current index with the rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = compareGroups(shownGroupItems.at(x), shownGroupItems.at(y), role);
        return descending ? c > 0 : c < 0;
    });
    QList<GroupItem> sorted;
    sorted.reserve(n);
    QList<int> newRowOf(n);
    for (int i = 0; i < n; ++i) {
        sorted.append(shownGroupItems.at(order.at(i)));
        newRowOf[order.at(i)] = i;
    }
    shownGroupItems = sorted;
    indexesChanged();
    // Pending loads were asked for rows that now hold other groups.
    cancelAllLoads();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(index.row() < n ? this->index(newRowOf.at(index.row()), index.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TImageModel::refreshSelectedCounts(const QModelIndexList &indexes)
{
    if (mode != ListView)
        return;
    const QHash<QString, QStringList> selection = copyStoreSelection();
    QModelIndexList changed;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.model() != this || index.row() >= shownGroupItems.size())
            continue;
        GroupItem &item = shownGroupItems[index.row()];
        const int count = int(selection.value(item.key).size());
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

void TImageModel::removeGroupFile(const QString &key, const QString &path)
{
    const int row = shownGroupRowOf(key);
    if (mode != ListView || row < 0)
        return;
    const GroupItem &item = shownGroupItems.at(row);
    // An entry goes when it is the file or one of its similar-image entries; a real file whose own
    // name ends like such an entry is another file and stays.
    QStringList left;
    for (const QString &entry : item.files) {
        if (entry != path && realPathOfEntry(entry) != path)
            left.append(entry);
    }
    if (left.size() <= 1) {
        removeGroups({ key });
        return;
    }
    GroupItem changed = item;
    changed.files = left;
    changed.fileCount = int(left.size());
    // The row shows its first entry, so when that one left, the next one takes its place.
    changed.path = realPathOfEntry(left.first());
    const QFileInfo first(changed.path);
    changed.name = first.fileName();
    changed.size = first.isFile() ? first.size() * changed.fileCount : 0;
    shownGroupItems[row] = changed;
    const int full = groupRowOf(key);
    if (full >= 0)
        allGroupItems[full] = changed;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at);
}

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

int TImageModel::removeImages(const QString &key, const QStringList &paths)
{
    if (mode != IconView)
        return 0;
    QList<int> shown;
    QList<int> full;
    if (paths.isEmpty())
        return removeImagesWhere([&key](const ImageItem &item) { return item.groupKey == key; });
    {
        for (const QString &path : paths) {
            const int row = shownImageRowOf(key, path);
            if (row >= 0)
                shown.append(row);
            const int at = imageRowOf(key, path);
            if (at >= 0)
                full.append(at);
        }
    }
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
    if (groups)
        dropRows(allGroupItems, full);
    else
        dropRows(allImageItems, full);
    indexesChanged();
}

ImageItem TImageModel::buildImageItem(
    const QString &key, const QString &entry, int groupIndex, int type, const QStringList &selectedPaths)
{
    static const QRegularExpression percent(similarPercentPattern.arg(QRegularExpression::escape(similarSuffix)));
    ImageItem item;
    item.groupKey = key;
    item.groupIndex = groupIndex;
    item.type = type;
    item.path = realPathOfEntry(entry);
    item.isSimilar = item.path != entry;
    // A real file named like "x.jpg_simlar_5" is a file of its own, not a 5 % match.
    if (item.isSimilar) {
        const QRegularExpressionMatch match = percent.match(entry);
        item.similarity = match.hasMatch() ? match.captured(1).toInt() : 100;
    }
    const QFileInfo info(item.path);
    item.fileName = info.fileName();
    item.size = info.size();
    item.selected = selectedPaths.contains(item.path);
    return item;
}

QList<ImageItem> TImageModel::buildImageItems(
    const QString &key, const QStringList &entries, int groupIndex, int type, const QStringList &selectedPaths)
{
    QList<ImageItem> rows;
    rows.reserve(entries.size());
    for (const QString &entry : entries)
        rows.append(buildImageItem(key, entry, groupIndex, type, selectedPaths));
    return rows;
}

void TImageModel::readDetails(ImageItem &item)
{
    item.date = dateTextOf(item.path);
    item.resolution = resolutionTextOf(item.path);
    item.detailsRead = true;
}

void TImageModel::setImages(const QList<ImageItem> &items)
{
    beginResetModel();
    cancelAllLoads();
    allImageItems = items;
    shownImageItems = allImageItems;
    indexesChanged();
    endResetModel();
}

QList<std::pair<QString, QStringList>> TImageModel::shownFileGroups() const
{
    return fileGroupsOf(shownImageItems);
}

QList<std::pair<QString, QStringList>> TImageModel::fileGroupsOf(const QList<ImageItem> &rows)
{
    QList<std::pair<QString, QStringList>> groups;
    QHash<QString, int> position;
    int last = -1;
    for (const ImageItem &item : rows) {
        // A group's rows follow each other: most rows need no lookup.
        if (last < 0 || groups.at(last).first != item.groupKey) {
            auto it = position.constFind(item.groupKey);
            if (it == position.constEnd()) {
                it = position.insert(item.groupKey, int(groups.size()));
                groups.append({ item.groupKey, QStringList() });
            }
            last = *it;
        }
        groups[last].second.append(item.path);
    }
    return groups;
}

void TImageModel::refreshCheckStates()
{
    if (mode != IconView)
        return;
    const QHash<QString, QStringList> selection = copyStoreSelection();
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
        emit dataChanged(index(rows.first(), 0), index(rows.last(), columnTotal - 1), roles);
        return;
    }
    for (int row : rows)
        emit dataChanged(index(row, 0), index(row, columnTotal - 1), roles);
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
