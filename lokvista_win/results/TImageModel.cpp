// The rows of the results window: building them from the store, reading, checking, sorting.
// Filters are in TImageModel_filters.cpp, thumbnails in TImageModel_thumbnails.cpp, rows by key and their
// removal in TImageModel_removal.cpp, marks and counts read back from the store in TImageModel_marks.cpp.
// GUI thread only; group rows are built on the global pool from copies of the store's tables.
#include "TImageModel.h"

#include "GroupEntry.h"
#include "ImageLoadTask.h"
#include "PoolFutures.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "pictures/ContentImageReader.h"
#include "store/TFileData.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace
{
constexpr int columnTotal = 6;

template <typename T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// <0 when a sorts before b in ascending order; the tie-break decides equal keys. By name the caller compares.
int compareGroups(const GroupItem &a, const GroupItem &b, TImageModel::SortRole role)
{
    int c = 0;
    switch (role) {
    case TImageModel::SortByName:
        return 0;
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

// Sizes and times are read by itemFactsOf, which reaches a file at any depth: QFileInfo calls a path of PATH_MAX
// bytes or more missing, and the row would show "0 B", no date, and count nothing in the totals.
QString dateTextOf(const QString &path)
{
    const ItemFacts facts = itemFactsOf(path);
    if (!facts.exists())
        return QString();
    return QDateTime::fromMSecsSinceEpoch(facts.modifiedMs).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Header only; a FIFO named like a picture is no regular file and is never opened. A file that is no picture by
// its suffix never reaches a reader either: a reader asked of it tries every format on its bytes, and a plug-in may
// say so on the terminal (the SVG one of every gzip file).
QString resolutionTextOf(const QString &path)
{
    const QSize size = isImageFile(path) ? ContentImageReader::storedSize(path) : QSize();
    if (size.width() >= 1 && size.height() >= 1)
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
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
    if (item.fileCount == 0 || column != 0)
        return QVariant();
    switch (role) {
    case PathRole:
        return pathOf(item);
    case KeyRole:
        return item.key;
    case FilesRole:
        return TFileData::instance()->listedEntries(item.key);
    case ThumbnailRole:
        return thumbnailOf(pathOf(item), row);
    case NameRole:
        return nameOf(item);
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

GroupItem TImageModel::buildGroupItem(const QString &key, const TFileData::GroupFacts &facts)
{
    GroupItem item;
    item.key = key;
    item.fileCount = facts.entryCount;
    item.selectedCount = facts.selectedCount;
    if (facts.first.isEmpty())
        return item;
    const QString path = GroupEntry::resolve(facts.first);
    item.firstIsItself = path == facts.first && GroupEntry::parse(facts.first).similar;
    const ItemFacts first = itemFactsOf(path);
    if (!first.exists()) {
        item.type = CategoryOther;
        item.size = 0;
    } else if (first.kind == ItemFacts::Folder) {
        item.type = CategoryFolder;
        item.size = facts.folderSize;
    } else {
        item.type = fileCategoryOfSuffix(QFileInfo(path).suffix());
        item.size = first.size * item.fileCount;
    }
    return item;
}

QString TImageModel::realPathOf(const QString &entry, bool itself)
{
    return itself ? entry : GroupEntry::parse(entry).path;
}

QString TImageModel::pathOf(const GroupItem &item)
{
    const QString first = TFileData::instance()->firstListedEntry(item.key);
    return first.isEmpty() ? first : realPathOf(first, item.firstIsItself);
}

namespace
{
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

QString TImageModel::nameOf(const GroupItem &item)
{
    return fileNameOf(pathOf(item));
}

QStringList TImageModel::namesOf(const QList<GroupItem> &items)
{
    QStringList keys;
    keys.reserve(items.size());
    for (const GroupItem &item : items)
        keys.append(item.key);
    QStringList names = TFileData::instance()->firstListedEntries(keys);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names.at(i).isEmpty())
            names[i] = fileNameOf(realPathOf(names.at(i), items.at(i).firstIsItself));
    }
    return names;
}

void TImageModel::loadAllGroups(SortRole role)
{
    TFileData *store = TFileData::instance();
    const QStringList keys = store->keys();
    const QList<TFileData::GroupFacts> facts = store->factsOf(keys);
    QList<int> rowsToBuild(keys.size());
    std::iota(rowsToBuild.begin(), rowsToBuild.end(), 0);
    const std::function<GroupItem(int)> build = [&](int i) { return buildGroupItem(keys.at(i), facts.at(i)); };
    const QList<GroupItem> rows = pool::blockingMappedReduced<QList<GroupItem>>(QThreadPool::globalInstance(),
        rowsToBuild, build, [](QList<GroupItem> &all, const GroupItem &one) { all.append(one); });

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
    // Without a filter the full and the shown rows are one list, and stay one: the shown list lets go of it while
    // the chunk goes in (so appending copies no row), then shares it again.
    const bool oneList = allGroupItems.constData() == shownGroupItems.constData()
        && allGroupItems.size() == shownGroupItems.size() && gapSize == 0;
    const int n = int(shownGroupItems.size());
    beginInsertRows(QModelIndex(), n, n + int(chunk.size()) - 1);
    if (oneList)
        shownGroupItems = QList<GroupItem>();
    for (const GroupItem &item : chunk) {
        if (!fullIndexesStale)
            groupRowByKey.insert(item.key, int(allGroupItems.size()));
        allGroupItems.append(item);
    }
    if (oneList) {
        shownGroupItems = allGroupItems;
        if (!shownIndexesStale) {
            for (int row = n; row < int(shownGroupItems.size()); ++row)
                shownGroupRowByKey.insert(shownGroupItems.at(row).key, row);
        }
    } else {
        for (const GroupItem &item : chunk) {
            if (!shownIndexesStale)
                shownGroupRowByKey.insert(item.key, int(shownGroupItems.size()));
            shownGroupItems.append(item);
        }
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

QStringList TImageModel::groupKeys() const
{
    QStringList keys;
    keys.reserve(allGroupItems.size());
    for (const GroupItem &item : allGroupItems)
        keys.append(item.key);
    return keys;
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
    if (role < SortByName || role > SortBySelected)
        return;
    // The rows of one list in the sort's order, stable: the order they had decides between equals.
    const auto sortedOrder = [role, descending](const QList<GroupItem> &rows) {
        QList<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Names are read from the store once for the sort, not at each comparison.
        const QStringList names = role == SortByName ? namesOf(rows) : QStringList();
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = role == SortByName ? QString::compare(names.at(x), names.at(y), Qt::CaseSensitive)
                                             : compareGroups(rows.at(x), rows.at(y), role);
            return descending ? c > 0 : c < 0;
        });
        return order;
    };
    // The full list is sorted as well: every filter rebuilds the shown rows in its order, so a search, a category
    // and their clearing keep the sort. Without a filter the two are one list, sorted once.
    const bool oneList = allGroupItems.constData() == shownGroupItems.constData()
        && allGroupItems.size() == shownGroupItems.size() && gapSize == 0;
    if (!oneList && allGroupItems.size() > 1) {
        const QList<int> order = sortedOrder(allGroupItems);
        QList<GroupItem> sorted;
        sorted.reserve(order.size());
        for (const int row : order)
            sorted.append(allGroupItems.at(row));
        allGroupItems = sorted;
        indexesChanged();
    }
    const int n = int(shownGroupItems.size());
    if (n < 2)
        return;
    // A layout change, not a data change: views move their highlight and current index with the rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QList<int> order = sortedOrder(shownGroupItems);
    QList<GroupItem> sorted;
    sorted.reserve(n);
    QList<int> newRowOf(n);
    for (int i = 0; i < n; ++i) {
        sorted.append(shownGroupItems.at(order.at(i)));
        newRowOf[order.at(i)] = i;
    }
    shownGroupItems = sorted;
    if (oneList)
        allGroupItems = shownGroupItems;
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

void TImageModel::removeGroupFile(const QString &key, const QString &path)
{
    Q_UNUSED(path); // gone from the store already: the row follows what the store holds of it now
    const int row = shownGroupRowOf(key);
    if (mode != ListView || row < 0)
        return;
    const TFileData::GroupFacts facts = TFileData::instance()->factsOf({ key }).constFirst();
    if (facts.entryCount <= 1) {
        removeGroups({ key });
        return;
    }
    GroupItem changed = shownGroupItems.at(row);
    changed.fileCount = facts.entryCount;
    // The row shows its first entry, so when that one left, the next one takes its place.
    const QString first = GroupEntry::resolve(facts.first);
    changed.firstIsItself = first == facts.first && GroupEntry::parse(first).similar;
    const ItemFacts firstFacts = itemFactsOf(first);
    changed.size = firstFacts.kind == ItemFacts::File ? firstFacts.size * changed.fileCount : 0;
    shownGroupItems[row] = changed;
    const int full = groupRowOf(key);
    if (full >= 0)
        allGroupItems[full] = changed;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at);
}

ImageItem TImageModel::buildImageItem(
    const QString &key, const QString &entry, int groupIndex, int type, const QStringList &selectedPaths)
{
    ImageItem item;
    item.groupKey = key;
    item.groupIndex = groupIndex;
    item.type = type;
    item.path = GroupEntry::resolve(entry);
    item.isSimilar = item.path != entry;
    // A real file named like "x.jpg_simlar_5" is a file of its own, not a 5 % match.
    if (item.isSimilar)
        item.similarity = GroupEntry::parse(entry).percent;
    item.fileName = QFileInfo(item.path).fileName();
    item.size = itemFactsOf(item.path).size;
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
