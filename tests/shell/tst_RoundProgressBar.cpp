/*
 * Checks the ring-shaped progress widget in two ways, by the numbers it reports about its geometry
 * and by the pixels it paints. A table of widths, options, sizes and values feeds one test, which
 * sets up a bar, shows it and compares each field of ringGeometry(). The other two tests grab the
 * bar as an image: one samples points around a half-full ring, the other sets the value through
 * the Qt property and expects NaN to change nothing. Every test makes its own bar, so their order
 * does not matter.
 */
#include "RoundProgressBar.h"

#include <QtTest>

#include <limits>

class tst_RoundProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void halfRingIsDrawnDownTheRightSide();
    void nanThroughThePropertyIsIgnored();
};

namespace
{
QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Near enough to the wanted colour to be that pen, whatever antialiasing did at the edges.
bool near(const QColor &a, const QColor &b)
{
    // Each channel may differ by at most 11, so a red of 80 still matches 69 and 81 does not.
    // Alpha is not compared.
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}
} // namespace

void tst_RoundProgressBar::geometry_data()
{
    QTest::addColumn<float>("ringWidth");
    QTest::addColumn<float>("arcWidth");
    // A bit mask: 0 draws none of the extras, -1 has every bit set and draws circle, gradient and
    // dot. Bits 2, 4 and 8 each bring the circle, and 4 adds the gradient, 8 the dot.
    QTest::addColumn<int>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("value");
    // These fit eight times the wider of the two widths: 18 gives 144, 12 gives 96 and 2.5 gives
    // 20.
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRectF>("arc");
    QTest::addColumn<QRectF>("circle");
    QTest::addColumn<QRect>("dot");
    // In sixteenths of a degree, as QPainter takes arcs; negative runs clockwise.
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("drawsCircle");
    QTest::addColumn<bool>("gradient");

    // 7 + 340 + 7 fills the 354 pixels. A pen is centred on its line, so the 12-pixel arc covers 1
    // to 13 from the edge and the 2-pixel circle covers 0 to 2.
    const QRectF mwArc(7, 7, 340, 340);
    const QRectF mwCircle(1, 1, 352, 352);
    QTest::newRow("initial widths, 300 x 200: square of the shorter side")
        << 18.f << 16.f << 0 << QSize(300, 200) << 0.f << QSize(144, 144) << QRectF(10, 10, 180, 180)
        << QRectF(2, 2, 196, 196) << QRect() << 0 << false << false;
    QTest::newRow("main window's ring, empty") << 2.f << 12.f << -1 << QSize(354, 354) << 0.f << QSize(96, 96) << mwArc
                                               << mwCircle << QRect(175, 5, 4, 4) << 0 << true << true;
    QTest::newRow("main window's ring, half: clockwise")
        << 2.f << 12.f << -1 << QSize(354, 354) << 50.f << QSize(96, 96) << mwArc << mwCircle << QRect(175, 5, 4, 4)
        << -180 * 16 << true << true;
    QTest::newRow("main window's ring, full") << 2.f << 12.f << -1 << QSize(354, 354) << 100.f << QSize(96, 96) << mwArc
                                              << mwCircle << QRect(175, 5, 4, 4) << -360 * 16 << true << true;
    // 33.3 % of 360 * 16 = 5760 is 1918.08, of which 1918 is kept.
    QTest::newRow("span cut, not rounded") << 2.f << 12.f << -1 << QSize(354, 354) << 33.3f << QSize(96, 96) << mwArc
                                           << mwCircle << QRect(175, 5, 4, 4) << -1918 << true << true;
    QTest::newRow("bit 2: the circle only") << 2.f << 12.f << 2 << QSize(354, 354) << 0.f << QSize(96, 96) << mwArc
                                            << mwCircle << QRect() << 0 << true << false;
    QTest::newRow("bit 4: circle and gradient") << 2.f << 12.f << 4 << QSize(354, 354) << 0.f << QSize(96, 96) << mwArc
                                                << mwCircle << QRect() << 0 << true << true;
    QTest::newRow("bit 8: circle and dot") << 2.f << 12.f << 8 << QSize(354, 354) << 0.f << QSize(96, 96) << mwArc
                                           << mwCircle << QRect(175, 5, 4, 4) << 0 << true << false;
    QTest::newRow("no dot on an arc thinner than 3")
        << 2.f << 2.5f << -1 << QSize(354, 354) << 0.f << QSize(20, 20) << QRectF(2.25, 2.25, 349.5, 349.5)
        << QRectF(1.25, 1.25, 352, 352) << QRect() << 0 << true << true;
}

