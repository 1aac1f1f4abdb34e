// The results window's selection and narrowing: the rule and show-filter menus with the similarity slider,
// the category buttons, search, sorting, check boxes, and the per-file and per-group actions that remove
// nothing from the disk (hide, reveal in the file manager, ignore a group).
//
// Rows are always found by their group key (and path): remembered row numbers go stale with every sort,
// filter and removal. Paths of rows are real paths already and are used as they are.
#include "ResultForm.h"

#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "FlatUI.h"
#include "GroupEntry.h"
#include "IFileReveal.h"
#include "SharedConstants.h"
#include "matching/GroupItemAutoSelector.h"
#include "settings/PxPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <exception>

namespace
{
struct RuleText {
    const char *text;
    GroupItemAutoSelector::AutoSelectRule rule;
};

// In menu order; a separator stands before "Select All".
const RuleText ruleTexts[] = {
    { QT_TRANSLATE_NOOP("ResultForm", "Select Newest"), GroupItemAutoSelector::SelectNewest },
    { QT_TRANSLATE_NOOP("ResultForm", "Select Oldest"), GroupItemAutoSelector::SelectOldest },
    { QT_TRANSLATE_NOOP("ResultForm", "Select by Filename"), GroupItemAutoSelector::SelectByFileName },
    { QT_TRANSLATE_NOOP("ResultForm", "Select by Priority"), GroupItemAutoSelector::SelectByPriority },
    { QT_TRANSLATE_NOOP("ResultForm", "Select high-resolution"), GroupItemAutoSelector::SelectHighResolution },
    { QT_TRANSLATE_NOOP("ResultForm", "Select low-resolution"), GroupItemAutoSelector::SelectLowResolution },
    { QT_TRANSLATE_NOOP("ResultForm", "Select high-quality"), GroupItemAutoSelector::SelectHighQuality },
    { QT_TRANSLATE_NOOP("ResultForm", "Select low-quality"), GroupItemAutoSelector::SelectLowQuality },
    { QT_TRANSLATE_NOOP("ResultForm", "Select All"), GroupItemAutoSelector::SelectAll },
    { QT_TRANSLATE_NOOP("ResultForm", "Deselect"), GroupItemAutoSelector::SelectNone },
};

struct ShowText {
    const char *text;
    int mode; // TImageModel::filterByShow
};

const ShowText showTexts[] = {
    { QT_TRANSLATE_NOOP("ResultForm", "Show Only Duplicate Files"), 0 },
    { QT_TRANSLATE_NOOP("ResultForm", "Show Only Selected Files"), 1 },
    { QT_TRANSLATE_NOOP("ResultForm", "Show All Files"), 2 },
};
constexpr int showAllMode = 2;
} // namespace

void ResultForm::initMenu()
{
    senMenu = new QMenu(this);
    senMenu->setWindowFlags(senMenu->windowFlags() | Qt::NoDropShadowWindowHint);
    senMenu->setObjectName(QStringLiteral("senMenu"));
    for (const RuleText &rule : ruleTexts) {
        if (rule.rule == GroupItemAutoSelector::SelectAll) {
            auto *separator = new QAction(nullptr);
            separator->setSeparator(true);
            senMenu->addAction(separator);
        }
        auto *action = new QAction(tr(rule.text), nullptr);
        action->setData(int(rule.rule));
        connect(action, &QAction::triggered, this, &ResultForm::onTaskContextMenuEvent);
        senMenu->addAction(action);
    }
    ui->btnMenu->setMenu(senMenu);

    filterMenu = new QMenu(this);
    filterMenu->setWindowFlags(filterMenu->windowFlags() | Qt::NoDropShadowWindowHint);
    filterMenu->setObjectName(QStringLiteral("filterMenu"));
    for (const ShowText &show : showTexts) {
        auto *action = new QAction(tr(show.text), nullptr);
        action->setData(show.mode);
        action->setCheckable(true);
        action->setChecked(show.mode == showAllMode);
        connect(action, &QAction::triggered, this, &ResultForm::onTaskFilterMenuEvent);
        filterMenu->addAction(action);
    }
    filterMenu->addSeparator();

    auto *row = new QWidget;
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(30, 4, 10, 4);
    auto *labels = new QHBoxLayout;
    labels->addWidget(new QLabel(tr("Similarity"), row));
    labels->addStretch();
    similarityValueLabel = new QLabel(row);
    similarityValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    similarityValueLabel->setMinimumWidth(30);
    labels->addWidget(similarityValueLabel);
    rowLayout->addLayout(labels);
    similaritySlider = new QSlider(Qt::Horizontal, row);
    FlatUI::instance()->setSliderStyle(
        similaritySlider, QStringLiteral("#d0d0d0"), QStringLiteral("#3b99fc"), QStringLiteral("#3b99fc"));
    const int threshold = int(PxPreferences::instance()->generalPreferences->SimilarityValue);
    similaritySlider->setRange(threshold, 100);
    similaritySlider->setValue(threshold);
    similarityValueLabel->setText(QString::number(similaritySlider->value()));
    rowLayout->addWidget(similaritySlider);
    row->setStyleSheet(QStringLiteral("\n    QLabel {\n        font: 9pt;\n    }\n    QSlider {\n        margin-top: "
                                      "4px;\n        margin-bottom: 4px;\n    }\n"));
    connect(similaritySlider, &QSlider::valueChanged, similarityValueLabel,
        [this](int value) { similarityValueLabel->setText(QString::number(value)); });
    connect(similaritySlider, &QSlider::sliderReleased, this, &ResultForm::onSimilaritySliderReleased,
        Qt::DirectConnection);
    auto *rowAction = new QWidgetAction(filterMenu);
    rowAction->setDefaultWidget(row);
    filterMenu->addAction(rowAction);
    ui->btnFilterMenu->setMenu(filterMenu);
}

