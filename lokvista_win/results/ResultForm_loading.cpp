// The results window's loading: the group list filled from what its loader (GroupListLoader) hands back chunk by
// chunk, the grid filled with the chosen groups' files, the group sections, the selection totals and the no-selection
// state.
//
// Everything here that reads the disk (a group's first file, each file's size and date, the selected
// entries' sizes) runs on the window's work pool, which reads what it needs of the store a chunk of groups at a
// time: the store is never copied whole. The GUI thread only appends what comes back.
// Each kind of run is a lane of handBack: a hand-back of a run that a newer one replaced is dropped, so
// overlapping runs can finish in any order.
#include "ResultForm.h"

#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "GroupEntry.h"
#include "GroupListLoader.h"
#include "LanguageGlobals.h"
#include "PoolFutures.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "WindowWorkPool.h"
#include "store/TFileData.h"

#include <QDebug>
#include <QPixmap>
#include <QSet>

#include <algorithm>
#include <exception>

namespace
{
ResultForm::SelectionSizer &sizerSlot()
{
    static ResultForm::SelectionSizer sizer;
    return sizer;
}
} // namespace

std::pair<int, qint64> resultform::selectionSizeOf(const QStringList &paths)
{
    qint64 size = 0;
    for (const QString &path : paths) {
        // At any depth: QFileInfo calls a path of PATH_MAX bytes or more missing, which would free nothing.
        const ItemFacts facts = itemFactsOf(path);
        if (facts.kind == ItemFacts::File) {
            size += facts.size;
        } else if (facts.kind == ItemFacts::Folder) {
            // Its visible plain files, at any depth too: a link in it frees nothing.
            qint64 folderSize = 0;
            int files = 0;
            folderEntryStats(path, &folderSize, &files);
            size += folderSize;
        }
    }
    return { int(paths.size()), size };
}

void ResultForm::setSelectionSizer(SelectionSizer sizer)
{
    sizerSlot() = std::move(sizer);
}

void ResultForm::loadAllGroupsAsync()
{
    closing = false;
    startGroupLoad(TImageModel::SortBySelected);
}

bool ResultForm::isLoaded() const
{
    return groupLoader->isLoaded();
}

void ResultForm::startGroupLoad(TImageModel::SortRole sortRole)
{
    ui->comboBox->setEnabled(false);
    ui->lineEdit->setEnabled(false);
    ui->btn_delete->setEnabled(false);
    ui->iconView->setCheckEnabled(false);
    loadSortRole = sortRole;
    groupModel->clearGroups();
    if (groupLoader->start() > resultform::chunksWithoutBar) {
        ui->progressBar->setValue(0);
        ui->progressBar->show();
    }
}

void ResultForm::onLoadComplated(int selectCount, qlonglong selectSize, int progress)
{
    ui->lab_select->setText(QStringLiteral("%1").arg(selectCount));
    ui->lab_size->setText(formatFileSize(selectSize));
    ui->progressBar->setValue(progress);
    if (progress != 100)
        return;
    ui->progressBar->hide();
    ui->comboBox->setEnabled(true);
    ui->lineEdit->setEnabled(true);
    ui->iconView->setCheckEnabled(true);
    ui->btn_delete->setEnabled(selectCount >= 1);
    groupModel->sortGroups(loadSortRole, true);
    updateSelectionTotals();
    if (ui->listView->currentIndex().isValid())
        return;
    if (groupModel->rowCount() > 0)
        chooseGroupRow(0);
    else
        showNoSelection();
}

void ResultForm::chooseGroupRow(int row)
{
    const QModelIndex index = groupModel->index(row, 0);
    if (index.isValid())
        ui->listView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QList<int> ResultForm::chosenGroupRows() const
{
    // Read from the rows, not through selectedIndexes() and data(): Ctrl+A over 100,000 groups selects every
    // column of every row, and an index list with variants per group costs the GUI thread more than the rest.
    QList<int> groups;
    const int rows = groupModel->rowCount();
    QList<bool> taken(rows, false);
    const QItemSelection selection = ui->listView->selectionModel()->selection();
    qsizetype chosen = 0;
    for (const QItemSelectionRange &range : selection)
        chosen += range.height();
    groups.reserve(std::min<qsizetype>(chosen, rows));
    for (const QItemSelectionRange &range : selection) {
        // A group's row counts when its first column is chosen, as its data lives there.
        if (range.model() != groupModel || range.parent().isValid() || range.left() > 0)
            continue;
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rows; ++row) {
            if (taken.at(row) || groupModel->shownGroupAt(row).fileCount == 0)
                continue;
            taken[row] = true;
            groups.append(row);
        }
    }
    return groups;
}

