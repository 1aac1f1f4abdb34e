// The delete worker: removal of selected entries, on the worker's own thread (or the caller's).
//
// In: copies of the groups, the folder groups as matched, the selection, and what to remove (the whole
// selection, or one group's or one entry's part of it). First the computer's removal lock (RemovalLock): while
// anything holds it (another removal, of any user, or a socket of anyone's on its name) the worker waits, trying
// again every tenth of a second, saying what holds it as that changes, and letting events in, so a cancel ends the
// wait with nothing done. A lock that cannot be taken (no socket can be made) ends the run with nothing done and
// one reason for it: never a removal without the lock. Then, holding it to the end, the file groups, then the
// folder groups, key by key:
//   1. The group is judged once, against the disk as it is now (RemovalGuard::planGroup): without a real copy
//      that stays in place, none of its entries goes, and each is reported with the reason (one already gone from
//      its folder counts as removed).
//   2. Each item's folder is opened beneath its root without a link on its way (ItemPlace: after a scan, the
//      chosen folder the walk started from, and only the folder the walk listed at the item's folder path; for a
//      project's groups "/", and only the folder found at that path when the project was opened).
//   3. Right before the item goes, read through that folder's descriptor, a kept copy must still hold its bytes
//      (RemovalGuard::verifyFile and verifyFolder; a picture named in its similar-image form needs only a kept
//      copy that is there), and a folder what was matched; only a kept copy that nobody but the remover, root or
//      the item's owner can change counts. The deleter then acts on the item it checked. A refused item stays.
//   4. Each entry in turn: a plain entry of the group is removed itself, a plain path whose group holds its
//      similar-image forms has the file of those forms removed; the file pass removes only files and the
//      folder pass only folders. A failed entry stays in its group and stays selected.
//   5. The key's selection loses what was removed; entries the removal found gone from the very folder they were
//      found in (a kept copy another removal took) leave with it; a group left below two entries leaves its table.
// One progress value per entry; pending events (a cancel) are let in after every tenth.
#include "TImageDeleteWorker.h"

#include "FolderEntries.h"
#include "GroupEntry.h"
#include "ItemPlace.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TLogger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QSet>
#include <QThread>

#include <exception>

namespace
{
// For the log, in English.
QString holderText(const LockHolder &holder)
{
    const QString uid = holder.uid >= 0 ? QString::number(holder.uid) : QStringLiteral("not known");
    const QString pid = holder.pid > 0 ? QString::number(holder.pid) : QStringLiteral("not known");
    switch (holder.kind) {
    case LockHolder::Kind::Answers:
        return QStringLiteral("the lock is held by a removal of user id %1, process %2").arg(uid, pid);
    case LockHolder::Kind::Silent:
        return QStringLiteral("the lock's name %1 is held by a program of user id %2, process %3, that does not "
                              "answer as a removal does")
            .arg(RemovalLock::displayName(), uid, pid);
    case LockHolder::Kind::NotListening:
        return QStringLiteral("the lock's name %1 is held by a socket of user id %2 that does not listen: not a "
                              "removal")
            .arg(RemovalLock::displayName(), uid);
    case LockHolder::Kind::QueueFull:
        return QStringLiteral("the lock's name %1 is held by a socket of user id %2 whose queue is full: not a "
                              "removal")
            .arg(RemovalLock::displayName(), uid);
    case LockHolder::Kind::Unknown:
        break;
    }
    return QStringLiteral("the lock is held; by what is not known yet");
}

template <typename Table> Table onlyKeys(const Table &table, const QStringList &keys)
{
    Table out;
    for (const QString &key : keys) {
        const auto it = table.constFind(key);
        if (it != table.cend())
            out.insert(key, it.value());
    }
    return out;
}
} // namespace

TImageDeleteWorker::TImageDeleteWorker(const QHash<QString, QStringList> &files,
    const QHash<QString, QList<DirGroupEntry>> &dirGroups, const QHash<QString, QStringList> &selected,
    int removalMethod, const QString &targetFolder)
    : QObject(nullptr)
    , files(files)
    , dirs(GroupRules::folderPaths(dirGroups))
    , selected(selected)
    , removalMethod(removalMethod)
    , targetFolder(targetFolder)
    , folderEntries(dirGroups)
    , toRemove(selected)
{
    QSet<QString> keys(selected.keyBegin(), selected.keyEnd());
    keys.unite(QSet<QString>(files.keyBegin(), files.keyEnd()));
    keys.unite(QSet<QString>(dirGroups.keyBegin(), dirGroups.keyEnd()));
    m_scope = QStringList(keys.cbegin(), keys.cend());
    m_outcome = untouched();
}

