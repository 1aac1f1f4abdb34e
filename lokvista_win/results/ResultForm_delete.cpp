// The results window's removals: the removal-method menu of the delete button, and the three ways to remove
// selected copies, all through TImageDeleteWorker on a thread of its own, which a RemovalRunner owns with the progress
// dialog and whose outcome it hands back once:
//   - the batch (the delete button): every selected entry of the store;
//   - one group (a section's "Delete selected", or the delete button when the only selected group is the one
//     shown first and all its selected files are shown): the selected files the grid shows of that group;
//   - one file (an item's "Delete this item").
// The worker judges each group before it removes anything (a real copy must stay, with the same bytes), so no
// path of this window can bypass that; it works on a copy of the groups it may change (the selected ones: no text
// of any other group is made), and its hand-back replaces the store's tables of the keys it worked on. While it runs
// the window is busy: it refuses to close or to change the store, and preferences.cfg holds deleteException = 1, so a
// crash mid-removal is noticed at the next start.
// A removal that finds the removal lock held (another removal on the computer, whoever's, or a socket that is
// none) waits for it on the worker's thread, never on this one, and its progress dialog says what it waits for (and
// is shown at once, whatever the kind of removal) until it starts. One that cannot take the lock at all removes
// nothing, and its box says so once, whatever it was asked to remove.
#include "ResultForm.h"

#include "FailureText.h"
#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "GroupRules.h"
#include "SharedConstants.h"
#include "SplitButton.h"
#include "removal/TImageDeleteWorker.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>

namespace
{
const char *const trashQuestion = QT_TRANSLATE_NOOP("GLanguage",
    "Selected files will be moved into the Trash, and it may be permanently "
    "deleted if the files' size is too large. Are you sure you want to delete them?");
const char *const permanentQuestion
    = QT_TRANSLATE_NOOP("GLanguage", "The selected files will be permanently deleted, are you sure to delete?");
const char *const noCopyLine = QT_TRANSLATE_NOOP("GLanguage", "%1 of these groups would keep no copy at all.");

// The groups of which the removal takes every entry (every folder of a folder group); per group, not per
// file, as the store holds them.
int groupsLosingEveryCopy(const GroupTables &tables, const QHash<QString, QStringList> &removing)
{
    int count = 0;
    for (auto it = removing.cbegin(); it != removing.cend(); ++it) {
        const auto files = tables.fileGroups.constFind(it.key());
        const QStringList group = files != tables.fileGroups.cend()
            ? files.value()
            : GroupRules::folderPaths(tables.dirGroups.value(it.key()));
        if (GroupRules::selectionCoversGroup(group, it.value()))
            ++count;
    }
    return count;
}

// The permanent removal's question. A removal that would leave a group with no copy anywhere says so: unlike
// the trash and a move, nothing brings such a content back.
QString permanentQuestionText(int groupsLost)
{
    QString text = QCoreApplication::translate("GLanguage", permanentQuestion);
    if (groupsLost > 0)
        text += QStringLiteral("\n\n") + QCoreApplication::translate("GLanguage", noCopyLine).arg(groupsLost);
    return text;
}

// Why the run removed nothing, in the user's language: the lock's sentence (where it is, whose it is), and the
// system's reason when one refused it.
QString lockRefusalText(const DeleteResult &refusal)
{
    QString text = failureText::forUser(refusal.reason, refusal.values);
    if (refusal.systemError != 0)
        text += QLatin1Char(' ')
            + QCoreApplication::translate("ResultForm", "The system's reason: %1.")
                  .arg(failureText::forUser(refusal.systemError));
    return text;
}

PxIgnoreListPreferences *removalPreferences()
{
    return PxPreferences::instance()->ignoreListPreferences;
}

// The reasons' table also reads codes the deleter never returns (a missing file counts as removed, and a refusal
// of the system is told by its errno, DeleteResult::systemError): their texts stay for the table's sake alone.
enum TableOnlyReason {
    FileNotFound = 1,
    UnsupportedType = 4,
    TrashRefused = 5,
    AccessDenied = 7,
    FileInUse = 8,
};
} // namespace

