#include "CustomProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

// The dialog that stands over a running batch deletion: whatever the user does to it, it asks the worker
// once to stop and stays up until its owner deletes it.
class tst_CustomProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyRequestCancelsOnce_data();
    void everyRequestCancelsOnce();
    void programCloseIsAccepted_data();
    void programCloseIsAccepted();
    void dotsCycle();
    void waitingForAnotherRemoval();
    void maximumKeepsItShown();

private:
    enum Request { Button, Canceled, Escape, TitleBar };
    void request(Request kind);
    QPushButton *cancelButton() const { return dialog->findChild<QPushButton *>(); }
    QTimer *dotTimer() const { return dialog->findChild<QTimer *>(QStringLiteral("dotTimer")); }

    CustomProgressDialog *dialog = nullptr;
};

void tst_CustomProgressDialog::init()
{
    // As the results window sets it up.
    dialog = new CustomProgressDialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(200);
    dialog->setRange(0, 40);
    dialog->setValue(0);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_CustomProgressDialog::cleanup()
{
    delete dialog;
    dialog = nullptr;
}

void tst_CustomProgressDialog::request(Request kind)
{
    switch (kind) {
    case Button:
        QTest::mouseClick(cancelButton(), Qt::LeftButton);
        break;
    case Canceled:
        emit dialog->canceled();
        break;
    case Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case TitleBar: {
        // Only the window system makes a spontaneous close; QWidget::close() would not be one.
        const bool accepted = QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            dialog->windowHandle());
        QVERIFY(!accepted);
        break;
    }
    }
}

void tst_CustomProgressDialog::everyRequestCancelsOnce_data()
{
    QTest::addColumn<int>("first");

    QTest::newRow("cancel button") << int(Button);
    QTest::newRow("canceled signal") << int(Canceled);
    QTest::newRow("Escape") << int(Escape);
    QTest::newRow("title bar") << int(TitleBar);
}

void tst_CustomProgressDialog::everyRequestCancelsOnce()
{
    QFETCH(int, first);
    QSignalSpy cancelled(dialog, &CustomProgressDialog::customCancelClicked);
    QVERIFY(cancelButton()->isEnabled());
    QVERIFY(!dotTimer()->isActive());

    request(Request(first));
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(dialog->isVisible());
    QVERIFY(!cancelButton()->isEnabled());
    QVERIFY(dotTimer()->isActive());
    QCOMPARE(dotTimer()->interval(), 1000);

    // Every later request, of any kind, is only noted.
    for (Request again : { Canceled, Escape, TitleBar }) {
        request(again);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(dialog->isVisible());
    }
}

void tst_CustomProgressDialog::programCloseIsAccepted_data()
{
    QTest::addColumn<bool>("cancelling");

    QTest::newRow("while deleting") << false;
    QTest::newRow("while cancelling") << true;
}

void tst_CustomProgressDialog::programCloseIsAccepted()
{
    QFETCH(bool, cancelling);
    if (cancelling)
        dialog->onCancelClicked();
    QSignalSpy cancelled(dialog, &CustomProgressDialog::customCancelClicked);
    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(cancelled.count(), 0);
}

void tst_CustomProgressDialog::dotsCycle()
{
    const QLabel *label = dialog->findChild<QLabel *>();
    QCOMPARE(label->text(), QStringLiteral("Deleting, please wait..."));
    dialog->onCancelClicked();
    // The first dot comes with the first tick, a second after the request.
    QCOMPARE(label->text(), QStringLiteral("Deleting, please wait..."));

    const QStringList expected { "Canceling, please wait.", "Canceling, please wait..", "Canceling, please wait...",
        "Canceling, please wait....", "Canceling, please wait.....", "Canceling, please wait.",
        "Canceling, please wait.." };
    for (const QString &text : expected) {
        QVERIFY(QMetaObject::invokeMethod(dotTimer(), "timeout"));
        QCOMPARE(label->text(), text);
    }
}

// The third state: the worker waits for another removal. The dialog shows at once and says so, goes back to
// deleting when the wait ends, and a cancel while it waits is the one request, for good.
void tst_CustomProgressDialog::waitingForAnotherRemoval()
{
    const QLabel *label = dialog->findChild<QLabel *>();
    dialog->hide();
    dialog->setWaiting(true);
    QVERIFY(dialog->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Waiting for another removal to finish..."));
    QVERIFY(cancelButton()->isEnabled());
    dialog->setWaiting(false);
    QCOMPARE(label->text(), QStringLiteral("Deleting, please wait..."));

    dialog->setWaiting(true);
    QSignalSpy cancelled(dialog, &CustomProgressDialog::customCancelClicked);
    request(Button);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(QMetaObject::invokeMethod(dotTimer(), "timeout"));
    QCOMPARE(label->text(), QStringLiteral("Canceling, please wait."));
    // The worker's end of the wait changes nothing once cancelling.
    dialog->setWaiting(false);
    QCOMPARE(label->text(), QStringLiteral("Canceling, please wait."));
    QVERIFY(!cancelButton()->isEnabled());
}

void tst_CustomProgressDialog::maximumKeepsItShown()
{
    for (int value = 1; value <= dialog->maximum(); ++value)
        dialog->setValue(value);
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->wasCanceled());
}

QTEST_MAIN(tst_CustomProgressDialog)
#include "tst_CustomProgressDialog.moc"