void ResultForm::onTaskContextMenuEvent()
{
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const int rule = action->data().toInt();
    resultform::log(QStringLiteral("onTaskContextMenuEvent. Role :%1").arg(rule));
    if (isStillLoading() || isBusy())
        return;
    // The groups shown in the grid, each with the paths its rows show now: under a show filter the rule sees
    // only those, and its result replaces the group's whole selection.
    const QList<ImageItem> &shown = imageModel->shownImages();
    // A rule reads dates, pictures or sizes of every file: it runs on the pool while the window goes on
    // answering; until it is done nothing else may change the store.
    ruleRunning = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    using Counts = QHash<QString, int>;
    // The groups' new counts are read there too: one store lookup per group on the GUI thread would hold
    // it for as long as the rule over 100,000 groups takes.
    // The rows are grouped there too, from a copy that shares them; the copy is let go of as soon as it is
    // read, so the next check-mark write on the GUI thread copies no rows.
    handBack->run(
        [rows = shown, rule]() mutable {
            Counts counts;
            try {
                QList<std::pair<QString, QList<QString>>> groups = TImageModel::fileGroupsOf(rows);
                rows = QList<ImageItem>();
                GroupItemAutoSelector::autoSelectAllEx(groups, GroupItemAutoSelector::AutoSelectRule(rule));
                counts.reserve(groups.size());
                for (const auto &group : std::as_const(groups))
                    counts.insert(group.first, TFileData::instance()->selectedCount(group.first));
            } catch (const std::exception &e) {
                // Still handed back, so the window leaves its busy state.
                resultform::log(
                    QStringLiteral("onTaskContextMenuEvent failed: %1").arg(QString::fromLocal8Bit(e.what())));
                counts.clear();
            }
            return counts;
        },
        [this](const Counts &counts) {
            ruleRunning = false;
            QApplication::restoreOverrideCursor();
            groupModel->setSelectedCounts(counts);
            imageModel->refreshCheckStates();
            updateSelectionTotals();
        });
}

void ResultForm::onTaskFilterMenuEvent()
{
    auto *chosen = qobject_cast<QAction *>(sender());
    if (!chosen)
        return;
    for (QAction *action : filterMenu->actions()) {
        if (action->isCheckable())
            action->setChecked(false);
    }
    chosen->setChecked(true);
    onTaskFilter(similaritySlider->value(), chosen->data().toInt());
}

void ResultForm::onSimilaritySliderReleased()
{
    int mode = showAllMode;
    for (QAction *action : filterMenu->actions()) {
        if (action->isCheckable() && action->isChecked())
            mode = action->data().toInt();
    }
    onTaskFilter(similaritySlider->value(), mode);
}

void ResultForm::onTaskFilter(int similarity, int role)
{
    resultform::log(QStringLiteral("onTaskFilter. Role :%1").arg(role));
    if (isStillLoading())
        return;
    imageModel->filterByShow(role, similarity);
    rebuildSections();
}

void ResultForm::loadAllData(int type)
{
    resultform::log(QStringLiteral("loadAllData :%1").arg(type));
    ui->stackview_main->setCurrentIndex(0);
    groupModel->filterByType(type);
    groupModel->sortGroups(TImageModel::SortRole(ui->comboBox->currentIndex()), sortDescending != 0);
    if (groupModel->rowCount() > 0)
        chooseGroupRow(0);
    else
        showNoSelection();
}

void ResultForm::on_btn_all_clicked()
{
    loadAllData(CategoryAll);
}

void ResultForm::on_btn_image_clicked()
{
    loadAllData(CategoryImage);
}

void ResultForm::on_btn_document_clicked()
{
    loadAllData(CategoryDocument);
}

void ResultForm::on_btn_music_clicked()
{
    loadAllData(CategoryAudio);
}

void ResultForm::on_btn_videos_clicked()
{
    loadAllData(CategoryVideo);
}

void ResultForm::on_btn_archives_clicked()
{
    loadAllData(CategoryFolder);
}

void ResultForm::on_btn_others_clicked()
{
    loadAllData(CategoryOther);
}

void ResultForm::on_btn_packages_clicked()
{
    loadAllData(CategorySimilarImage);
}

