/*
 * Drives TTableViewDelegate inside a shown table and checks what clicks do and how icons are
 * painted. init builds model, table and delegate anew for each row; the mouse events go to the
 * viewport or window, and the outcome is read from the model's checked role, from signal spies, or
 * from the amount of paint in a cell. Row 0 starts unchecked and row 1 checked, which the tests
 * rely on.
 */
#include "ResultsFixtures.h"
#include "TImageModel.h"
#include "TTableViewDelegate.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

// A real table over the file model, driven by QTest's mouse.
class tst_TTableViewDelegate : public QObject
{
    Q_OBJECT

private:
    TImageModel *model = nullptr;
    QTableView *table = nullptr;
    TTableViewDelegate *delegate = nullptr;

    static ImageItem fileRow(const QString &path, bool selected)
    {
        ImageItem item = resultsfixtures::fileRow(path, "K", 2);
        item.selected = selected;
        return item;
    }

    // The rectangle is in viewport coordinates, the same ones the mouse events and the grab use.
    QRect cell(int row, int column) const { return table->visualRect(model->index(row, column)); }
    bool checked(int row) const { return model->index(row, 0).data(TImageModel::CheckedRole).toBool(); }

    // How much is painted in a cell, on the table's white background: the sum of every pixel's
    // difference from it, so antialiased edges count by their share.
    double inkIn(const QRect &rect) const
    {
        const QImage image = table->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
        // The cell's own top left pixel serves as background, so the delegate must leave that
        // corner unpainted for the measure to hold.
        const QRgb background = image.pixel(0, 0);
        double ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // 765 is 3 x 255, the largest difference a pixel can have, so black on white
                // counts 1 and a grey of 127 about 0.5.
                ink += (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background))
                           + qAbs(qBlue(p) - qBlue(background)))
                    / 765.0;
            }
        }
        return ink;
    }

private slots:
    void init()
    {
        model = new TImageModel(TImageModel::IconView, 300);
        model->setImages({ fileRow("/t/a.pdf", false), fileRow("/t/b.pdf", true) });
        table = new QTableView;
        // The table does not take ownership through setItemDelegate; the parent given here is what
        // deletes the delegate with the table.
        delegate = new TTableViewDelegate(table);
        table->setItemDelegate(delegate);
        table->setModel(model);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setShowGrid(false);
        table->setStyleSheet("QTableView { background: white; }");
        // The columns add up to 500 and the two rows to 80, so with a table of 520 x 140 the cells
        // are in view without scrolling. A check cell is 60 x 40, which the click offsets are
        // chosen for.
        for (int c = 0; c < 6; ++c)
            table->setColumnWidth(c, c == 1 ? 200 : 60);
        table->verticalHeader()->setDefaultSectionSize(40);
        table->resize(520, 140);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
    }

    void cleanup()
    {
        // The view goes first, while its model still exists; setModel leaves ownership of the
        // model here.
        delete table;
        delete model;
    }

    void clickAnywhereInTheCheckColumnToggles_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("centre") << QPoint(30, 20);
        QTest::newRow("near the top left") << QPoint(2, 2);
        QTest::newRow("near the bottom right") << QPoint(57, 37);
    }

    void clickAnywhereInTheCheckColumnToggles()
    {
        QFETCH(QPoint, offset);
        QSignalSpy selected(model, &TImageModel::onItemSelectedChange);
        const QPoint at = cell(0, 0).topLeft() + offset;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(checked(0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!checked(0));
        // One report per click: a click handled on both press and release would toggle back and
        // double the count.
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0).at(2).toBool(), true);
        QCOMPARE(selected.at(0).at(4).toBool(), true);
    }

    void doubleClickTogglesTwice()
    {
        QSignalSpy selected(model, &TImageModel::onItemSelectedChange);
        const QPoint at = cell(1, 0).center();
        // Through the window, so Qt makes the double click from two clicks as it does for the user.
        QTest::mouseDClick(table->windowHandle(), Qt::LeftButton, {}, table->viewport()->mapTo(table, at));
        // Row 1 ends checked just as it began, so this alone would also pass if nothing happened;
        // the count of 2 proves both toggles.
        QVERIFY(checked(1));
        QCOMPARE(selected.count(), 2);
    }

    void releaseOverAnIconFiresIt()
    {
        QSignalSpy open(delegate, &TTableViewDelegate::openClicked);
        QSignalSpy hide(delegate, &TTableViewDelegate::hideClicked);
        // The press lands in another row and in a column without the open icon, showing that the
        // cell under the release decides: the signal must carry (1, 5), not (0, 1).
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell(0, 1).center());
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, cell(1, 5).center());
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.first().at(0).value<QModelIndex>(), model->index(1, 5));
        QCOMPARE(hide.count(), 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(0, 4).center());
        QCOMPARE(hide.count(), 1);
        QCOMPARE(hide.first().at(0).value<QModelIndex>(), model->index(0, 4));
        // Clicks on the icon columns must leave the row's check mark alone.
        QVERIFY(!checked(0));
    }

    void pressedIconIsDrawnSmaller()
    {
        const double normal = inkIn(cell(0, 5));
        // Guards the division below and shows that the icon was painted at all.
        QVERIFY(normal > 0);
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell(0, 5).center());
        table->viewport()->repaint();
        // 18 x 18 against 20 x 20: about 81 % of the ink.
        const double ratio = inkIn(cell(0, 5)) / normal;
        QVERIFY2(ratio > 0.74 && ratio < 0.88, qPrintable(QString::number(ratio)));
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, cell(0, 5).center());
        table->viewport()->repaint();
        // Exact equality works because the same state paints the same pixels; a press look that
        // lingered would leave less ink.
        QCOMPARE(inkIn(cell(0, 5)), normal);
    }
};

QTEST_MAIN(tst_TTableViewDelegate)
#include "tst_TTableViewDelegate.moc"
