#pragma once

#include "GroupRules.h"
#include "removal/TFileDeleter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CustomProgressDialog;
class HandOverThread;
class QWidget;
class TImageDeleteWorker;

// Runs one removal for a window: owns the delete worker, its thread and the progress dialog, and returns the
// worker's outcome once, through the callback, when the worker has finished. GUI thread only.
//
// The worker removes on a HandOverThread of its own, so the window never waits on the disk; the dialog shows its
// progress, says when it waits for the removal lock, and turns every way of cancelling into one request to the
// worker. Before the callback runs the thread has been joined and the worker, its thread and the dialog are gone
// (the dialog hidden at once and deleted later: a box the window shows next runs its own event loop), so the window
// may destroy the runner from the callback. A runner destroyed before that cancels the worker between entries,
// joins its thread and returns nothing.
class RemovalRunner : public QObject
{
    Q_OBJECT

public:
    // What the worker did, as the window applies it.
    struct Outcome {
        // The tables of the keys in scope as the removal left them, for TFileData::applyRemoval(result, scope).
        GroupTables result;
        QStringList scope;
        // Every entry asked for that is still there, with the reason.
        QList<DeleteResult> failures;
        // The entries removed, as plain paths.
        QStringList removedPaths;
        // Why nothing was removed when the lock could not be taken; reason None otherwise.
        DeleteResult lockRefusal;
        // The user asked to cancel while it ran.
        bool cancelRequested = false;
    };
    using Deliver = std::function<void(const Outcome &)>;

    // window: the dialog's parent and this object's; total: the entries asked for (the dialog's range);
    // showAtOnce: the dialog shows now, else only once the removal takes a while or waits for the lock.
    RemovalRunner(
        QWidget *window, std::unique_ptr<TImageDeleteWorker> worker, int total, bool showAtOnce, Deliver deliver);
    ~RemovalRunner() override;

    // Starts the worker on its thread.
    void start();

private:
    void workerFinished();

    std::unique_ptr<TImageDeleteWorker> m_worker;
    std::unique_ptr<HandOverThread> m_thread;
    QPointer<CustomProgressDialog> m_dialog;
    bool m_cancelRequested = false;
    Deliver m_deliver;
};
