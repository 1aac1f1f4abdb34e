#pragma once

#include "RemovalRunner.h"
#include "TImageListView.h"
#include "TImageModel.h"
#include "TPieChart.h"

#include <QIcon>
#include <QImage>
#include <QItemSelection>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class GroupListLoader;
class PoolHandBack;
class QAction;
class QActionGroup;
class QButtonGroup;
class QLabel;
class QMenu;
class QSlider;
template <typename T> class QFutureWatcher;

namespace Ui
{
class ResultForm;
}

// The window a user lands in after a scan: the store's groups in a list, the files of the chosen groups as a
// grid, detail rows or a preview over a table, rules, filters, search and sorting, the overview chart, and
// removal of the selected copies. Open it through openResultWindow() (ResultWindowOpener.h).
//
// Sources by concern: ResultForm.cpp (construction, title, notice, closing), ResultForm_loading.cpp (the groups
// GroupListLoader loads in chunks, chosen groups, totals), ResultForm_selection.cpp (rules, filters, search, sort,
// checks, hide, reveal, ignore), ResultForm_delete.cpp (the removal method, the three deletions and their hand-back),
// ResultForm_overview.cpp (the chart), ResultForm_table.cpp (view modes, table and preview).
//
// GUI thread only. Whatever reads the disk runs on the window's work pool (WindowWorkPool.h) on copies and
// comes back through PoolHandBack, which drops what a newer run replaced or what comes while the window closes;
// every removal runs through TImageDeleteWorker on a thread of its own, so the store's last-copy and content
// checks stand between a click and a file.
class ResultForm : public QWidget
{
    Q_OBJECT

public:
    // One chosen group, as handed to the row builder on the pool, which reads its entries from the store.
    struct IndexFileGroup {
        int row = -1;
        QString key;
        int type = CategoryOther;
        bool firstIsItself = false; // GroupItem::firstIsItself
    };

    // The removal method as the preferences hold it.
    struct DeleteMode {
        int method = 0; // PxRemovalMethod
        QString targetFolder; // for method 2 only
    };

    // The number and bytes of one group's selected entries; replaceable for tests.
    using SelectionSizer = std::function<std::pair<int, qint64>(const QStringList &paths)>;

    explicit ResultForm(QWidget *parent = nullptr);
    ~ResultForm() override;

    // Recomputes the selected count and size on the pool; only the newest run reaches the labels.
    void updateSelectionTotals();
    void showNoSelection();
    // Before the groups are loaded: tells the user to wait and returns true.
    bool isStillLoading();
    QList<GroupSection> rebuildGroupHeadersFromImageList(const QList<ImageItem> &rows);
    DeleteMode currentDeleteMode() const;

    bool isLoaded() const;
    // A removal is running: the window refuses to close and to start another one.
    bool isDeleting() const { return deletion != nullptr; }
    // A removal or a selection rule is running: nothing else may change the store meanwhile.
    bool isBusy() const { return isDeleting() || ruleRunning; }
    TImageModel *groupRows() const { return groupModel; }
    TImageModel *imageRows() const { return imageModel; }

    // nullptr restores the sizer that reads the disk.
    static void setSelectionSizer(SelectionSizer sizer);
    // The support address of the incomplete-scan notice (a build setting).
    static QString supportAddress();

signals:
    void updateWindows(bool update);
    // The grid's rows were replaced by those of the chosen groups (tests and the tour wait for it).
    void imageRowsShown();
    // The totals of the newest run are on the labels.
    void selectionTotalsShown(int count, qint64 size);
    // A removal's thread (in the window's object tree) is ready and about to start.
    void deletionStarting();
    // A removal's hand-back has been applied to the store and the rows.
    void deletionApplied();

public slots:
    void initUI();
    void on_btn_over_clicked();
    void on_btn_all_clicked();
    void on_horizontalSlider_valueChanged(int value);
    void on_btn_right_list_clicked();
    void on_btn_right_grid_clicked();
    void on_btn_right_flow_clicked();
    void onTableViewSelectChanged();
    void on_splitter_2_splitterMoved(int pos, int index);
    void onBtnHideFileClick(const QModelIndex &index);
    void onBtnOpenFinderClick(const QModelIndex &index);
    void onBtnDeletedClick(const QModelIndex &index);
    void onMenuIgnoreGroup(const QString &key, int row, int count);
    void onMenuDeleteGroup(const QString &key, int row, int count);
    void on_btn_document_clicked();
    void on_btn_image_clicked();
    void on_btn_music_clicked();
    void on_btn_videos_clicked();
    void on_btn_archives_clicked();
    void on_btn_packages_clicked();
    void on_btn_others_clicked();
    void on_lineEdit_textChanged(const QString &arg1);
    void on_btn_delete_clicked();
    void startAnalytics();
    void bulidPieChart(FileCategoryStatsMap result, int count, qlonglong totalSize);
    void initMenu();
    void onTaskContextMenuEvent();
    void onTaskFilterMenuEvent();
    void on_btnBack_clicked();
    void setTitle();
    void on_comboBox_activated(int index);
    void groupSelectionChanged(const QItemSelection &selected, const QItemSelection &deSelection);
    void itemCheckedChanged(
        const QString &key, const QString &file, bool newValue, int groupIndex, bool updateComplated);
    void onLoadComplated(int selectCount, qlonglong selectSize, int progress);
    void loadAllGroupsAsync();
    void showInfoDialog();
    void initDelButtonMenu();
    void setActiveDeleteAction(QAction *newAction);

