/*
 * Shows the button in a small host window and drives it with simulated mouse events, checking its
 * painted colours, its fixed caption and what a press on either part does. init() builds a fresh
 * host and button for each test and cleanup() removes them, so hover, press and menu state do not
 * carry over. The colour test puts the pointer into a named state, then samples two pixels of a
 * grabbed image. The click tests tell the left part, which clicks in the ordinary way, from the
 * arrow at the right, whose press opens a menu when one is set.
 */
#include "SplitButton.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The delete button, shown for real with the size the results window gives it.
class tst_SplitButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void colours_data();
    void colours();
    void captionIgnoresText();
    void plainClicks_data();
    void plainClicks();
    void arrowPressOpensMenu_data();
    void arrowPressOpensMenu();

private:
    QPoint mainPoint() const { return QPoint(20, 15); }
    // With the width of 110 set in init() this is x = 98, in the arrow part. It and the arrow's
    // sample pixel at x = 97 are measured from the right edge, so they follow a change of width,
    // while mainPoint() stays at x = 20.
    QPoint arrowPoint() const { return QPoint(button->width() - 12, 15); }
    QColor backgroundAt(const QImage &image) const { return image.pixelColor(4, 15); }
    // The arrow's centre: inside the triangle whatever the rounding.
    QColor arrowAt(const QImage &image) const { return image.pixelColor(button->width() - 13, 14); }

    QWidget *host = nullptr;
    SplitButton *button = nullptr;
};

void tst_SplitButton::init()
{
    host = new QWidget;
    host->setFixedSize(150, 60);
    button = new SplitButton(host);
    button->setFixedSize(110, 30);
    // The button then covers x 20 to 129 and y 15 to 44 of the host, which leaves (2, 2) outside
    // it as a resting place for the pointer.
    button->move(20, 15);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    // Start with the pointer away from the button.
    QTest::mouseMove(host, QPoint(2, 2));
}

void tst_SplitButton::cleanup()
{
    // The host is the button's parent, so this deletes both.
    delete host;
    host = nullptr;
    button = nullptr;
}

// What the pointer did before the image is taken. The two Clicked states differ in where it ends:
// still on the button, or back on the host.
enum class Pointer { Away, OverMain, OverArrow, ClickedMain, ClickedThenLeft };
Q_DECLARE_METATYPE(Pointer)

void tst_SplitButton::colours_data()
{
    QTest::addColumn<Pointer>("pointer");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("arrow");

    const QColor base(66, 133, 244);
    const QColor grey(200, 200, 200);
    const QColor greyInk(240, 240, 240);
    QTest::newRow("base") << Pointer::Away << true << base << QColor(Qt::white);
    // lighter() and darker() can leave channel values finer than 8 bits. Going through rgb()
    // rounds them to what a pixel holds, which lets QCOMPARE match them exactly.
    QTest::newRow("hover over the main part lightens all")
        << Pointer::OverMain << true << QColor(base.lighter(110).rgb()) << QColor(Qt::white);
    QTest::newRow("hover over the arrow darkens only it")
        << Pointer::OverArrow << true << base << QColor(170, 170, 170);
    QTest::newRow("clicked, pointer still over it")
        << Pointer::ClickedMain << true << QColor(base.darker(120).rgb()) << QColor(Qt::white);
    QTest::newRow("clicked, then the pointer left") << Pointer::ClickedThenLeft << true << base << QColor(Qt::white);
    // The three disabled rows expect one pair of colours whatever the pointer did, so being
    // disabled outranks hover and press.
    QTest::newRow("disabled") << Pointer::Away << false << grey << greyInk;
    QTest::newRow("disabled while hovered on the arrow") << Pointer::OverArrow << false << grey << greyInk;
    QTest::newRow("disabled after a click") << Pointer::ClickedMain << false << grey << greyInk;
}