ResultForm::DeleteMode ResultForm::currentDeleteMode() const
{
    const PxIgnoreListPreferences *prefs = removalPreferences();
    switch (prefs->RemovealMethod) {
    case PxIgnoreListPreferences::moveToTrash:
        return { TFileDeleter::MoveToTrash, QString() };
    case PxIgnoreListPreferences::removePermanently:
        return { TFileDeleter::RemovePermanently, QString() };
    case PxIgnoreListPreferences::moveToFolder:
        return { TFileDeleter::MoveToFolder, prefs->TrashFolder };
    }
    return { TFileDeleter::MoveToTrash, QString() };
}

void ResultForm::initDelButtonMenu()
{
    auto *menu = new QMenu(this);
    menu->setWindowFlags(menu->windowFlags() | Qt::NoDropShadowWindowHint);
    menu->setObjectName(QStringLiteral("delMenu"));
    checkIcon = QIcon(QStringLiteral(":/resource/check.svg"));
    deleteActions = new QActionGroup(this);
    deleteActions->setExclusive(true);
    actRecycleBin = new QAction(tr("Move to Trash"), this);
    actRemovePermanently = new QAction(tr("Remove permanently"), this);
    actMoveToFolder = new QAction(tr("Move to Folder"), this);
    for (QAction *action : { actRecycleBin, actRemovePermanently, actMoveToFolder }) {
        action->setCheckable(true);
        deleteActions->addAction(action);
        menu->addAction(action);
    }
    switch (currentDeleteMode().method) {
    case TFileDeleter::MoveToTrash:
        setActiveDeleteAction(actRecycleBin);
        break;
    case TFileDeleter::RemovePermanently:
        setActiveDeleteAction(actRemovePermanently);
        break;
    default:
        setActiveDeleteAction(actMoveToFolder);
        break;
    }
    connect(actRecycleBin, &QAction::triggered, this, &ResultForm::onMoveToRecycleBinTriggered);
    connect(actRemovePermanently, &QAction::triggered, this, &ResultForm::onRemovePermanentlyTriggered);
    connect(actMoveToFolder, &QAction::triggered, this, &ResultForm::onMoveToFolderTriggered);
    ui->btn_delete->setDropDownMenu(menu);
}

void ResultForm::setActiveDeleteAction(QAction *newAction)
{
    if (activeDeleteAction && activeDeleteAction != newAction) {
        activeDeleteAction->setChecked(false);
        activeDeleteAction->setIcon(QIcon());
    }
    if (newAction) {
        newAction->setChecked(true);
        newAction->setIcon(checkIcon);
    }
    activeDeleteAction = newAction;
}

void ResultForm::onMoveToRecycleBinTriggered()
{
    removalPreferences()->RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    PxPreferences::instance()->save();
    setActiveDeleteAction(actRecycleBin);
    on_btn_delete_clicked();
}

void ResultForm::onRemovePermanentlyTriggered()
{
    removalPreferences()->RemovealMethod = PxIgnoreListPreferences::removePermanently;
    PxPreferences::instance()->save();
    setActiveDeleteAction(actRemovePermanently);
    on_btn_delete_clicked();
}

void ResultForm::onMoveToFolderTriggered()
{
    PxIgnoreListPreferences *prefs = removalPreferences();
    if (prefs->TrashFolder.isEmpty() || !QFileInfo::exists(prefs->TrashFolder)) {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Folder"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        if (folder.isEmpty()) {
            setActiveDeleteAction(activeDeleteAction);
            return;
        }
        prefs->TrashFolder = folder;
    }
    prefs->RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    setActiveDeleteAction(actMoveToFolder);
    on_btn_delete_clicked();
}

