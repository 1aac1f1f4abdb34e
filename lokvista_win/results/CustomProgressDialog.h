#pragma once

#include <QProgressDialog>

class QPushButton;
class QTimer;

// The modal progress of a batch deletion. Every way of cancelling (its button, Escape, the dialog's
// own cancel, a close from the title bar) becomes one request, announced once by customCancelClicked;
// the dialog then waits, animated, until its owner deletes it. It never closes or hides itself: the
// worker is still removing files.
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
    // Escape lands here now that the standard cancel button (and its shortcut) is gone.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int dotCount = 1;
    QPushButton *cancelButton = nullptr;
    QTimer *dotTimer = nullptr;
    bool cancelling = false;
};