void ResultForm::groupSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    const QList<int> chosenRows = chosenGroupRows();
    similaritySlider->setValue(similaritySlider->minimum());
    // Each chosen group as its row and what the pool needs to read it from the store: a few numbers and the key
    // a row shares, so a Ctrl+A over 100,000 groups copies no row and no path on the GUI thread.
    QList<IndexFileGroup> groups;
    groups.reserve(chosenRows.size());
    for (int row : chosenRows) {
        const GroupItem &item = groupModel->shownGroupAt(row);
        groups.append(IndexFileGroup { row, item.key, item.type, item.firstIsItself });
    }

    // A newer choice replaces this one; the rows still to build would hold the pool for nothing.
    const PoolHandBack::Ticket ticket = handBack->start(resultform::imageRowsLane);
    using GroupRows = std::pair<GroupSection, QList<ImageItem>>;
    const std::function<GroupRows(const IndexFileGroup &)> build = [](const IndexFileGroup &group) {
        TFileData *store = TFileData::instance();
        const QStringList entries = store->listedEntries(group.key);
        QList<ImageItem> rows
            = TImageModel::buildImageItems(group.key, entries, group.row, group.type, store->selectedFiles(group.key));
        for (ImageItem &row : rows)
            TImageModel::readDetails(row);
        const QString path
            = entries.isEmpty() ? QString() : TImageModel::realPathOf(entries.first(), group.firstIsItself);
        const QString title = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        return GroupRows(GroupSection { group.key, title, 0, int(rows.size()) }, rows);
    };
    // The groups' rows are joined in their order on the pool as they come in, so the GUI thread takes one
    // list: joining 100,000 results there would hold it for longer than building them takes each thread.
    const auto join = [](ImageRowsBuilt &all, const GroupRows &one) {
        if (one.second.isEmpty())
            return;
        GroupSection section = one.first;
        section.firstRow = int(all.rows.size());
        all.sections.append(section);
        all.rows.append(one.second);
    };
    handBack->watch(ticket, pool::mappedReduced<ImageRowsBuilt>(windowWorkPool(), groups, build, join),
        // The copies the pool read are held here until the rows come back (see pool::detail::fulfil).
        [this, groups](const ImageRowsBuilt &built) { showImageRows(built.rows, built.sections); });
}

void ResultForm::showImageRows(const QList<ImageItem> &rows, const QList<GroupSection> &sections)
{
    // The model's reset lays the grid out again: with the old sections over the new rows that would be one
    // whole layout for nothing.
    ui->iconView->setSections({});
    imageModel->setImages(rows);
    // A check made while the rows were built is in the store, not in the copy they were built from.
    imageModel->refreshCheckStates();
    ui->iconView->setSections(sections);
    if (ui->stackedWidget->currentIndex() == 1)
        ui->tableView->setCurrentIndex(imageModel->index(0, 0));
    emit imageRowsShown();
}

QList<GroupSection> ResultForm::rebuildGroupHeadersFromImageList(const QList<ImageItem> &rows)
{
    resultform::log(QStringLiteral("rebuildGroupHeadersFromImageList. images count:[%1]").arg(rows.size()));
    QList<GroupSection> sections;
    QHash<QString, int> position;
    for (const ImageItem &row : rows) {
        auto it = position.constFind(row.groupKey);
        if (it == position.cend()) {
            it = position.insert(row.groupKey, int(sections.size()));
            sections.append(GroupSection { row.groupKey, row.fileName, 0, 0 });
        }
        ++sections[*it].count;
    }
    int first = 0;
    for (GroupSection &section : sections) {
        section.firstRow = first;
        first += section.count;
    }
    return sections;
}

void ResultForm::rebuildSections()
{
    if (ui->iconView->viewMode() != TImageListView::IconView)
        return;
    ui->iconView->setSections(rebuildGroupHeadersFromImageList(imageModel->shownImages()));
    ui->iconView->viewport()->update();
}

void ResultForm::updateSelectionTotals()
{
    // The keys of the selected groups; the pool reads their selections from the store a few groups at a time, so
    // no copy of every selected path is made at once.
    const QStringList keys = TFileData::instance()->selectedKeys();
    constexpr qsizetype groupsPerTask = 256;
    QList<QStringList> tasks;
    tasks.reserve(keys.size() / groupsPerTask + 1);
    for (qsizetype first = 0; first < keys.size(); first += groupsPerTask)
        tasks.append(keys.mid(first, groupsPerTask));
    // Only the newest run reaches the labels: an older one that finished late would leave a wrong count and
    // Delete state, and one still running would hold the pool for nothing.
    const PoolHandBack::Ticket ticket = handBack->start(resultform::totalsLane);
    const SelectionSizer sizer = sizerSlot() ? sizerSlot() : SelectionSizer(resultform::selectionSizeOf);
    using Totals = std::pair<int, qint64>;
    const std::function<Totals(const QStringList &)> sizeOf = [sizer](const QStringList &some) {
        Totals sum(0, 0);
        for (const QStringList &paths : TFileData::instance()->selectionsOf(some)) {
            const Totals one = sizer(paths);
            sum.first += one.first;
            sum.second += one.second;
        }
        return sum;
    };
    handBack->watch(ticket,
        pool::mappedReduced(
            windowWorkPool(), tasks, sizeOf,
            [](Totals &sum, const Totals &one) {
                sum.first += one.first;
                sum.second += one.second;
            },
            Totals(0, 0)),
        // The copy the pool read is held here until the totals come back (see pool::detail::fulfil).
        [this, tasks](const Totals &totals) { showSelectionTotals(totals.first, totals.second); });
}

