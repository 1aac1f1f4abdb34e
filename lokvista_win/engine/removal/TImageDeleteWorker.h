#pragma once

#include "GroupRules.h"
#include "HandOver.h"
#include "RemovalGuard.h"
#include "RemovalLock.h"
#include "TFileDeleter.h"
#include "store/WalkRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// Owns copies of the groups it may change, removes their entries asked for on the thread it is moved to, and
// returns its outcome once: finished, then the getters, read on the receiving thread. Not thread-safe otherwise.
//
// Whether a batch, one group or one entry: the file groups first, then the folder groups, and it hands back the
// updated copies. Touches only its own copies, never the store. Before any entry of a group goes, the group must keep a
// real copy in place (RemovalGuard); a group whose every entry is removed goes as the user asked. One removal runs at a
// time on the computer (RemovalLock): a worker that finds the lock held waits for it, cancellable, before it plans, and
// says what holds it (lockHeldBy); a worker that cannot take the lock at all removes nothing and says why once
// (lockRefusal()).
//
// The results window runs every removal through it: the batch with the first constructor or the snapshot one,
// a group's or a single file's removal with the scoped one. Afterwards
// TFileData::applyRemoval(worker.result(), worker.scope()) writes back what changed, and failures() says
// which entries stayed and why.
class TImageDeleteWorker : public QObject
{
    Q_OBJECT
public:
    // The batch. dirGroups keeps what each folder held when it was matched: a folder that changed since is not
    // removed.
    TImageDeleteWorker(const QHash<QString, QStringList> &files, const QHash<QString, QList<DirGroupEntry>> &dirGroups,
        const QHash<QString, QStringList> &selected, int removalMethod, const QString &targetFolder);
    // The batch over a snapshot of the store: every selected entry.
    TImageDeleteWorker(const GroupTables &snapshot, int removalMethod, const QString &targetFolder);
    // Part of the store: for each key of entries, those plain paths of its group (a group deletion passes the
    // group's selection, a single-file deletion the one path). Only these keys are worked on and handed back;
    // their other selected paths stay selected.
    TImageDeleteWorker(const GroupTables &snapshot, const QHash<QString, QStringList> &entries, int removalMethod,
        const QString &targetFolder);

    // What the walk of the scan the groups come from, or the opening of their project, vouches for
    // (TFileData::walkRecord); set before doDelete. Each item's folder is then opened beneath the root it lies
    // below ("/" for a project's) and must be one the record holds; without a record it is opened beneath "/".
    // Either way no link is followed.
    void setWalkRecord(std::shared_ptr<const WalkRecord> record) { walkRecord = std::move(record); }

    // After finished: the tables of the keys in scope() as the removal left them, for
    // TFileData::applyRemoval(result(), scope()).
    GroupTables result() const;
    QStringList scope() const;
    // After finished: every entry that was asked for and is still there, with the reason (path, errorCode,
    // message and systemError as TFileDeleter gives them, or NoKeptCopy with the guard's reason).
    QList<DeleteResult> failures() const;
    // After finished: how many of the entries asked for were removed (a cancel leaves some neither removed nor
    // failed), and which, as plain paths.
    int removedCount() const;
    QStringList removedPaths() const;

    // What became of the removal lock, after finished. Only Taken removes anything.
    enum class LockOutcome {
        NotTried, // doDelete has not run
        Taken,
        CancelledWhileWaiting, // a cancel ended the wait for another removal
        Refused, // the lock cannot be taken: lockRefusal() says why
    };
    LockOutcome lockOutcome() const;
    // After finished with LockOutcome::Refused: the one reason for the whole run (LockNotTaken, the lock's name
    // as its value, the system's errno), with no path; failures() then names no entry, and the tables come back
    // as they went in. Otherwise reason None.
    DeleteResult lockRefusal() const;

    // How long a worker that waits for another removal sleeps between two tries of the lock.
    static constexpr int waitStepMs = 100;

signals:
    void progressChanged(int value); // entries handled so far, files and folders together
    void finished(
        QHash<QString, QStringList> files, QHash<QString, QStringList> dirs, QHash<QString, QStringList> selected);
    // true: the lock is held (another removal runs, whoever's), and this one waits for it before it plans; false:
    // the wait is over.
    void waitingForOther(bool waiting);
    // While it waits: what holds the lock, as RemovalLock::holder() tells it, each time that changes.
    void lockHeldBy(LockHolder holder);

public slots:
    void doDelete();
    // Reaches the busy worker as a queued call, let in after every tenth entry.
    void setCancelled();

private:
    // What one run hands back: the tables as it left them, what failed and what went, and what became of the lock.
    // A run fills one and publishes it once, at its end, whichever way it ends. Before a run: the tables as given.
    struct Outcome {
        QHash<QString, QStringList> files;
        QHash<QString, QStringList> dirs;
        QHash<QString, QStringList> selected;
        QList<DeleteResult> failures;
        QStringList removedPaths;
        LockOutcome lockOutcome = LockOutcome::NotTried;
        DeleteResult lockRefusal;
    };
    // The outcome of a run that did nothing: the inputs' tables.
    Outcome untouched() const;
    // Taken only when lock holds the lock: a cancel during the wait, or a lock that cannot be taken (refusal then
    // says why), answers otherwise, and nothing may be done then.
    LockOutcome waitForLock(RemovalLock &lock, DeleteResult &refusal);
    static DeleteResult refusalOf(const RemovalLock &lock);
    // Works on outcome's table (its files or its dirs), its selection, failures and removed paths.
    void deleteGroups(
        RemovalRun &run, Outcome &outcome, QHash<QString, QStringList> &table, bool folders, int &counter);
    // What is done to one item of an entry, by its real path: its removal, or for a refused group a look whether
    // it is gone.
    using ItemAct = std::function<DeleteResult(const QString &path, bool similarForm)>;
    // The entry's items, each through act, leave group where act succeeds (success when any did), or why none did.
    static DeleteResult deleteEntry(const QString &entry, QStringList &group, const ItemAct &act);
    DeleteResult removeItem(RemovalRun &run, const RemovalGuard::GroupPlan &plan, const QString &key,
        const QString &path, bool folders, bool similarForm);
    const DirGroupEntry *folderEntry(const QString &key, const QString &path) const;
    static void fail(Outcome &outcome, const QString &path, const DeleteResult &why);

    // The inputs, as given; a run works on copies of the tables.
    QHash<QString, QStringList> files;
    QHash<QString, QStringList> dirs;
    QHash<QString, QStringList> selected;
    std::atomic_bool cancelled { false };
    int removalMethod;
    QString targetFolder;
    std::shared_ptr<const WalkRecord> walkRecord;
    QHash<QString, QList<DirGroupEntry>> folderEntries;
    // What to remove, key -> plain paths; the whole selection for the batch.
    QHash<QString, QStringList> toRemove;
    QStringList m_scope;

    // What the getters answer. The run's thread writes it once as it ends, the receiver reads it after the queued
    // finished.
    Carried<Outcome> m_outcome;
};