TImageDeleteWorker::TImageDeleteWorker(const GroupTables &snapshot, int removalMethod, const QString &targetFolder)
    : TImageDeleteWorker(snapshot.fileGroups, snapshot.dirGroups, snapshot.selection, removalMethod, targetFolder)
{
}

TImageDeleteWorker::TImageDeleteWorker(const GroupTables &snapshot, const QHash<QString, QStringList> &entries,
    int removalMethod, const QString &targetFolder)
    : QObject(nullptr)
    , removalMethod(removalMethod)
    , targetFolder(targetFolder)
{
    m_scope = entries.keys();
    files = onlyKeys(snapshot.fileGroups, m_scope);
    folderEntries = onlyKeys(snapshot.dirGroups, m_scope);
    dirs = GroupRules::folderPaths(folderEntries);
    selected = onlyKeys(snapshot.selection, m_scope);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        toRemove.insert(it.key(), GroupRules::eachPathOnce(it.value()));
    m_outcome = untouched();
}

TImageDeleteWorker::Outcome TImageDeleteWorker::untouched() const
{
    Outcome outcome;
    outcome.files = files;
    outcome.dirs = dirs;
    outcome.selected = selected;
    return outcome;
}

GroupTables TImageDeleteWorker::result() const
{
    const Outcome &outcome = m_outcome.read();
    GroupTables tables;
    tables.fileGroups = outcome.files;
    tables.selection = outcome.selected;
    for (auto it = outcome.dirs.cbegin(); it != outcome.dirs.cend(); ++it) {
        QList<DirGroupEntry> &left = tables.dirGroups[it.key()];
        for (const DirGroupEntry &entry : folderEntries.value(it.key())) {
            if (it->contains(entry.path))
                left.append(entry);
        }
    }
    return tables;
}

QStringList TImageDeleteWorker::scope() const
{
    return m_scope;
}

QList<DeleteResult> TImageDeleteWorker::failures() const
{
    return m_outcome.read().failures;
}

TImageDeleteWorker::LockOutcome TImageDeleteWorker::lockOutcome() const
{
    return m_outcome.read().lockOutcome;
}

DeleteResult TImageDeleteWorker::lockRefusal() const
{
    return m_outcome.read().lockRefusal;
}

int TImageDeleteWorker::removedCount() const
{
    return int(m_outcome.read().removedPaths.size());
}

QStringList TImageDeleteWorker::removedPaths() const
{
    return m_outcome.read().removedPaths;
}