void ResultForm::on_btn_delete_clicked()
{
    if (isBusy())
        return;
    const GroupTables tables = TFileData::instance()->snapshotOf(TFileData::instance()->selectedKeys());
    const QHash<QString, QStringList> &selection = tables.selection;
    int total = 0;
    for (const QStringList &paths : selection)
        total += int(paths.size());
    if (total == 0) {
        QMessageBox::warning(this, tr("Warning"), tr("No Selected Files!"), QMessageBox::Ok);
        return;
    }

    // One selected group, the one shown first: removed as that group, without the batch's question. Only
    // when the grid shows every selected file of it, or it would remove fewer files than the totals say.
    if (selection.size() == 1) {
        const QString key = selection.cbegin().key();
        const QList<ImageItem> &rows = imageModel->shownImages();
        bool allShown = !rows.isEmpty() && rows.first().groupKey == key;
        for (const QString &path : selection.cbegin().value())
            allShown = allShown && imageModel->shownImageRowOf(key, path) >= 0;
        if (allShown) {
            int count = 0;
            while (count < rows.size() && rows.at(count).groupKey == key)
                ++count;
            emit ui->iconView->groupDeleted(key, 0, count);
            return;
        }
    }

    const DeleteMode mode = currentDeleteMode();
    if (mode.method == TFileDeleter::MoveToTrash || mode.method == TFileDeleter::RemovePermanently) {
        const QString question = mode.method == TFileDeleter::MoveToTrash
            ? QCoreApplication::translate("GLanguage", trashQuestion)
            : permanentQuestionText(groupsLosingEveryCopy(tables, selection));
        if (QMessageBox::question(this, appDisplayName, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
    }
    resultform::log(QStringLiteral("on_btn_delete_clicked. DeleteMode:%1. Remove Path:%2. files.count:[%3]")
                        .arg(mode.method)
                        .arg(mode.targetFolder)
                        .arg(total));
    startDeletion(DeleteKind::Batch, {}, total, QString(), ui->listView->currentIndex().row());
}

void ResultForm::onMenuDeleteGroup(const QString &key, int row, int count)
{
    if (key.isEmpty() || count < 1 || isStillLoading() || isBusy())
        return;
    const QStringList chosen = TFileData::instance()->selectedFiles(key);
    // The checked files the grid shows of this group, last row first; rows of other groups are skipped even
    // when the range reaches them.
    QStringList asked;
    const QList<ImageItem> &rows = imageModel->shownImages();
    for (int i = std::min(row + count, int(rows.size())) - 1; i >= std::max(row, 0); --i) {
        if (rows.at(i).groupKey == key && rows.at(i).selected)
            asked.append(rows.at(i).path);
    }
    if (chosen.isEmpty() || asked.isEmpty()) {
        QMessageBox::warning(this, tr("No selected"), tr("The current group has no selected files."), QMessageBox::Ok);
        return;
    }
    const int rememberedRow = ui->listView->currentIndex().row();
    const DeleteMode mode = currentDeleteMode();
    if (mode.method == TFileDeleter::RemovePermanently
        && QMessageBox::question(this, appDisplayName,
               permanentQuestionText(
                   groupsLosingEveryCopy(TFileData::instance()->snapshotOf({ key }), { { key, asked } })),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
        return;
    resultform::log(QStringLiteral("onMenuDeleteGroup. DeleteMode:%1. Remove Path:%2. files:[%3]")
                        .arg(mode.method)
                        .arg(mode.targetFolder, chosen.join(QLatin1Char(';'))));
    startDeletion(DeleteKind::Group, { { key, asked } }, int(asked.size()), key, rememberedRow);
}

void ResultForm::onBtnDeletedClick(const QModelIndex &index)
{
    if (!index.isValid() || isStillLoading() || isBusy())
        return;
    // Already the real path: stripping a suffix from it would name another file.
    const QString path = index.data(TImageModel::PathRole).toString();
    const QString key = index.data(TImageModel::KeyRole).toString();
    const DeleteMode mode = currentDeleteMode();
    resultform::log(QStringLiteral("onBtnDeletedClick. DeleteMode:%1. Remove Path:%2. File:%3")
                        .arg(mode.method)
                        .arg(mode.targetFolder, path));
    startDeletion(DeleteKind::Single, { { key, { path } } }, 1, key, ui->listView->currentIndex().row());
}

void ResultForm::startDeletion(
    DeleteKind kind, const QHash<QString, QStringList> &entries, int total, const QString &key, int rememberedRow)
{
    auto run = std::make_unique<DeletionRun>();
    run->kind = kind;
    run->total = total;
    run->mode = currentDeleteMode();
    run->key = key;
    run->asked = entries.value(key);
    run->rememberedRow = rememberedRow;
    setDeleteException(1);

    // The groups the removal may change, and no other: every selected group for a batch, else those asked for.
    TFileData *store = TFileData::instance();
    const GroupTables snapshot = store->snapshotOf(kind == DeleteKind::Batch ? store->selectedKeys() : entries.keys());
    auto worker = kind == DeleteKind::Batch
        ? std::make_unique<TImageDeleteWorker>(snapshot, run->mode.method, run->mode.targetFolder)
        : std::make_unique<TImageDeleteWorker>(snapshot, entries, run->mode.method, run->mode.targetFolder);
    worker->setWalkRecord(store->walkRecord());
    // A batch shows its progress at once; one group or file only when it takes a while.
    run->runner = std::make_unique<RemovalRunner>(this, std::move(worker), total, kind == DeleteKind::Batch,
        [this](const RemovalRunner::Outcome &outcome) { applyDeleteResult(outcome); });
    deletion = std::move(run);
    setBusy(true);
    emit deletionStarting();
    deletion->runner->start();
}

void ResultForm::applyDeleteResult(const RemovalRunner::Outcome &outcome)
{
    if (!deletion)
        return;
    // The runner goes with the run, once this returns to it.
    const std::unique_ptr<DeletionRun> run = std::move(deletion);
    TFileData *store = TFileData::instance();
    store->applyRemoval(outcome.result, outcome.scope);
    setDeleteException(0);
    setBusy(false);
    statisticsStale = true;
    resultsChanged = true;
    showDeleteOutcome(*run, outcome);
    const DeleteResult &lockRefusal = outcome.lockRefusal;
    if (lockRefusal.reason != RemovalReason::None) {
        resultform::log(QStringLiteral("Nothing deleted: %1").arg(lockRefusal.message));
        warn(tr("Delete Failed"), lockRefusalText(lockRefusal));
    }
    emit deletionApplied();
}

void ResultForm::showDeleteOutcome(const DeletionRun &run, const RemovalRunner::Outcome &outcome)
{
    const GroupTables &result = outcome.result;
    const QStringList &scope = outcome.scope;
    const QList<DeleteResult> &failures = outcome.failures;
    const QStringList &removedPaths = outcome.removedPaths;
    const int removedCount = int(removedPaths.size());
    QStringList details;
    for (const DeleteResult &failure : failures)
        details.append(failureLine(failure, run.mode.method));
    switch (run.kind) {
    case DeleteKind::Batch: {
        batchLeft(result, scope, run.rememberedRow);
        updateSelectionTotals();
        // What the removal did, file by file: a run that removed nothing never reads as a success.
        const int failed = int(failures.size());
        resultform::log(
            QStringLiteral("Successfully deleted: [%1]. Failed to delete: [%2].").arg(removedCount).arg(failed));
        if (failed > 0) {
            reportFeatureUsage(featureDeletedFailed,
                QStringLiteral("Successfully deleted %1 files, failed to delete %2 files.")
                    .arg(removedCount)
                    .arg(failed));
        }
        if (!outcome.cancelRequested && !failures.isEmpty())
            warn(tr("Delete Failed"), tr("Some files could not be deleted. Please check the error messages."),
                details.join(QLatin1Char('\n')));
        break;
    }
    case DeleteKind::Group: {
        // What the worker removed: a cancel leaves entries neither removed nor failed.
        const QSet<QString> done(removedPaths.cbegin(), removedPaths.cend());
        QStringList removed;
        for (const QString &path : run.asked) {
            if (done.contains(path))
                removed.append(path);
        }
        resultform::log(QStringLiteral("Successfully deleted from group: [%1]. Failed to delete: [%2].")
                            .arg(removed.size())
                            .arg(failures.size()));
        imageModel->refreshCheckStates();
        // What left the group: the files removed, and those the removal found gone.
        dropRowsThatLeft(result, scope);
        entriesLeft(run.key, {}, run.rememberedRow);
        if (!failures.isEmpty()) {
            reportFeatureUsage(featureDeletedFailed,
                QStringLiteral("Successfully deleted %1 files, failed to delete %2 files.")
                    .arg(run.total)
                    .arg(failures.size()));
            warn(tr("Delete Failed"), tr("Some files could not be deleted. Please check the error messages."),
                details.join(QLatin1Char('\n')));
        }
        break;
    }
    case DeleteKind::Single: {
        const QString path = run.asked.value(0);
        // The file, when it went, and the copies the removal found gone leave the list, whatever became of it.
        dropRowsThatLeft(result, scope);
        entriesLeft(run.key, {}, run.rememberedRow);
        if (removedPaths.contains(path)) {
            removalPreferences()->appendIgnorePaths({ path });
            resultform::log(QStringLiteral("Successfully deleted file: [%1].").arg(path));
        } else if (!failures.isEmpty()) {
            warn(tr("Delete Failed"),
                tr("Failed to delete the file: %1").arg(path) + QLatin1Char('\n')
                    + failureReason(failures.first(), run.mode.method),
                failureLine(failures.first(), run.mode.method));
        }
        break;
    }
    }
}

void ResultForm::setDeleteException(int value)
{
    removalPreferences()->deleteException = value;
    PxPreferences::instance()->save();
}

// The window's own widgets wait while the worker runs; the progress dialog, a window of its own, stays usable.
void ResultForm::setBusy(bool busy)
{
    ui->frame_top->setEnabled(!busy);
    ui->stackview_main->setEnabled(!busy);
    ui->frame_bottom->setEnabled(!busy);
}

QString ResultForm::reasonText(int errorCode)
{
    switch (errorCode) {
    case FileNotFound:
        return tr("The file was not found.");
    case RemovalCode::NotAFile:
        return failureText::forUser(RemovalReason::NotAFile);
    case RemovalCode::NotAFolder:
        return failureText::forUser(RemovalReason::NotAFolder);
    case UnsupportedType:
        return tr("The file type is unsupported.");
    case TrashRefused:
        return tr("Failed to move the file to the recycle bin.");
    case RemovalCode::MoveFailed:
        return tr("Failed to move the file.");
    case AccessDenied:
        return tr("Permission denied. Please check the file's access rights.");
    case FileInUse:
        return tr("The file is currently in use and cannot be deleted.");
    default:
        return tr("An unknown error occurred while deleting the file.");
    }
}

// What the removal by method tried, and the system's refusal in words a user can act on (the short texts the
// settings box gives for a failed save where they fit); a refusal of the removal's own in its own sentence, the
// one the log has in English; the code's text when there is neither.
QString ResultForm::failureReason(const DeleteResult &failure, int method)
{
    const QString own = failureText::forUser(failure.reason, failure.values);
    if (failure.systemError == 0)
        return own.isEmpty() ? reasonText(failure.errorCode) : own;
    const QString cause = failureText::forUser(failure.systemError);
    QString reason;
    if (failure.errorCode == RemovalCode::MoveFailed)
        reason = tr("Moving to the folder failed: %1.").arg(cause);
    else if (method == TFileDeleter::MoveToTrash)
        reason = tr("Moving to the trash failed: %1.").arg(cause);
    else
        reason = tr("Deletion failed: %1.").arg(cause);
    return own.isEmpty() ? reason : own + QLatin1Char(' ') + reason;
}

// The path and its reason, all in the user's language: the engine's English words stay in the log.
QString ResultForm::failureLine(const DeleteResult &failure, int method)
{
    return QStringLiteral("%1: %2").arg(failure.path, failureReason(failure, method));
}

// Paths are shown as they are: a name holding markup must never be rendered (or fetched) as rich text.
void ResultForm::warn(const QString &title, const QString &text, const QString &details)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}
