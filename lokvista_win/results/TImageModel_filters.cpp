// Filters of the results model: each rebuilds the shown rows from the full list on the global pool,
// in the full list's order, while the GUI thread waits.
#include "FastParallelFilter.h"
#include "SharedConstants.h"
#include "TImageModel.h"

#include <numeric>

// The category buttons pass these numbers and the rows carry them.
static_assert(CategoryImage == 1 && CategoryDocument == 2 && CategoryAudio == 3 && CategoryVideo == 5
        && CategoryFolder == 6 && CategoryOther == 7 && CategorySimilarImage == 8 && CategoryAll == 9,
    "file categories keep their numbers");

void TImageModel::filterByName(const QString &text)
{
    if (mode != ListView)
        return;
    beginResetModel();
    cancelAllLoads();
    if (text.isEmpty()) {
        shownGroupItems = allGroupItems;
    } else {
        // The names from the store once, under one lock; the rows keep the full list's order.
        const QStringList names = namesOf(allGroupItems);
        QList<int> rows(allGroupItems.size());
        std::iota(rows.begin(), rows.end(), 0);
        rows = fastParallelFilter(
            rows, [&](int row) { return names.at(row).contains(text, Qt::CaseInsensitive); }, chunkSize);
        QList<GroupItem> shown;
        shown.reserve(rows.size());
        for (const int row : std::as_const(rows))
            shown.append(allGroupItems.at(row));
        shownGroupItems = shown;
    }
    indexesChanged();
    endResetModel();
}

void TImageModel::filterByType(int type)
{
    if (mode != ListView)
        return;
    beginResetModel();
    cancelAllLoads();
    if (type == CategoryAll) {
        shownGroupItems = allGroupItems;
    } else {
        shownGroupItems = fastParallelFilter(
            allGroupItems, [type](const GroupItem &item) { return item.type == type; }, chunkSize);
    }
    indexesChanged();
    endResetModel();
}

void TImageModel::filterByShow(int showType, int similarity)
{
    if (mode != IconView)
        return;
    beginResetModel();
    cancelAllLoads();
    switch (showType) {
    case 0:
        shownImageItems = fastParallelFilter(
            allImageItems,
            [similarity](const ImageItem &item) { return !item.isSimilar && item.similarity >= similarity; },
            chunkSize);
        break;
    case 1:
        shownImageItems = fastParallelFilter(
            allImageItems,
            [similarity](const ImageItem &item) { return item.selected && item.similarity >= similarity; }, chunkSize);
        break;
    case 2:
        shownImageItems = fastParallelFilter(
            allImageItems, [similarity](const ImageItem &item) { return item.similarity >= similarity; }, chunkSize);
        break;
    default:
        break;
    }
    indexesChanged();
    endResetModel();
}