void TImageDeleteWorker::doDelete()
{
    Outcome outcome = untouched();
    // No exception leaves the thread: one that escapes a step ends the run as a cancel would, with what was done.
    try {
        RemovalLock lock;
        outcome.lockOutcome = waitForLock(lock, outcome.lockRefusal);
        if (outcome.lockOutcome == LockOutcome::Taken) {
            RemovalRun run { removalMethod, targetFolder, walkRecord.get(), &cancelled };
            int counter = 0;
            deleteGroups(run, outcome, outcome.files, false, counter);
            deleteGroups(run, outcome, outcome.dirs, true, counter);
        }
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("[TImageDeleteWorker]: the removal stopped: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("[TImageDeleteWorker]: the removal stopped"));
    }
    m_outcome = outcome;
    emit finished(outcome.files, outcome.dirs, outcome.selected);
}

TImageDeleteWorker::LockOutcome TImageDeleteWorker::waitForLock(RemovalLock &lock, DeleteResult &refusal)
{
    RemovalLock::State state = lock.tryTake();
    if (state == RemovalLock::Busy) {
        splog_d(QStringLiteral("[TImageDeleteWorker]: the removal lock is held: this removal waits for it"));
        emit waitingForOther(true);
        LockHolder told;
        const auto tell = [&] {
            if (lock.holder() == told)
                return;
            told = lock.holder();
            splog_d(QStringLiteral("[TImageDeleteWorker]: %1").arg(holderText(told)));
            emit lockHeldBy(told);
        };
        tell();
        while (state == RemovalLock::Busy && !cancelled) {
            QThread::msleep(waitStepMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (cancelled)
                break;
            state = lock.tryTake();
            if (state == RemovalLock::Busy)
                tell();
        }
        emit waitingForOther(false);
        // A cancel wins even over a lock taken at the last try: the user asked for nothing to be done.
        if (cancelled) {
            splog_d(QStringLiteral("[TImageDeleteWorker]: cancelled while waiting for another removal: nothing was "
                                   "removed"));
            return LockOutcome::CancelledWhileWaiting;
        }
    }
    if (state == RemovalLock::Held)
        return LockOutcome::Taken;
    refusal = refusalOf(lock);
    return LockOutcome::Refused;
}

DeleteResult TImageDeleteWorker::refusalOf(const RemovalLock &lock)
{
    DeleteResult refusal
        = DeleteResult::refusal(QString(), RemovalReason::LockNotTaken, { RemovalLock::displayName() });
    refusal.systemError = lock.systemError();
    refusal.message += QLatin1Char(' ') + TFileDeleter::systemErrorText(lock.systemError());
    splog_d(QStringLiteral("[TImageDeleteWorker]: %1").arg(refusal.message));
    return refusal;
}

void TImageDeleteWorker::setCancelled()
{
    qDebug() << "Cancelled slot called!";
    cancelled = true;
}

void TImageDeleteWorker::fail(Outcome &outcome, const QString &path, const DeleteResult &why)
{
    DeleteResult failure = why;
    failure.path = path;
    failure.success = false;
    outcome.failures.append(failure);
}

void TImageDeleteWorker::deleteGroups(
    RemovalRun &run, Outcome &outcome, QHash<QString, QStringList> &table, bool folders, int &counter)
{
    const QStringList keys = toRemove.keys();
    for (const QString &key : keys) {
        if (cancelled)
            break;
        // Folder keys are not in the file table and file keys not in the folder table.
        if (!table.contains(key))
            continue;
        QStringList group = table.value(key);
        const QStringList sel = toRemove.value(key);
        const RemovalGuard::GroupPlan plan
            = RemovalGuard::planGroup(group, sel, folders ? RemovalGuard::FolderGroup : RemovalGuard::FileGroup, run);
        const bool refused = plan.refusal.refuses();
        DeleteResult groupRefusal;
        if (refused) {
            groupRefusal = DeleteResult::refusal(QString(), plan.refusal.reason);
            groupRefusal.systemError = plan.refusal.systemError;
            splog_d(QStringLiteral("[TImageDeleteWorker]: Group not removed. reason: %1%2 group: %3")
                        .arg(groupRefusal.message,
                            plan.refusal.systemError != 0
                                ? QLatin1Char(' ') + TFileDeleter::systemErrorText(plan.refusal.systemError)
                                : QString(),
                            group.join(QLatin1Char(';'))));
        }
        const auto remove = [&](const QString &path, bool similarForm) {
            return removeItem(run, plan, key, path, folders, similarForm);
        };
        // A refused group loses nothing; an item of it already gone leaves it as a removed one does.
        const auto lookOnly = [&](const QString &path, bool) {
            return RemovalGuard::isGone(path, run) ? DeleteResult::removed(path) : groupRefusal;
        };
        QSet<QString> deleted;
        bool keptWentSince = false;
        for (const QString &entry : sel) {
            if (cancelled)
                break;
            try {
                const DeleteResult result
                    = refused ? deleteEntry(entry, group, lookOnly) : deleteEntry(entry, group, remove);
                if (result.success) {
                    deleted.insert(entry);
                } else {
                    fail(outcome, entry, result);
                    keptWentSince = keptWentSince || result.reason == RemovalReason::KeptGone
                        || result.reason == RemovalReason::KeptCopyGone;
                }
            } catch (const std::exception &e) {
                splog_d(QStringLiteral("[TImageDeleteWorker]: Deletion failed. reason: %1. file: %2")
                            .arg(QString::fromLocal8Bit(e.what()), entry));
                fail(outcome, entry, DeleteResult::refusal(entry, RemovalReason::Failed));
            } catch (...) {
                splog_d(QStringLiteral("[TImageDeleteWorker]: Deletion failed. file: %1").arg(entry));
                fail(outcome, entry, DeleteResult::refusal(entry, RemovalReason::Failed));
            }
            ++counter;
            emit progressChanged(counter);
            if (counter % 10 == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }

        for (const QString &entry : sel) {
            if (deleted.contains(entry))
                outcome.removedPaths.append(entry);
        }
        // The copies it keeps that the removal found gone leave the group as well, or the window would go on
        // listing them (and counting the group as a group of copies). A refusal that says a kept copy went after
        // the plan looked asks again.
        const QStringList gone = keptWentSince ? RemovalGuard::goneEntries(group, sel, run) : plan.goneEntries;
        for (const QString &entry : gone) {
            group.removeAll(entry);
            deleted.insert(GroupEntry::resolve(entry));
        }
        GroupRules::unselect(outcome.selected, key, [&deleted](const QString &path) { return deleted.contains(path); });
        // With the copies it kept gone, what a refusal left of the group may be every entry selected: the next
        // removal would take the whole group, the last of its content with it. The user chooses afresh.
        if (!gone.isEmpty() && group.size() >= 2
            && GroupRules::selectionCoversGroup(group, outcome.selected.value(key)))
            outcome.selected.remove(key);
        // The selection keeps what failed even when the group leaves the table: the results window counts the
        // groups still selected as failures; TFileData::applyRemoval drops the selection of a group that is gone.
        GroupRules::keepGroup(table, key, group);
    }
}

DeleteResult TImageDeleteWorker::deleteEntry(const QString &entry, QStringList &group, const ItemAct &act)
{
    if (group.contains(entry)) {
        const DeleteResult result = act(entry, false);
        if (result.success)
            group.removeAll(entry);
        return result;
    }

    // A plain path whose group holds its similar-image forms: it went when any of them went, else the last
    // refusal says why.
    DeleteResult outcome = DeleteResult::refusal(entry, RemovalReason::NotInGroup);
    bool removed = false;
    for (int i = 0; i < group.size();) {
        const QString candidate = group.at(i);
        if (candidate == entry || !GroupEntry::isEntryOf(candidate, entry)) {
            ++i;
            continue;
        }
        // An item that exists under this very name is a file of its own, not a form of entry: stripping its
        // name would delete another file.
        const QString real = GroupEntry::resolve(candidate);
        if (real == candidate) {
            splog_d(QStringLiteral("[TImageDeleteWorker]: %1 is an item of its own, not a similar-image entry of %2")
                        .arg(candidate, entry));
            ++i;
            continue;
        }
        DeleteResult result = act(real, true);
        if (result.success) {
            removed = true;
            group.removeAt(i);
        } else {
            outcome = std::move(result);
            ++i;
        }
    }
    return removed ? DeleteResult::removed(entry) : outcome;
}

// Each pass removes only items of its own kind: a folder that now stands where a file was matched (or a file
// where a folder was) is refused, not removed with whatever it holds. The item's folder is opened once; the check
// (a kept copy still holds its bytes, a folder still holds what was matched) and the act go through it.
DeleteResult TImageDeleteWorker::removeItem(RemovalRun &run, const RemovalGuard::GroupPlan &plan, const QString &key,
    const QString &path, bool folders, bool similarForm)
{
    const ItemPlace place(path, run);
    if (folders) {
        const auto check = [&plan, &run](int folder, const FolderEntries &listing) {
            return RemovalGuard::verifyFolder(folder, listing, plan, run);
        };
        return TFileDeleter::removeFolder(place, run, folderEntry(key, path), check);
    }
    const auto check
        = [&](const RegularFile &file) { return RemovalGuard::verifyFile(file, path, similarForm, plan, run); };
    return TFileDeleter::removeFile(place, run, check);
}

const DirGroupEntry *TImageDeleteWorker::folderEntry(const QString &key, const QString &path) const
{
    const auto group = folderEntries.constFind(key);
    if (group == folderEntries.cend())
        return nullptr;
    for (const DirGroupEntry &entry : group.value()) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}
