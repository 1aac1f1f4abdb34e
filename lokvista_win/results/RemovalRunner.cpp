#include "RemovalRunner.h"

#include "CustomProgressDialog.h"
#include "HandOverThread.h"
#include "removal/TImageDeleteWorker.h"

#include <QWidget>

RemovalRunner::RemovalRunner(
    QWidget *window, std::unique_ptr<TImageDeleteWorker> worker, int total, bool showAtOnce, Deliver deliver)
    : QObject(window)
    , m_worker(std::move(worker))
    , m_deliver(std::move(deliver))
{
    // A child of the window, modal to the application: the window's own widgets wait, the dialog stays usable.
    m_dialog = new CustomProgressDialog(window);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(200);
    m_dialog->setRange(0, total);
    m_dialog->setValue(0);
    if (showAtOnce)
        m_dialog->show();

    // In this object's tree, and so in the window's, where tests look for it.
    m_thread = std::make_unique<HandOverThread>(this);
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_worker.get(), &TImageDeleteWorker::doDelete);
    connect(m_worker.get(), &TImageDeleteWorker::progressChanged, m_dialog.data(), &QProgressDialog::setValue);
    connect(m_dialog.data(), &CustomProgressDialog::customCancelClicked, m_worker.get(),
        &TImageDeleteWorker::setCancelled, Qt::QueuedConnection);
    connect(m_dialog.data(), &CustomProgressDialog::customCancelClicked, this, [this] { m_cancelRequested = true; });
    // The lock is held (another window of the program, another instance, another user's): this one waits, and says
    // what it waits for.
    connect(m_worker.get(), &TImageDeleteWorker::waitingForOther, m_dialog.data(), &CustomProgressDialog::setWaiting);
    connect(m_worker.get(), &TImageDeleteWorker::lockHeldBy, m_dialog.data(), &CustomProgressDialog::setLockHolder);
    connect(m_worker.get(), &TImageDeleteWorker::finished, this, &RemovalRunner::workerFinished);
}

RemovalRunner::~RemovalRunner()
{
    if (m_thread) {
        // Stopped between entries rather than left running into a window that is gone.
        m_worker->setCancelled();
        m_thread->quit();
        m_thread->join();
    }
    if (m_dialog)
        m_dialog->deleteLater();
}

void RemovalRunner::start()
{
    m_thread->start(QThread::InheritPriority);
}

void RemovalRunner::workerFinished()
{
    if (!m_thread)
        return;
    // The worker has returned from its work; its thread only has to leave its event loop. Then the worker can go
    // here: a deleteLater posted to the ended thread would never run.
    m_thread->quit();
    m_thread->join();
    Outcome outcome;
    outcome.result = m_worker->result();
    outcome.scope = m_worker->scope();
    outcome.failures = m_worker->failures();
    outcome.removedPaths = m_worker->removedPaths();
    outcome.lockRefusal = m_worker->lockRefusal();
    outcome.cancelRequested = m_cancelRequested;
    m_worker.reset();
    m_thread.reset();
    if (m_dialog) {
        // Hidden now, its delayed show stopped too (cancel() does both; the worker has ended): a box that follows
        // runs its own event loop, and the deferred delete waits for that loop to end.
        m_dialog->cancel();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    // Last: the callback may destroy this object.
    m_deliver(outcome);
}