    void onTaskFilter(int similarity, int role);
    void onSimilaritySliderReleased();
    void onMoveToRecycleBinTriggered();
    void onRemovePermanentlyTriggered();
    void onMoveToFolderTriggered();

    // The reason of a failed removal by method as the user reads it, in the user's language: the system's
    // refusal, or the removal's own; the line adds the path.
    static QString failureReason(const DeleteResult &failure, int method);
    static QString failureLine(const DeleteResult &failure, int method);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The chosen groups' file rows and their sections, as the pool hands them back.
    struct ImageRowsBuilt {
        QList<ImageItem> rows;
        QList<GroupSection> sections;
    };
    struct DeletionRun;
    enum class DeleteKind { Batch, Group, Single };

    // Loading (ResultForm_loading.cpp).
    void startGroupLoad(TImageModel::SortRole sortRole);
    // The rows of the groups whose first column the group list's selection holds, in the selection's order,
    // each once; rows without entries left out.
    QList<int> chosenGroupRows() const;
    void showImageRows(const QList<ImageItem> &rows, const QList<GroupSection> &sections);
    void showSelectionTotals(int count, qint64 size);
    void chooseGroupRow(int row);
    void rebuildSections();
    // After entries of a group left the store: their rows, the group's row (its disk facts rebuilt on the
    // pool), the totals, and the previous group chosen when none is left chosen.
    void entriesLeft(const QString &key, const QStringList &paths, int rememberedRow);
    void refreshGroupRow(const QString &key);
    // The same for many groups: one read of the store, one pool task.
    void refreshGroupRows(const QStringList &keys);
    // After a batch's hand-back: the rows of what left, the rows of the groups it changed; the list stays
    // where it was, with its choice.
    void batchLeft(const GroupTables &result, const QStringList &scope, int rememberedRow);
    // The file rows of the groups in scope whose entries a removal's hand-back no longer holds: removed, or found
    // gone (a kept copy another removal took); every row of a group that left.
    void dropRowsThatLeft(const GroupTables &result, const QStringList &scope);

    // Selection (ResultForm_selection.cpp).
    void loadAllData(int type);
    void appendIgnorePathsLater(const QStringList &entries);

    // Deletion (ResultForm_delete.cpp).
    void startDeletion(
        DeleteKind kind, const QHash<QString, QStringList> &entries, int total, const QString &key, int rememberedRow);
    void applyDeleteResult(const RemovalRunner::Outcome &outcome);
    // The rows of what left, the log line and the warning of a removal whose result is in the store.
    void showDeleteOutcome(const DeletionRun &run, const RemovalRunner::Outcome &outcome);
    void setDeleteException(int value);
    void setBusy(bool busy);
    static QString reasonText(int errorCode);
    void warn(const QString &title, const QString &text, const QString &details = QString());

    // Table and preview (ResultForm_table.cpp).
    void initTableView();
    void startPreview(const QString &path, int type);
    void showPreviewImage(const QImage &image);
    void showPreview(const QPixmap &pixmap);
    static QImage loadPreviewImage(const QString &path, int type);

    Ui::ResultForm *ui = nullptr;
    QMenu *senMenu = nullptr;
    QMenu *filterMenu = nullptr;
    QButtonGroup *categoryButtons = nullptr;
    bool closing = false;
    bool statisticsStale = true;
    bool resultsChanged = false;
    int sortDescending = 1;
    TImageModel *groupModel = nullptr;
    TImageModel *imageModel = nullptr;
    bool tableReady = false;
    QFutureWatcher<QImage> *previewWatcher = nullptr;
    QAction *actRecycleBin = nullptr;
    QAction *actRemovePermanently = nullptr;
    QAction *actMoveToFolder = nullptr;
    QAction *activeDeleteAction = nullptr;
    QIcon checkIcon;
    QActionGroup *deleteActions = nullptr;
    QSlider *similaritySlider = nullptr;

    QLabel *similarityValueLabel = nullptr;
    bool ruleRunning = false;
    // Every pool task's way back to the window (the lanes are in ResultForm_p.h).
    std::unique_ptr<PoolHandBack> handBack;
    // The group list's loading, a lane of handBack; goes before it.
    std::unique_ptr<GroupListLoader> groupLoader;
    // How the group list is sorted once loaded: by selected counts at first, by the sort box after a batch.
    TImageModel::SortRole loadSortRole = TImageModel::SortBySelected;
    std::unique_ptr<DeletionRun> deletion;
};
