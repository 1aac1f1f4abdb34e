#pragma once

#include "GroupEntry.h"
#include "SharedConstants.h"
#include "store/TFileData.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class IThumbnailReader;

// One group of the store as a row of the group list: its key and the numbers the list shows, sorts and filters
// by. What the row shows of the group's entries (its first path, name and entries) is read from the store when
// asked (TImageModel::pathOf): a row holds no path of its own.
struct GroupItem {
    QString key;
    qint64 size = 0;
    int selectedCount = 0;
    // The group's entries; a row of 0 stands for a group the store no longer has, and shows nothing.
    int fileCount = 0;
    // File category of the row's path, CategoryFolder for a folder, CategoryOther when nothing exists there.
    int type = CategoryOther;
    // The first entry has the similar-image form yet is an item of its own (a file really named
    // "x.jpg_simlar_5"), as GroupEntry::resolve found on the pool where the row was built: the row's path is
    // the entry itself. For showing and opening only, as a removal resolves again.
    bool firstIsItself = false;
};

// One file of a chosen group as a row of the grid and the file table.
struct ImageItem {
    QString groupKey;
    // The group's row in the group list when the rows were built; stale after a sort, filter or
    // removal there: find the row by groupKey instead.
    int groupIndex = -1;
    // The real path: what a removal removes.
    QString path;
    QString fileName;
    qint64 size = 0;
    // Read with the size when detailsRead (TImageModel::readDetails, on the pool), else when asked.
    QString date;
    QString resolution;
    bool detailsRead = false;
    bool isSimilar = false;
    bool selected = false;
    int type = CategoryOther;
    int similarity = 100;
};

