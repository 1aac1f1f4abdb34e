/*
 * Checks the painted look of TRoundCornerButton by reading pixels from grabbed images. main writes
 * a screen configuration and selects the offscreen platform before the application object exists,
 * since the platform is loaded at that point. For each data row init builds a fresh host with one
 * button, act brings the button into a state, and the test compares colours or whole images. The
 * last test uses a button of its own on the second screen.
 */
#include "TRoundCornerButton.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Category buttons at the size the results window gives them. The run has two offscreen screens, the
// second at device-pixel ratio 2.
class tst_TRoundCornerButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void background_data();
    void background();
    void looksLike_data();
    void looksLike();
    void corners_data();
    void corners();
    void sharpAtRatio2();

private:
    // Data rows carry these values as int and the tests cast them back, so the enumeration needs
    // no metatype registration.
    enum Action { None, Hover, LeftPress, RightPress, LeftClick, Check, CheckAndHover };
    void act(Action action);
    QImage face() const { return button->grab().toImage(); }

    // The host owns the button as its child, so deleting the host deletes both; the button pointer
    // must never be deleted by itself.
    QWidget *host = nullptr;
    TRoundCornerButton *button = nullptr;
};

void tst_TRoundCornerButton::init()
{
    host = new QWidget;
    host->setFixedSize(122, 70);
    button = new TRoundCornerButton(host);
    button->setText(QStringLiteral("All"));
    button->setCheckable(true);
    button->setGeometry(20, 20, 82, 30);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    // Parks the pointer outside the button, which starts at (20, 20), so that a row begins without
    // hover.
    QTest::mouseMove(host, QPoint(2, 2));
}

void tst_TRoundCornerButton::cleanup()
{
    delete host;
    host = nullptr;
    button = nullptr;
}

void tst_TRoundCornerButton::act(Action action)
{
    const QPoint inside(10, 15);
    switch (action) {
    case None:
        break;
    case Hover:
        QTest::mouseMove(button, inside);
        break;
    case LeftPress:
        QTest::mousePress(button, Qt::LeftButton, {}, inside);
        break;
    case RightPress:
        QTest::mousePress(button, Qt::RightButton, {}, inside);
        break;
    case LeftClick:
        QTest::mouseClick(button, Qt::LeftButton, {}, inside);
        break;
    case Check:
        button->setChecked(true);
        break;
    case CheckAndHover:
        button->setChecked(true);
        QTest::mouseMove(button, inside);
        break;
    }
}

void tst_TRoundCornerButton::background_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("plain") << int(None) << QColor("#efefef");
    QTest::newRow("hover") << int(Hover) << QColor("#e5f1fb");
    QTest::newRow("left press") << int(LeftPress) << QColor(0, 120, 215);
    QTest::newRow("checked") << int(Check) << QColor("#3b99fc");
}

void tst_TRoundCornerButton::background()
{
    QFETCH(int, action);
    QFETCH(QColor, colour);
    act(Action(action));
    QCOMPARE(face().pixelColor(6, 6), colour);
    // Ends the press begun in act, so that no mouse button is still held when cleanup deletes the
    // widget.
    if (action == LeftPress)
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 15));
}

void tst_TRoundCornerButton::looksLike_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("reference");

    QTest::newRow("checked and hovered looks checked") << int(CheckAndHover) << int(Check);
    QTest::newRow("a right-button press keeps the unpressed look") << int(RightPress) << int(None);
    // A click checks the button; the press look must not linger after the release.
    QTest::newRow("released after a left click looks checked") << int(LeftClick) << int(Check);
}

void tst_TRoundCornerButton::looksLike()
{
    QFETCH(int, action);
    QFETCH(int, reference);

    // The reference look is taken from the same button before the tested action. Unchecking then
    // undoes Check, which is enough while the references are Check and None; a hover or press used
    // as reference would stay in force and spoil the comparison. It also matters for the click
    // row, where the click must start from unchecked to end up checked.
    act(Action(reference));
    const QImage expected = face();
    button->setChecked(false);
    act(Action(None));

    act(Action(action));
    QCOMPARE(face(), expected);
    if (action == RightPress)
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 15));
}