void tst_SplitButton::colours()
{
    QFETCH(Pointer, pointer);
    QFETCH(bool, enabled);
    QFETCH(QColor, background);
    QFETCH(QColor, arrow);

    switch (pointer) {
    case Pointer::Away:
        break;
    case Pointer::OverMain:
        QTest::mouseMove(button, mainPoint());
        break;
    case Pointer::OverArrow:
        QTest::mouseMove(button, arrowPoint());
        break;
    case Pointer::ClickedMain:
        // The press colour stays after the click until the pointer leaves.
        QTest::mouseMove(button, mainPoint());
        QTest::mouseClick(button, Qt::LeftButton, {}, mainPoint());
        break;
    case Pointer::ClickedThenLeft:
        QTest::mouseMove(button, mainPoint());
        QTest::mouseClick(button, Qt::LeftButton, {}, mainPoint());
        QTest::mouseMove(host, QPoint(2, 2));
        break;
    }
    // Disabled last, so the hover and press flags are still set.
    button->setEnabled(enabled);

    const QImage image = button->grab().toImage();
    QCOMPARE(backgroundAt(image), background);
    QCOMPARE(arrowAt(image), arrow);
}

void tst_SplitButton::captionIgnoresText()
{
    const QImage before = button->grab().toImage();
    button->setText(QStringLiteral("Remove every copy"));
    QCOMPARE(button->grab().toImage(), before);
    // And the caption is painted at all: light pixels on the blue in the main part.
    bool ink = false;
    // Scans x 10 to 85 and y 8 to 21, clear of the arrow part. The base blue has a qGray of 127,
    // so a value above 200 comes from the caption.
    for (int x = 10; x < button->width() - 24 && !ink; ++x)
        for (int y = 8; y < 22 && !ink; ++y)
            ink = qGray(before.pixel(x, y)) > 200;
    QVERIFY(ink);
}

void tst_SplitButton::plainClicks_data()
{
    QTest::addColumn<bool>("withMenu");
    QTest::addColumn<bool>("onArrow");

    // The fourth combination, the arrow with a menu set, has its own test below.
    QTest::newRow("main part, menu set") << true << false;
    QTest::newRow("main part, no menu") << false << false;
    QTest::newRow("arrow part, no menu") << false << true;
}

void tst_SplitButton::plainClicks()
{
    QFETCH(bool, withMenu);
    QFETCH(bool, onArrow);

    QMenu menu;
    menu.addAction(QStringLiteral("Remove permanently"));
    if (withMenu)
        button->setDropDownMenu(&menu);
    bool menuOpened = false;
    // Should a menu open, close it so the test fails instead of hanging.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuOpened = true;
            popup->close();
        }
    });

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, onArrow ? arrowPoint() : mainPoint());
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!menuOpened);
}

void tst_SplitButton::arrowPressOpensMenu_data()
{
    QTest::addColumn<bool>("choose");

    QTest::newRow("closed without a choice") << false;
    QTest::newRow("a method chosen") << true;
}

void tst_SplitButton::arrowPressOpensMenu()
{
    QFETCH(bool, choose);

    QMenu menu;
    QAction *permanent = menu.addAction(QStringLiteral("Remove permanently"));
    button->setDropDownMenu(&menu);
    QSignalSpy triggered(permanent, &QAction::triggered);
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // A position the comparison below does not expect, so the test fails if the menu was not the
    // active popup when the timer ran.
    QPoint shownAt(-1, -1);
    // Armed before the press, because the menu is opened and closed while mousePress() is still
    // running.
    QTimer::singleShot(0, this, [&] {
        if (QApplication::activePopupWidget() != &menu)
            return;
        shownAt = menu.pos();
        if (choose)
            permanent->trigger();
        menu.close();
    });
    QTest::mousePress(button, Qt::LeftButton, {}, arrowPoint());
    // For a height of 30, bottomLeft() is (0, 29): the menu's corner sits on the button's last
    // pixel row.
    QCOMPARE(shownAt, button->mapToGlobal(button->rect().bottomLeft()));
    QVERIFY(!menu.isVisible());
    // The release after the menu is no click of the button: the menu was the answer.
    QTest::mouseRelease(button, Qt::LeftButton, {}, arrowPoint());
    QCOMPARE(triggered.count(), choose ? 1 : 0);
    QCOMPARE(clicked.count(), 0);
}

QTEST_MAIN(tst_SplitButton)
#include "tst_SplitButton.moc"
