/*
 * Runs the global placementInside over a table of wanted rectangles and available areas and
 * compares each result with the expected one.
 */
#include "WindowPlacement.h"

#include <QTest>

// The one placement rule of the three windows: kept where it fits, else shrunk and held inside the area.
class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placementInside_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("placed");
        const QRect area(0, 0, 1366, 728);
        QTest::newRow("fits: kept as wanted") << area << QRect(382, 138, 602, 452) << QRect(382, 138, 602, 452);
        QTest::newRow("exactly the area") << area << area << area;
        QTest::newRow("huge stored size") << area << QRect(-19317, -19636, 40000, 40000) << area;
        // The width is cut from 1367 to 1366 and the left edge moves from -1 to 0; the height and
        // top fit and stay.
        QTest::newRow("one pixel too wide: left edge inside")
            << area << QRect(-1, 100, 1367, 400) << QRect(0, 100, 1366, 400);
        // Cut to 728 the window fills the height, so its top must go from 500 to 0.
        QTest::newRow("too high, placed low: moved up") << area << QRect(10, 500, 800, 900) << QRect(10, 0, 800, 728);
        const QRect offset(100, 40, 1180, 984);
        QTest::newRow("area with a panel on top and left")
            << offset << QRect(0, 0, 1300, 700) << QRect(100, 40, 1180, 700);
        QTest::newRow("no screen: as wanted") << QRect() << QRect(-5, -5, 9000, 9000) << QRect(-5, -5, 9000, 9000);
    }

    void placementInside()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, wanted);
        // The leading :: is needed because this test function's own name hides the global one.
        QTEST(::placementInside(available, wanted), "placed");
    }
};

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