// The rows behind the results window: group rows (ListView) or file rows (IconView). Each mode keeps
// the full list and the shown list (what filters leave); a change to a shown row is mirrored into the
// full list, so a filter change never loses a check mark. GUI thread only.
class TImageModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum DataModel { ListView = 0, IconView = 1 };
    Q_ENUM(DataModel)

    // Sort keys of group rows, in the order of the window's sort box.
    enum SortRole { SortByName = 0, SortBySize = 1, SortByCount = 2, SortByType = 3, SortBySelected = 4 };
    Q_ENUM(SortRole)

    enum ItemRole {
        PathRole = Qt::UserRole + 1,
        KeyRole,
        FilesRole,
        ThumbnailRole,
        NameRole,
        TypeRole,
        DateRole,
        SizeTextRole,
        FileCountRole,
        SelectedCountRole,
        ResolutionRole,
        CheckedRole = Qt::UserRole + 14,
        SimilarEntryRole,
        GroupIndexRole,
        SimilarityRole,
    };

    static constexpr int chunkSize = 1000;

    TImageModel(DataModel mode, int cacheSize);
    ~TImageModel() override;

    DataModel dataMode() const { return mode; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    using QAbstractListModel::setData;
    // The check mark of a file row (CheckedRole in any column, Qt::CheckStateRole in column 0).
    // updateComplated marks the last write of a series: the window refreshes its totals on it.
    bool setData(const QModelIndex &index, const QVariant &value, int role, bool updateComplated);

    // Group mode. Rebuilds every row from the store (blocking), drops filters, sorts descending.
    void loadAllGroups(SortRole role);
    void appendGroups(const QList<GroupItem> &chunk);
    // No rows (a reset), ready for appendGroups.
    void clearGroups();
    // The full row of the key; an item with an empty key when there is none.
    GroupItem groupItemOf(const QString &key) const;
    // The keys of every row, shown or hidden by a filter.
    QStringList groupKeys() const;
    // The row of item.key takes item's values, shown or hidden by a filter; false when there is none.
    bool updateGroup(const GroupItem &item);
    // The row of key from what the store holds of it (TFileData::factsOf), with what the disk says of its first
    // entry (its kind and size). Any thread.
    static GroupItem buildGroupItem(const QString &key, const TFileData::GroupFacts &facts);
    // What the row shows of its group, read from the store: the real path of its first entry (empty when the group
    // is gone), its name, and every entry.
    static QString pathOf(const GroupItem &item);
    static QString nameOf(const GroupItem &item);
    static QString realPathOf(const QString &entry, bool itself);
    // The names of the rows, read from the store under one lock.
    static QStringList namesOf(const QList<GroupItem> &items);
    void sortGroups(SortRole role, bool descending);
    void refreshSelectedCounts(const QModelIndexList &indexes);
    void setSelectedCount(int row, int count);
    // The same by key; reaches the full row also while a filter hides it.
    void setSelectedCount(const QString &key, int count);
    // The same for many groups at once, with one repaint for them all when they are many.
    void setSelectedCounts(const QHash<QString, int> &counts);
    void removeGroupFile(const QString &key, const QString &path);
    // Also the full row of a group a filter hides.
    bool removeGroup(const QString &key);
    // The rows of every key given, shown or hidden, as one removal per contiguous run of shown rows; the
    // number of keys that had a row.
    int removeGroups(const QStringList &keys);

    // File mode. The rows of one group's entries, in entry order; selectedPaths is the group's selection.
    // Pure apart from reading each file's size, so the window builds groups on pool threads.
    static ImageItem buildImageItem(
        const QString &key, const QString &entry, int groupIndex, int type, const QStringList &selectedPaths);
    static QList<ImageItem> buildImageItems(
        const QString &key, const QStringList &entries, int groupIndex, int type, const QStringList &selectedPaths);
    // The date and resolution texts of the row, so painting never reads the disk. Any thread.
    static void readDetails(ImageItem &item);
    void setImages(const QList<ImageItem> &items);
    // The rows of key's paths (every row of key when paths is empty), shown or hidden by a filter, as one
    // removal per contiguous run of shown rows; the number of shown rows removed.
    int removeImages(const QString &key, const QStringList &paths = QStringList());
    // Every row, shown or hidden, for which gone is true, in one pass and one removal per run.
    int removeImagesWhere(const std::function<bool(const ImageItem &)> &gone);
    QList<std::pair<QString, QStringList>> shownFileGroups() const;
    // Each group's paths in the order of rows, groups in the order of their first row. Any thread.
    static QList<std::pair<QString, QStringList>> fileGroupsOf(const QList<ImageItem> &rows);
    void refreshCheckStates();

    // Rows in the full lists, and the shown row a caller should use now (-1 when absent or hidden).
    int groupRowOf(const QString &key) const;
    int imageRowOf(const QString &key, const QString &path) const;
    int shownGroupRowOf(const QString &key) const;
    int shownImageRowOf(const QString &key, const QString &path) const;
    const QList<GroupItem> &shownGroups() const { return shownGroupItems; }
    // The item of a shown row, 0 <= row < rowCount(); right also while a removal closes its runs.
    const GroupItem &shownGroupAt(int row) const;
    const ImageItem &shownImageAt(int row) const;
    const QList<ImageItem> &shownImages() const { return shownImageItems; }

    // Filters: each rebuilds the shown rows from the full list inside a model reset.
    void filterByName(const QString &text);
    // CategoryAll shows every category.
    void filterByType(int type);
    // 0 exact duplicates only, 1 selected only, 2 all; each with similarity >= the threshold.
    void filterByShow(int showType, int similarity);

    // Thumbnails. Virtual so a test can watch which rows a view asks for.
    virtual void requestThumbnail(int row);
    virtual void cancelLoadTasksOutside(std::pair<int, int> range);
    QPixmap cachedThumbnail(const QString &path);
    bool hasThumbnail(const QString &path) const;
    int pendingThumbnailCount() const { return int(loadTasks.size()); }
    void setThumbnailReader(std::shared_ptr<const IThumbnailReader> reader);

signals:
    void onItemSelectedChange(
        const QString &key, const QString &file, bool newValue, int groupIndex, bool updateComplated);

public slots:
    void onImageLoadTaskFinash(int row, bool cancel, const QString &imagefile, const QImage &image);

private:
    using CancelFlag = std::shared_ptr<std::atomic_bool>;

    QVariant groupData(const GroupItem &item, int column, int role, int row) const;
    QVariant imageData(const ImageItem &item, int column, int role, int row) const;
    QVariant thumbnailOf(const QString &path, int row) const;
    void handBack(const CancelFlag &flag, int row, bool cancel, const QString &imagefile, const QImage &image);
    void cancelAllLoads();
    int shownRowCount() const;
    // Shown rows in any order (duplicates allowed) and the full rows behind them, plus fullOnly (full rows a
    // filter hides). Views see one removal per contiguous run; every row index is rebuilt once, when next asked.
    void removeRowSet(QList<int> shown, QList<int> fullOnly);
    template <typename Item> void closeRuns(QList<Item> &items, const QList<std::pair<int, int>> &runs);
    void indexesChanged();
    // Rows ascending whose check mark changed.
    void notifyCheckChanges(const QList<int> &rows);
    void buildShownIndexes() const;
    void buildFullIndexes() const;

    const DataModel mode;
    QList<GroupItem> allGroupItems;
    QList<GroupItem> shownGroupItems;
    QList<ImageItem> allImageItems;
    QList<ImageItem> shownImageItems;
    // Rows by key, full and shown, so no lookup scans a list. Built again on the first lookup after a change
    // that moves rows (a removal, a filter, a sort), so a batch of changes costs one build.
    // One file can stand in two groups, so a file row is known by its group and its path.
    mutable QHash<QString, int> groupRowByKey;
    mutable QHash<QString, int> shownGroupRowByKey;
    mutable QHash<std::pair<QString, QString>, int> imageRowByPath;
    mutable QHash<std::pair<QString, QString>, int> shownImageRowByPath;
    mutable bool fullIndexesStale = false;
    mutable bool shownIndexesStale = false;
    // While a removal closes its runs one by one, shown rows from gapAt on sit gapSize places further in the
    // list: each row is moved once, however many runs there are.
    int gapAt = 0;
    int gapSize = 0;
    QCache<QString, QPixmap> thumbnailCache;
    // Pending loads by row. The task shares the flag and is never touched here: the pool deletes it.
    QHash<int, CancelFlag> loadTasks;
    std::shared_ptr<const IThumbnailReader> reader;
};
