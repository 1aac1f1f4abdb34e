#include "CRotateLabel.h"

#include <QPainter>
#include <QTimer>
#include <QtTest>

class tst_CRotateLabel : public QObject
{
    Q_OBJECT

private slots:
    void eightDegreesPerTickOneTurnIn45();
    void timerRunsOnlyWhileShownAndTurning();
    void paintsOnlyWhileRotating();
};

namespace
{
// Left half red, right half blue: a turn of about half a circle swaps them.
QPixmap twoColourPicture()
{
    QPixmap picture(100, 100);
    picture.fill(Qt::blue);
    QPainter p(&picture);
    p.fillRect(0, 0, 50, 100, Qt::red);
    return picture;
}

QImage render(CRotateLabel &label)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(
        &image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background: only what the label paints
    return image;
}
} // namespace

void tst_CRotateLabel::eightDegreesPerTickOneTurnIn45()
{
    CRotateLabel label;
    QCOMPARE(label.angle(), 0.0);
    label.rotateStep();
    QCOMPARE(label.angle(), 8.0);
    for (int i = 1; i < 44; ++i)
        label.rotateStep();
    QCOMPARE(label.angle(), 352.0);
    label.rotateStep(); // the 45th step completes the turn
    QCOMPARE(label.angle(), 0.0);
}

void tst_CRotateLabel::timerRunsOnlyWhileShownAndTurning()
{
    CRotateLabel label;
    auto *timer = label.findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(!timer->isActive()); // a still picture wakes nobody

    label.setRotating(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20);
    QTRY_VERIFY(label.angle() > 0); // it really turns

    label.hide();
    QVERIFY(!timer->isActive());
    const double kept = label.angle();
    QTest::qWait(60);
    QCOMPARE(label.angle(), kept); // hidden, nothing turns; the angle is kept for the next showing

    label.show();
    QVERIFY(timer->isActive());

    label.setRotating(false); // the scan has ended, the page stays
    QVERIFY(!timer->isActive());
    const double stopped = label.angle();
    QTest::qWait(60);
    QCOMPARE(label.angle(), stopped);

    label.hide();
    label.setRotating(true); // turned on while hidden: waits for the showing
    QVERIFY(!timer->isActive());
    label.show();
    QVERIFY(timer->isActive());
}

void tst_CRotateLabel::paintsOnlyWhileRotating()
{
    CRotateLabel label;
    label.setPixmap(twoColourPicture());
    label.resize(100, 100);

    QImage image = render(label);
    QCOMPARE(image.pixelColor(20, 50), QColor(Qt::white)); // not even the plain label

    label.setRotating(true);
    QVERIFY(label.isRotating());
    image = render(label);
    QCOMPARE(image.pixelColor(20, 50), QColor(Qt::red));
    QCOMPARE(image.pixelColor(80, 50), QColor(Qt::blue));

    for (int i = 0; i < 23; ++i) // 184 degrees
        label.rotateStep();
    image = render(label);
    QCOMPARE(image.pixelColor(20, 50), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(80, 50), QColor(Qt::red));

    label.setRotating(false);
    QCOMPARE(render(label).pixelColor(20, 50), QColor(Qt::white));
}

QTEST_MAIN(tst_CRotateLabel)
#include "tst_CRotateLabel.moc"