void ResultForm::showSelectionTotals(int count, qint64 size)
{
    ui->lab_select->setText(QStringLiteral("%1").arg(count));
    ui->lab_size->setText(formatFileSize(size));
    ui->btn_delete->setEnabled(count >= 1);
    emit selectionTotalsShown(count, size);
}

void ResultForm::showNoSelection()
{
    imageModel->setImages({});
    ui->iconView->setSections({});
    const QString name = noSelectionBgName.isEmpty() ? QStringLiteral("noSelection_bg.png") : noSelectionBgName;
    ui->labImage->setPixmap(QPixmap(QStringLiteral(":/resource/") + name));
    ui->labImage->setAlignment(Qt::AlignCenter);
}

void ResultForm::entriesLeft(const QString &key, const QStringList &paths, int rememberedRow)
{
    // One removal for them all: row by row, each would move every row behind it again.
    if (!paths.isEmpty())
        imageModel->removeImages(key, paths);
    qDebug() << "currentList.count=" << imageModel->rowCount();
    rebuildSections();
    refreshGroupRow(key);
    ui->listView->viewport()->update();
    updateSelectionTotals();
    statisticsStale = true;
    resultsChanged = true;

    if (ui->listView->selectionModel()->hasSelection()) {
        qDebug() << "the group list keeps a selection";
        return;
    }
    const int row = std::max(rememberedRow - 1, 0);
    if (groupModel->index(row, 0).isValid()) {
        qDebug() << "newIndex=" << row;
        chooseGroupRow(row);
    }
}

void ResultForm::refreshGroupRow(const QString &key)
{
    refreshGroupRows({ key });
}

void ResultForm::refreshGroupRows(const QStringList &keys)
{
    const QList<TFileData::GroupFacts> facts = TFileData::instance()->factsOf(keys);
    QStringList gone;
    // One run for them all; a group refreshed again meanwhile takes the newer run's row.
    QList<PoolHandBack::Ticket> built;
    QList<TFileData::GroupFacts> read;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if (facts.at(i).entryCount == 0) {
            gone.append(key);
            continue;
        }
        // The counts now, at once, so choosing the group shows what is left; what the disk says of its first
        // entry (name, size, kind) follows from the pool.
        GroupItem item = groupModel->groupItemOf(key);
        if (item.key.isEmpty())
            continue;
        item.fileCount = facts.at(i).entryCount;
        item.selectedCount = facts.at(i).selectedCount;
        groupModel->updateGroup(item);
        built.append(handBack->start(resultform::groupRowLane, key));
        read.append(facts.at(i));
    }
    if (!gone.isEmpty())
        groupModel->removeGroups(gone);
    if (built.isEmpty())
        return;
    handBack->run(
        [built, read] {
            QList<GroupItem> rows;
            rows.reserve(built.size());
            for (qsizetype i = 0; i < built.size(); ++i)
                rows.append(TImageModel::buildGroupItem(built.at(i).key, read.at(i)));
            return rows;
        },
        // The copies the pool read are held here until the rows come back (see pool::detail::fulfil).
        [this, built, read](const QList<GroupItem> &rows) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (handBack->isCurrent(built.at(i)))
                    groupModel->updateGroup(rows.at(i));
            }
        });
}

void ResultForm::dropRowsThatLeft(const GroupTables &result, const QStringList &scope)
{
    // The entries each worked-on group still has; a group missing here left altogether. A file row stays while
    // the entry it was built from does: a similar row by the path its entry names, any other by the entry
    // itself, as the pool resolved it when the row was built (the disk is not asked here).
    const QHash<QString, QStringList> left = result.mergedGroups();
    QHash<QString, std::pair<QSet<QString>, QSet<QString>>> kept; // key -> (entries, paths of similar entries)
    for (const QString &key : scope) {
        auto &[entries, similar] = kept[key];
        for (const QString &entry : left.value(key)) {
            entries.insert(entry);
            if (const GroupEntry::Parsed parsed = GroupEntry::parse(entry); parsed.similar)
                similar.insert(parsed.path);
        }
    }
    imageModel->removeImagesWhere([&kept](const ImageItem &item) {
        const auto it = kept.constFind(item.groupKey);
        return it != kept.cend() && !(item.isSimilar ? it->second : it->first).contains(item.path);
    });
}

void ResultForm::batchLeft(const GroupTables &result, const QStringList &scope, int rememberedRow)
{
    dropRowsThatLeft(result, scope);
    imageModel->refreshCheckStates();
    rebuildSections();
    // Every row, not only those of the groups worked on: a file removed may be the first of another group too.
    QStringList rows = groupModel->groupKeys();
    const QSet<QString> listed(rows.cbegin(), rows.cend());
    for (const QString &key : scope) {
        if (!listed.contains(key))
            rows.append(key);
    }
    refreshGroupRows(rows);
    ui->listView->viewport()->update();
    if (ui->listView->selectionModel()->hasSelection())
        return;
    if (groupModel->rowCount() == 0) {
        showNoSelection();
        return;
    }
    chooseGroupRow(std::clamp(rememberedRow - 1, 0, groupModel->rowCount() - 1));
}