void tst_TRoundCornerButton::corners_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("leftRounded");
    QTest::addColumn<bool>("rightRounded");

    QTest::newRow("none") << int(TRoundCornerButton::NoCorners) << false << false;
    QTest::newRow("left") << int(TRoundCornerButton::LeftCorners) << true << false;
    QTest::newRow("right") << int(TRoundCornerButton::RightCorners) << false << true;
    QTest::newRow("all") << int(TRoundCornerButton::AllCorners) << true << true;
    // The column is an int so that a number outside the named modes can be passed as well.
    QTest::newRow("unknown value is square") << 7 << false << false;
}

void tst_TRoundCornerButton::corners()
{
    QFETCH(int, mode);
    QFETCH(bool, leftRounded);
    QFETCH(bool, rightRounded);

    button->setRoundedCorners(mode);
    QTest::qWait(0);
    // Within a rounded corner the outline curves away and the pixel shows what lies behind; a square
    // corner has the dark outline there.
    const QImage image = host->grab(button->geometry()).toImage();
    // The image comes from the host, not from the button alone, so that a pixel the button leaves
    // unpainted shows the host's window colour. That colour is what marks a corner as rounded.
    const QColor behind = host->palette().color(QPalette::Window);
    auto isBehind = [&](int x, int y) { return image.pixelColor(x, y) == behind; };
    // Last column and row of the image: 81 and 29 for the 82 x 30 button at ratio 1.
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    QCOMPARE(isBehind(0, 0), leftRounded);
    QCOMPARE(isBehind(0, bottom), leftRounded);
    QCOMPARE(isBehind(right, 0), rightRounded);
    QCOMPARE(isBehind(right, bottom), rightRounded);
}

void tst_TRoundCornerButton::sharpAtRatio2()
{
    QScreen *hidpi = nullptr;
    for (QScreen *screen : QApplication::screens()) {
        if (screen->devicePixelRatio() == 2)
            hidpi = screen;
    }
    QVERIFY(hidpi);
    // A window of its own rather than a child of host, because a child would share the host's
    // screen and its pixel ratio.
    TRoundCornerButton alone;
    alone.setText(QStringLiteral("Document"));
    alone.setRoundedCorners(TRoundCornerButton::AllCorners);
    alone.setFixedSize(82, 30);
    alone.move(hidpi->geometry().topLeft() + QPoint(40, 40));
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    // Makes sure the window really landed on the second screen; at ratio 1 the checks below would
    // say nothing about sharpness.
    QCOMPARE(alone.devicePixelRatioF(), 2.0);

    const QImage image = alone.grab().toImage();
    // Images are measured in device pixels: 82 x 30 at ratio 2 gives 164 x 60.
    QCOMPARE(image.size(), QSize(164, 60));
    QCOMPARE(image.devicePixelRatio(), 2.0);
    // Device pixel (12, 12) is the logical point (6, 6), where the background test expects the
    // same colour for a plain button.
    QCOMPARE(image.pixelColor(12, 12), QColor("#efefef"));
    // Painted at ratio 1 and scaled up, the face would be made of 2 x 2 blocks of one colour; painted at
    // ratio 2, the rounded corners and the text have detail finer than that.
    int finer = 0;
    // Walks the image in the 2 x 2 blocks that scaling up would produce, aligned to the top left
    // corner: 82 x 30 of them. A block counts as finer when one of its other three pixels differs
    // from its first.
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p)
                ++finer;
        }
    }
    QVERIFY2(finer > 20, qPrintable(QString::number(finer)));
}

int main(int argc, char **argv)
{
    // Must outlive the application's start-up, since the folder and the configuration in it are
    // removed when this object goes.
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // The second screen starts at x 800, where the first one ends, so the two lie side by side
    // without overlapping.
    file.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1},
        {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBpi": 96, "dpr": 2}
    ]})");
    // Closing flushes the text to disk, so the platform plugin finds the complete file when the
    // application starts.
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));

    QApplication app(argc, argv);
    tst_TRoundCornerButton test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TRoundCornerButton.moc"