void tst_RoundProgressBar::geometry()
{
    QFETCH(float, ringWidth);
    QFETCH(float, arcWidth);
    QFETCH(int, options);
    QFETCH(QSize, size);
    QFETCH(float, value);

    RoundProgressBar bar;
    // Widths count from the next resize, as the main window sets them before it lays the page out.
    bar.setRingWidth(ringWidth);
    bar.setArcWidth(arcWidth);
    bar.setDrawingOptions(options);
    bar.setValue(value);
    bar.resize(size);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    const RoundProgressBar::RingGeometry g = bar.ringGeometry();
    QTEST(bar.minimumSize(), "minimum");
    QTEST(g.arc, "arc");
    QTEST(g.circle, "circle");
    QTEST(g.dot, "dot");
    // Qt counts angles from three o'clock, so 90 degrees puts the start at the top.
    QCOMPARE(g.startAngle16, 90 * 16);
    QTEST(g.spanAngle16, "span");
    QTEST(g.drawsCircle, "drawsCircle");
    QTEST(g.gradient, "gradient");
    // Pen widths are cut to whole pixels: the 2.5 row expects 2.
    QCOMPARE(g.circlePenWidth, int(ringWidth));
    QCOMPARE(g.arcPenWidth, int(arcWidth));
}

void tst_RoundProgressBar::halfRingIsDrawnDownTheRightSide()
{
    RoundProgressBar bar;
    bar.setRingWidth(2);
    bar.setArcWidth(12);
    bar.setDrawingOptions(-1);
    bar.resize(354, 354);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Set after the bar is on screen, so the grabbed picture has to show the new value, not the
    // empty ring.
    bar.setValue(50);
    const QImage image = bar.grab().toImage();

    const QColor arc(69, 146, 220);
    QVERIFY(near(pixel(image, 347, 177), arc)); // three o'clock, on the arc
    QVERIFY(near(pixel(image, 177, 347), arc)); // six o'clock: where half a turn ends
    QVERIFY(!near(pixel(image, 7, 177), arc)); // nine o'clock: not reached
    QVERIFY(near(pixel(image, 1, 177), QColor(194, 220, 255))); // the background circle along the outer edge
    QVERIFY(near(pixel(image, 177, 7), Qt::white)); // the dot where the arc starts
}

void tst_RoundProgressBar::nanThroughThePropertyIsIgnored()
{
    RoundProgressBar bar;
    bar.setDrawingOptions(-1);
    bar.resize(200, 200);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.setProperty("_value", 25.f));
    QCOMPARE(bar.property("_value").toFloat(), 25.f);
    // Reference picture: a NaN that got through would have to show up either in the value or in
    // the drawing.
    const QImage before = bar.grab().toImage();

    bar.setProperty("_value", std::numeric_limits<float>::quiet_NaN());
    QCOMPARE(bar.value(), 25.f);
    QCOMPARE(bar.grab().toImage(), before);

    // A real change must alter the picture, which proves that the equal images above were not
    // equal for want of any drawing.
    bar.setProperty("_value", 75.f);
    QCOMPARE(bar.value(), 75.f);
    QVERIFY(bar.grab().toImage() != before);
}

QTEST_MAIN(tst_RoundProgressBar)
#include "tst_RoundProgressBar.moc"
