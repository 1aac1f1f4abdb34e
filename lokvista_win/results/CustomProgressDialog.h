#pragma once

#include "MachineLock.h"

#include <QProgressDialog>

class QPushButton;
class QTimer;

// The modal progress of a removal. Every way of cancelling (its button, Escape, the dialog's
// own cancel, a close from the title bar) becomes one request, announced once by customCancelClicked;
// the dialog then waits, animated, until its owner deletes it. It never closes or hides itself: the
// worker is still removing files. Three states: deleting; waiting for the removal lock, which the worker reports
// (setWaiting), saying what holds it (setLockHolder), back to deleting when it may start; cancelling, for good.
class CustomProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    explicit CustomProgressDialog(QWidget *parent = nullptr);
    ~CustomProgressDialog() override;

signals:
    void customCancelClicked();

public slots:
    void onCancelClicked();
    void onCancel();
    void updateLabel();
    // The worker waits for another removal (true) or has started its own (false). Shows the dialog at once
    // while it waits; no change once cancelling.
    void setWaiting(bool waiting);
    // While it waits: what holds the removal lock, whose and which process where known, or that it is not a
    // removal of this program. No change once cancelling.
    void setLockHolder(const LockHolder &holder);
    // Escape lands here now that the standard cancel button (and its shortcut) is gone.
    void reject() override;
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int dotCount = 1;
    QPushButton *cancelButton = nullptr;
    QTimer *dotTimer = nullptr;
    bool cancelling = false;
};
