/*
 * Drives a list item delegate from outside, by sending it mouse events and by having it paint into
 * an image. The tests share one delegate, a model with a single row and a fixed item rectangle,
 * which the expected coordinates are worked out from. The press test calls editorEvent() once per
 * data row and counts the deleteItem signals that come back. The painting tests render the same
 * item under different style states through paintItem() and compare pixels, so a difference can
 * only come from the state.
 */
#include "CListViewDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

class tst_CListViewDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pressOnTheHitSquare_data();
    void pressOnTheHitSquare();
    void clearButtonOnlyUnderTheMouse();
    void noFocusFrame();

private:
    QImage paintItem(QStyle::State state);

    QStandardItemModel m_model;
    CListViewDelegate m_delegate;
    // right() is 99, bottom() is 129: the item as a list view lays it out.
    const QRect m_itemRect { 10, 20, 90, 110 };
};

// QtTest calls this before each test function and each data row, so index(0, 0) is valid and the
// model has exactly one row whatever ran before.
void tst_CListViewDelegate::init()
{
    m_model.clear();
    m_model.appendRow(new QStandardItem(QStringLiteral("photos")));
}

void tst_CListViewDelegate::pressOnTheHitSquare_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("deletes");

    // QTestData checks the type of a streamed value against its column, so the enum values are
    // held as plain ints.
    const int press = QEvent::MouseButtonPress;
    const int left = Qt::LeftButton;
    // Hit square: x from right - 24 = 75 to right - 5 = 94, y from top = 20 to top + 19 = 39.
    QTest::newRow("top-left corner of the square") << press << left << QPoint(75, 20) << true;
    QTest::newRow("bottom-right corner of the square") << press << left << QPoint(94, 39) << true;
    QTest::newRow("any button") << press << int(Qt::RightButton) << QPoint(85, 30) << true;
    // The drawn button spans x 80 to 99, the hit square 75 to 94: 95 to 99 are painted but do not
    // react.
    QTest::newRow("rightmost 5 pixels of the drawn button") << press << left << QPoint(95, 25) << false;
    QTest::newRow("the item's right edge") << press << left << QPoint(99, 20) << false;
    QTest::newRow("just left of the square") << press << left << QPoint(74, 25) << false;
    QTest::newRow("just below the square") << press << left << QPoint(85, 40) << false;
    QTest::newRow("the folder icon") << press << left << QPoint(50, 80) << false;
    QTest::newRow("a release is no press") << int(QEvent::MouseButtonRelease) << left << QPoint(85, 30) << false;
}

void tst_CListViewDelegate::pressOnTheHitSquare()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(QPoint, position);
    QFETCH(bool, deletes);

    // The spy counts from its construction on, so it has to exist before the event is sent.
    QSignalSpy deleted(&m_delegate, &CListViewDelegate::deleteItem);
    QStyleOptionViewItem option;
    option.rect = m_itemRect;
    const QModelIndex index = m_model.index(0, 0);
    const QPointF at(position);
    // The last button argument is the state after the event: a press includes its button, a
    // release no longer does.
    QMouseEvent event(QEvent::Type(type), at, at, Qt::MouseButton(button),
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    m_delegate.editorEvent(&event, &m_model, option, index);

    QCOMPARE(deleted.size(), deletes ? 1 : 0);
    if (deletes)
        QCOMPARE(deleted.at(0).at(0).value<QModelIndex>(), index);
}

QImage tst_CListViewDelegate::paintItem(QStyle::State state)
{
    QImage image(120, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = m_itemRect;
    option.state = state;
    option.palette = QApplication::palette();
    m_delegate.paint(&painter, option, m_model.index(0, 0));
    return image;
}

void tst_CListViewDelegate::clearButtonOnlyUnderTheMouse()
{
    // In the drawn square (right - 19 .. right, top .. top + 19), left of the cross in the button's middle.
    const QPoint centre(85, 30);
    const QImage plain = paintItem(QStyle::State_Enabled);
    QCOMPARE(plain.pixelColor(centre), QColor(Qt::white));

    // Mouse-over is the one difference from the plain image, so a changed pixel belongs to the
    // button.
    const QImage hovered = paintItem(QStyle::State_Enabled | QStyle::State_MouseOver);
    QVERIFY(hovered.pixelColor(centre) != QColor(Qt::white));
    // Nothing of the button outside its square.
    QCOMPARE(hovered.pixelColor(79, 30), plain.pixelColor(79, 30));
    QCOMPARE(hovered.pixelColor(90, 41), plain.pixelColor(90, 41));

    QImage invalid(10, 10, QImage::Format_ARGB32);
    invalid.fill(Qt::white);
    // QImage shares its data until one copy is written to; painting detaches the other image and
    // this one stays white.
    const QImage before = invalid;
    QPainter painter(&invalid);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 10, 10);
    option.state = QStyle::State_MouseOver;
    m_delegate.paint(&painter, option, QModelIndex());
    painter.end();
    QCOMPARE(invalid, before);
}

// The two renderings differ in State_HasFocus alone, so they must match pixel for pixel.
void tst_CListViewDelegate::noFocusFrame()
{
    const QStyle::State selected = QStyle::State_Enabled | QStyle::State_Selected;
    QCOMPARE(paintItem(selected | QStyle::State_HasFocus), paintItem(selected));
}

QTEST_MAIN(tst_CListViewDelegate)
#include "tst_CListViewDelegate.moc"
