// The tour's watch: a box that holds a state in an event loop of its own is answered, and the state fails with the
// box's title and text instead of waiting for ever; a box the state answers itself fails nothing.
#include "Tour.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace
{
// A dialog that does not go by Escape, as a progress dialog that only asks its work to stop.
class Deaf final : public QDialog
{
public:
    Deaf()
    {
        setWindowTitle(QStringLiteral("Working"));
        new QLabel(QStringLiteral("Still busy"), this);
    }
    void reject() override { }
};

enum class Holder { Question, DeafDialogFromQueuedCall, Menu };

QImage picture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}
} // namespace

class tst_TourWatch : public QObject
{
    Q_OBJECT

private slots:
    void heldBoxFailsTheState_data();
    void heldBoxFailsTheState();
    void answeredBoxFailsNothing();
};

void tst_TourWatch::heldBoxFailsTheState_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("question in the state's code")
        << Holder::Question << QStringList { "\"Note\"", "Save the results?", "answered with Escape" };
    QTest::newRow("dialog deaf to Escape, opened while the state waits")
        << Holder::DeafDialogFromQueuedCall << QStringList { "\"Working\"", "Still busy" };
    QTest::newRow("menu") << Holder::Menu << QStringList { "QMenu" };
}

void tst_TourWatch::heldBoxFailsTheState()
{
    QFETCH(Holder, holder);
    QFETCH(QStringList, told);
    bool returned = false;
    int answer = -1;
    Tour::State state;
    state.name = QStringLiteral("watch-held");
    state.render = [&](const Tour::Context &) {
        switch (holder) {
        case Holder::Question:
            answer = QMessageBox::question(nullptr, QStringLiteral("Note"), QStringLiteral("Save the results?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Holder::DeafDialogFromQueuedCall: {
            Deaf dialog;
            QTimer::singleShot(0, &dialog, [&dialog, &answer] { answer = dialog.exec(); });
            Tour::waitUntil([&answer] { return answer != -1; }, 60000);
            break;
        }
        case Holder::Menu: {
            QMenu menu;
            menu.addAction(QStringLiteral("Open"));
            menu.exec(QPoint(10, 10));
            answer = 0;
            break;
        }
        }
        returned = true;
        return picture();
    };
    QElapsedTimer clock;
    clock.start();
    QString why;
    const QImage image = Tour::render(state, Tour::Context {}, &why);
    QVERIFY(returned);
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(image.isNull());
    QVERIFY2(why.startsWith("a box held the state"), qPrintable(why));
    for (const QString &words : told)
        QVERIFY2(why.contains(words), qPrintable(why));
    if (holder == Holder::Question)
        QCOMPARE(answer, int(QMessageBox::Cancel));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::activePopupWidget());
}

// As the tour's states grab a box: a timer of the state's own closes it.
void tst_TourWatch::answeredBoxFailsNothing()
{
    Tour::State state;
    state.name = QStringLiteral("watch-expected");
    state.render = [](const Tour::Context &) {
        QTimer::singleShot(1000, [] {
            Tour::settle(100);
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        QMessageBox::question(nullptr, QStringLiteral("Note"), QStringLiteral("Save the results?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return picture();
    };
    QString why;
    const QImage image = Tour::render(state, Tour::Context {}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(!image.isNull());
}

QTEST_MAIN(tst_TourWatch)
#include "tst_TourWatch.moc"