void ResultForm::on_lineEdit_textChanged(const QString &arg1)
{
    resultform::log(QStringLiteral("on_lineEdit_textChanged. Text :%1").arg(arg1));
    // The filter resets the list, which drops its selection without a word: the grid would go on showing
    // groups the list no longer has. The chosen groups still listed stay chosen; none left empties the grid.
    QItemSelectionModel *chosen = ui->listView->selectionModel();
    const QString currentKey = ui->listView->currentIndex().data(TImageModel::KeyRole).toString();
    QStringList chosenKeys;
    for (const QModelIndex &index : chosen->selectedIndexes())
        chosenKeys.append(index.data(TImageModel::KeyRole).toString());
    groupModel->filterByName(arg1);
    QItemSelection kept;
    for (const QString &key : std::as_const(chosenKeys)) {
        const QModelIndex index = groupModel->index(groupModel->shownGroupRowOf(key), 0);
        if (index.isValid())
            kept.select(index, index);
    }
    if (!kept.isEmpty()) {
        const QModelIndex current = groupModel->index(groupModel->shownGroupRowOf(currentKey), 0);
        chosen->setCurrentIndex(
            current.isValid() ? current : QModelIndex(kept.first().topLeft()), QItemSelectionModel::NoUpdate);
        chosen->select(kept, QItemSelectionModel::ClearAndSelect);
    } else if (!chosenKeys.isEmpty() || imageModel->rowCount() > 0) {
        // The rows of the choice just left behind may still be on their way.
        handBack->drop(resultform::imageRowsLane);
        showNoSelection();
    }
    ui->lineEdit->setFocus();
}

void ResultForm::on_comboBox_activated(int index)
{
    sortDescending = sortDescending == 0 ? 1 : 0;
    resultform::log(QStringLiteral("on_comboBox_activated. Index :%1").arg(index));
    groupModel->sortGroups(TImageModel::SortRole(index), sortDescending != 0);
}

void ResultForm::itemCheckedChanged(const QString &key, const QString &file, bool newValue, int, bool updateComplated)
{
    // By key: the row number the file row remembers is stale after any sort or filter of the group list.
    const int count = TFileData::instance()->setFileSelected(key, file, newValue);
    groupModel->setSelectedCount(key, count);
    if (updateComplated)
        updateSelectionTotals();
}

void ResultForm::onBtnHideFileClick(const QModelIndex &index)
{
    if (!index.isValid() || isStillLoading() || isBusy())
        return;
    // Already the real path: stripping a suffix from it would name another file.
    const QString path = index.data(TImageModel::PathRole).toString();
    resultform::log(QStringLiteral("onBtnHideFileClick. file:[%1]").arg(path));
    const QString key = index.data(TImageModel::KeyRole).toString();
    const int rememberedRow = ui->listView->currentIndex().row();
    PxPreferences::instance()->ignoreListPreferences->appendIgnorePaths({ path });
    TFileData::instance()->removeFile(key, path);
    entriesLeft(key, { path }, rememberedRow);
}

void ResultForm::onBtnOpenFinderClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString path = index.data(TImageModel::PathRole).toString();
    resultform::log(QStringLiteral("onBtnOpenFinderClick. file:%1").arg(path));
    // Whether it is still there is asked on the pool: the disk may be slow or gone.
    handBack->run([path] { return QFileInfo::exists(path); },
        [path](bool exists) {
            if (!exists) {
                resultform::log(QStringLiteral("onBtnOpenFinderClick. File does not exist:%1").arg(path));
                return;
            }
            fileReveal().reveal(path, [path](IFileReveal::Outcome outcome) {
                if (outcome == IFileReveal::Failed)
                    resultform::log(QStringLiteral("onBtnOpenFinderClick. Failed to reveal :%1").arg(path));
            });
        });
}

void ResultForm::onMenuIgnoreGroup(const QString &key, int, int)
{
    resultform::log(QStringLiteral("onMenuIgnoreGroup"));
    if (isStillLoading() || isBusy())
        return;
    // Every row of the key, wherever it is now, in one removal.
    imageModel->removeImages(key);
    rebuildSections();

    const int rememberedRow = ui->listView->currentIndex().row();
    groupModel->removeGroup(key);
    ui->listView->viewport()->update();

    TFileData *store = TFileData::instance();
    appendIgnorePathsLater(store->groupFiles(key));
    store->applyRemoval(GroupTables(), { key });
    updateSelectionTotals();
    statisticsStale = true;
    resultsChanged = true;

    if (!ui->listView->selectionModel()->hasSelection())
        chooseGroupRow(std::max(rememberedRow - 1, 0));
}

// The store's entries as the files they stand for, found on the pool (an entry that exists under its own name
// is that file, whatever its name looks like), then appended to the ignore list on the GUI thread, where the
// preferences live, also when the window has closed meanwhile. Each entry once more, duplicates and all, as the
// list has always been appended.
void ResultForm::appendIgnorePathsLater(const QStringList &entries)
{
    PoolHandBack::runForApplication(
        [entries] {
            QStringList paths;
            paths.reserve(entries.size());
            for (const QString &entry : entries)
                paths.append(GroupEntry::resolve(entry));
            return paths;
        },
        [](const QStringList &paths) { PxPreferences::instance()->ignoreListPreferences->appendIgnorePaths(paths); });
}
