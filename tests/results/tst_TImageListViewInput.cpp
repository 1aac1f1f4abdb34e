/*
 * Sends mouse, wheel, key and context menu events to a shown view and checks the check marks, the
 * selection and the signals that follow. Two states are kept apart throughout: a check mark
 * belongs to the model and is read with checks(), while the highlighted selection belongs to the
 * selection model and is read with selectedRows(). A menu holds up the click that opens it, so
 * answerMenu() must be called before that click; its timer then finds the popup and answers it.
 * The rule tests write real files into a temporary folder, because the rules compare files on
 * disk. After a rule they wait for groupRuleApplied before they read the marks.
 */
#include "ViewFixtures.h"
#include "matching/GroupItemAutoSelector.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

using namespace viewfixtures;

// Mouse, wheel, keys and menus of the custom view, through QTest on a shown view. Menus are answered
// from a timer, as a user would answer them.
class tst_TImageListViewInput : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class and removed with it. initTestCase() checks that it could
    // be created.
    QTemporaryDir dir;

    // Answers the next popup menu: picks the entry with that text, or closes it for an empty text.
    // Records the entries it saw.
    struct MenuAnswer {
        QStringList entries;
        // Counts the entries that carry data, which the tests compare with the number of group
        // actions and rules on offer.
        int dataEntries = 0;
        bool seen = false;
    };
    // Polls end with their test, so none answers the next test's menu.
    QObject *polls = nullptr;

    std::shared_ptr<MenuAnswer> answerMenu(const QString &choice)
    {
        // Held by both the timer's lambda and the caller, so the caller can still read the answer
        // after the timer is gone, and the other way round.
        auto answer = std::make_shared<MenuAnswer>();
        auto *poll = new QTimer(polls);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, answer, choice] {
            // With no popup open, or one that is not a QMenu, the timer simply tries again 5
            // milliseconds later.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped before the menu is answered, so one call of answerMenu() answers one menu.
            poll->stop();
            answer->seen = true;
            QAction *pick = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                answer->entries << action->text();
                if (action->data().isValid())
                    ++answer->dataEntries;
                if (action->text() == choice)
                    pick = action;
            }
            // The entry is chosen with the keyboard, so the menu closes by itself and returns the
            // choice as it would to a user. A text that no entry has closes the menu as well, so a
            // wrong name makes the test fail and does not leave it waiting.
            if (pick) {
                menu->setActiveAction(pick);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        poll->start();
        return answer;
    }

    // Gives a point in viewport coordinates, fromRight pixels in from the header's right edge and
    // y pixels below its top. The layout is in content coordinates, hence the shift by the scroll
    // value.
    static QPoint headerPoint(const TImageListView &view, int section, int fromRight, int y)
    {
        const QRect header
            = view.sectionLayouts().at(section).headerRect.translated(0, -view.verticalScrollBar()->value());
        return QPoint(header.right() - fromRight, header.top() + y);
    }
    // The two click zones of a header. In a view 700 wide the right edge is 699, so the check box
    // is hit at x = 666 and the menu at x = 634, both halfway down the header of 30.
    static QPoint checkZone(const TImageListView &view, int section) { return headerPoint(view, section, 33, 15); }
    static QPoint menuZone(const TImageListView &view, int section) { return headerPoint(view, section, 65, 15); }

    static QList<int> selectedRows(const TImageListView &view)
    {
        QList<int> rows;
        for (const QModelIndex &index : view.selectionModel()->selectedIndexes())
            rows << index.row();
        // selectedIndexes() promises no order, so the rows are sorted to allow a plain comparison.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static QList<bool> checks(const View &v)
    {
        QList<bool> out;
        for (int row = 0; row < v.model.rowCount(); ++row)
            out << v.checked(row);
        return out;
    }

    // Collects the fifth argument of onItemSelectedChange. A change of several rows sends one
    // signal for each changed row, with false until the last one, which carries true. Three rows
    // give false, false, true.
    static QList<bool> completionFlags(const QSignalSpy &spy)
    {
        QList<bool> flags;
        for (const QList<QVariant> &args : spy)
            flags << args.at(4).toBool();
        return flags;
    }

    // Three files of one image group, each a second newer than the one before, and two documents.
    QList<ImageItem> realFiles()
    {
        QList<ImageItem> rows;
        const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
        // The times are 12:00, 12:01 and 12:02 and the sizes 100, 101 and 102 bytes, so rules by
        // age have a clear order to work with. Each call writes the same five paths again with the
        // same contents.
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QString("pics/p%1.jpg").arg(i));
            resultsfixtures::writeBytes(path, QByteArray(100 + i, 'p'), base.addSecs(i * 60));
            rows << resultsfixtures::fileRow(path, "IMG", 1);
        }
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QString("docs/d%1.pdf").arg(i));
            resultsfixtures::writeBytes(path, QByteArray(10, 'd'), base.addSecs(i * 60));
            rows << resultsfixtures::fileRow(path, "DOC", 2);
        }
        return rows;
    }

    static void sendContextMenu(TImageListView &view, const QPoint &pos)
    {
        // The event needs the position twice, in the viewport and on the screen. sendEvent()
        // handles it before it returns, so a menu has been answered by the time the caller
        // continues.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view.viewport(), &event);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() { polls = new QObject; }
    // Deletes the timers that are still waiting along with their parent.
    void cleanup() { delete polls; }

    void sectionCheckBoxChecksAllThenNone()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        QList<ImageItem> rows = files("A", 3) + files("B", 2);
        rows[0].selected = true;
        v.setFiles(rows);
        QVERIFY(v.show());
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);

        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, checkZone(v.view, 0));
        // Row 0 was checked already, so only rows 1 and 2 change and two signals arrive. A partly
        // checked section is filled first; the second click finds it full and empties it with
        // three signals.
        QCOMPARE(checks(v), (QList<bool> { true, true, true, false, false }));
        QCOMPARE(completionFlags(changed), (QList<bool> { false, true }));

        changed.clear();
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, checkZone(v.view, 0) + QPoint(3, -3));
        QCOMPARE(checks(v), (QList<bool> { false, false, false, false, false }));
        QCOMPARE(completionFlags(changed), (QList<bool> { false, false, true }));
        // Clicks on the header box change marks and leave the selection alone.
        QVERIFY(v.view.selectionModel()->selectedIndexes().isEmpty());
    }

    void menuRuleChecksExactlyItsResult()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        QList<ImageItem> rows = realFiles();
        rows[0].selected = true; // the rule keeps it, so it must lose its mark
        v.setFiles(rows);
        QVERIFY(v.show());
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);

        QSignalSpy applied(&v.view, &TImageListView::groupRuleApplied);
        const auto answer = answerMenu("Select Newest");
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 0));
        QVERIFY(answer->seen);
        // The click may return before the rule has finished, so the marks are not read until its
        // signal has arrived.
        QTRY_COMPARE(applied.count(), 1);
        QCOMPARE(applied.first().first().toString(), rows[0].groupKey);
        QCOMPARE(answer->dataEntries, 10);
        const QStringList expected = GroupItemAutoSelector::autoSelect(
            { rows[0].path, rows[1].path, rows[2].path }, GroupItemAutoSelector::SelectNewest);
        // One of the three files is kept and two are marked. The rule keeps rows[0], whose mark
        // was set beforehand, so applying a rule replaces the old marks of the group and does not
        // add to them.
        QCOMPARE(expected.size(), 2);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(v.checked(row), expected.contains(rows[row].path));
        QCOMPARE(v.checked(3), false);
        QCOMPARE(completionFlags(changed).last(), true);
        // Removing one mark and setting two counts as a single change, with one closing signal at
        // the very end.
        QCOMPARE(completionFlags(changed).count(true), 1);

        // Documents are offered the four rules that need no picture.
        const auto documents = answerMenu(QString());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 1));
        QVERIFY(documents->seen);
        // The two group actions and the four rules make six, and each of them carries data. The
        // image group above had ten.
        QCOMPARE(documents->dataEntries, 6);
        QCOMPARE(documents->entries,
            QStringList({ "Delete selected", "Ignore this group", "Select by Filename", "Select by Priority",
                "Select Newest", "Select Oldest" }));
    }

    void groupActionsEmitAndMarkNothing_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("delete") << "Delete selected";
        QTest::newRow("ignore") << "Ignore this group";
    }

    void groupActionsEmitAndMarkNothing()
    {
        QFETCH(QString, entry);
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        v.setFiles(files("A", 3) + files("B", 2));
        QVERIFY(v.show());
        QSignalSpy deleted(&v.view, &TImageListView::groupDeleted);
        QSignalSpy ignored(&v.view, &TImageListView::groupIgnore);
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);

        const auto answer = answerMenu(entry);
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 1));
        QVERIFY(answer->seen);
        // Picks the spy that should have fired; the sum below then shows that the other stayed
        // silent.
        const QSignalSpy &spy = entry == "Delete selected" ? deleted : ignored;
        QCOMPARE(spy.count(), 1);
        // The arguments are the group key, its first row and its number of files. Group A takes
        // rows 0 to 2, so B starts at row 3 and has two.
        QCOMPARE(spy.first(), (QList<QVariant> { "B", 3, 2 }));
        QCOMPARE(deleted.count() + ignored.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    // Sections that claim more rows than the model holds, or rows of another group, change nothing there.
    void staleSectionsStayInTheirRows()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        const QList<ImageItem> rows = realFiles();
        // Rows and sections are set separately here, since setFiles() would derive sections that
        // match the rows.
        v.model.setImages(rows);
        // The second section claims five rows from row 3 on, up to row 7, while the model ends at
        // row 4.
        v.view.setSections({ { "IMG", "pics", 0, 3 }, { "DOC", "docs", 3, 5 } });
        v.view.doItemsLayout();
        QVERIFY(v.show());
        QSignalSpy applied(&v.view, &TImageListView::groupRuleApplied);
        auto answer = answerMenu("Select by Filename");
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 1));
        QVERIFY(answer->seen);
        QTRY_COMPARE(applied.count(), 1);
        // The rule still reports that it was applied, but it marks nothing, not even rows 3 and 4,
        // which do exist.
        QCOMPARE(checks(v), (QList<bool> { false, false, false, false, false }));

        // A section whose rows hold another group's files: the header box marks none of them.
        v.view.setSections({ { "IMG", "pics", 0, 2 }, { "OTHER", "other", 2, 3 } });
        v.view.doItemsLayout();
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, checkZone(v.view, 1));
        QCOMPARE(checks(v), (QList<bool> { false, false, false, false, false }));
    }

    void lastSectionMenuKeepsToItsRows()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        QList<ImageItem> rows = realFiles();
        rows[1].selected = true;
        v.setFiles(rows);
        QVERIFY(v.show());
        QSignalSpy applied(&v.view, &TImageListView::groupRuleApplied);
        const auto answer = answerMenu("Select Oldest");
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 1));
        QVERIFY(answer->seen);
        QTRY_COMPARE(applied.count(), 1);
        const QStringList expected
            = GroupItemAutoSelector::autoSelect({ rows[3].path, rows[4].path }, GroupItemAutoSelector::SelectOldest);
        // Row 1 belongs to the other section and keeps its mark, while rows 3 and 4 follow the
        // rule's own result.
        QCOMPARE(checks(v),
            (QList<bool> { false, true, false, expected.contains(rows[3].path), expected.contains(rows[4].path) }));
    }

    // "A.jpg" and "a.jpg" are two files here: a rule that keeps one marks only the other.
    void caseDistinctCopiesGetOneMark()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        // The two names differ only in case, so the test needs a file system that tells them
        // apart.
        const QString upper = dir.filePath("case/A.jpg");
        const QString lower = dir.filePath("case/a.jpg");
        const QDateTime base(QDate(2024, 2, 2), QTime(8, 0));
        resultsfixtures::writeBytes(upper, "same bytes", base);
        resultsfixtures::writeBytes(lower, "same bytes", base.addSecs(3600));
        v.setFiles({ resultsfixtures::fileRow(upper, "C", 1), resultsfixtures::fileRow(lower, "C", 1) });
        QVERIFY(v.show());
        QSignalSpy applied(&v.view, &TImageListView::groupRuleApplied);
        const auto answer = answerMenu("Select Newest");
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 0));
        QVERIFY(answer->seen);
        QTRY_COMPARE(applied.count(), 1);
        // The first file is an hour older and is kept; the newer one gets the mark.
        QCOMPARE(checks(v), (QList<bool> { false, true }));
    }

    void checkDisabledMakesZonesInert()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 500));
        v.setFiles(files("A", 3));
        QVERIFY(v.show());
        v.view.setCheckEnabled(false);
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, checkZone(v.view, 0));
        const auto answer = answerMenu(QString());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, menuZone(v.view, 0));
        const QRect cell = v.view.visualRect(v.at(1));
        // The third zone, the check box in the cell's lower left corner, takes no clicks either.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 17, cell.bottom() - 13));
        // Gives the 5 millisecond timer several turns, so a menu that did open would be seen.
        QTest::qWait(50);
        QVERIFY(!answer->seen);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(checks(v), (QList<bool> { false, false, false }));
    }

    void itemCheckBoxes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hasBox");
        QTest::newRow("cell") << int(TImageListView::IconView) << true;
        QTest::newRow("detail row") << int(TImageListView::DetailView) << true;
        QTest::newRow("compact row: no box") << int(TImageListView::CompactView) << false;
    }

    void itemCheckBoxes()
    {
        QFETCH(int, mode);
        QFETCH(bool, hasBox);
        View v(TImageModel::IconView, TImageListView::ViewMode(mode), QSize(700, 500));
        v.setFiles(files("A", 3));
        QVERIFY(v.show());
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);
        const QRect r = v.view.visualRect(v.at(1));
        // Where the box is depends on the mode. In a cell it is near the lower left corner: row 1
        // covers 180 to 339 across and 40 to 199 down, so the point is (197, 186). In a detail row
        // it is near the top of the right half.
        QPoint box(r.left() + 17, r.bottom() - 13);
        if (mode == TImageListView::DetailView) {
            const QRect b = r.adjusted(2, 2, -r.width() / 2, -2);
            box = QPoint(b.right() + 17, b.top() + 15);
        } else if (mode == TImageListView::CompactView) {
            box = QPoint(r.left() + 17, r.top() + 30);
        }
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, box + QPoint(4, 4));
        QCOMPARE(v.checked(1), hasBox);
        QCOMPARE(completionFlags(changed), hasBox ? QList<bool> { true } : QList<bool> {});
        // A click on a box changes the mark and selects nothing. The compact row has no box there,
        // so the same click selects the row and leaves the mark alone.
        QCOMPARE(selectedRows(v.view), hasBox ? QList<int> {} : QList<int> { 1 });
        if (hasBox) {
            QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, box);
            QCOMPARE(v.checked(1), false);
        }
    }

    void clicksSelect()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 600));
        v.setFiles(files("A", 6));
        QVERIFY(v.show());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(1));
        QCOMPARE(selectedRows(v.view), QList<int> { 1 });
        QCOMPARE(v.view.currentIndex().row(), 1);
        // Control toggles one row and keeps the rest of the selection.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ControlModifier, v.centreOf(3));
        QCOMPARE(selectedRows(v.view), (QList<int> { 1, 3 }));
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ControlModifier, v.centreOf(1));
        QCOMPARE(selectedRows(v.view), QList<int> { 3 });
        // The anchor is the last selected index: 3, not the current one.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, v.centreOf(5));
        QCOMPARE(selectedRows(v.view), (QList<int> { 3, 4, 5 }));
        v.view.selectionModel()->clearSelection();
        // With nothing selected there is no anchor to extend from, so a shift click selects
        // nothing.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, v.centreOf(2));
        QCOMPARE(selectedRows(v.view), QList<int> {});
        // The header shows the file clicked last.
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(4));
        const QStringList texts = stringsOf(textsOf(v.view));
        QVERIFY(texts.contains("4.jpg"));
    }

    void groupListClickSelectsRow()
    {
        View v(TImageModel::ListView, TImageListView::CompactView, QSize(400, 300));
        v.model.appendGroups(
            { resultsfixtures::groupRow("G0", "/p/a.jpg"), resultsfixtures::groupRow("G1", "/p/b.jpg") });
        QVERIFY(v.show());
        QSignalSpy selection(v.view.selectionModel(), &QItemSelectionModel::selectionChanged);
        const QRect row = v.view.visualRect(v.at(1));
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.top() + 10));
        QCOMPARE(selectedRows(v.view), QList<int> { 1 });
        // The click must reach listeners as one change and not as a clear followed by a select.
        QCOMPARE(selection.count(), 1);
    }

    void rubberBandReplacesTheSelection()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 600));
        v.setFiles(files("A", 6));
        QVERIFY(v.show());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ControlModifier, v.centreOf(0));
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ControlModifier, v.centreOf(2));
        QCOMPARE(selectedRows(v.view), (QList<int> { 0, 2 }));
        QTest::mousePress(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(4));
        // A drag of a single pixel is already a rubber band. It covers cell 4 alone and replaces
        // the two rows selected before.
        QTest::mouseMove(v.view.viewport(), v.centreOf(4) + QPoint(1, 0));
        QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(4) + QPoint(1, 0));
        QCOMPARE(selectedRows(v.view), QList<int> { 4 });

        QTest::mousePress(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(0));
        QTest::mouseMove(v.view.viewport(), v.centreOf(4));
        // The band is a rectangle over a grid three cells wide. From cell 0 to cell 4 it touches
        // two columns and two rows, so cell 2 stays out although its number lies in between. The
        // selection is already in place before the button is released.
        QCOMPARE(selectedRows(v.view), (QList<int> { 0, 1, 3, 4 }));
        QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(4));
    }

    void wheel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<int>("moved");
        // A wheel step is 120 and moves the view by one row: 170 in the icon view, 62 in the
        // compact one and 310 in the detail one. Smaller deltas add up until they reach a step, so
        // 40 events of -15 make -600, or five steps. A positive delta scrolls up and lowers the
        // value.
        QTest::newRow("one 60 does not scroll") << int(TImageListView::IconView) << QList<int> { 60 } << 0;
        QTest::newRow("a second 60 does") << int(TImageListView::IconView) << QList<int> { 60, 60 } << -170;
        QTest::newRow("forty of 15 scroll five") << int(TImageListView::CompactView) << QList<int>(40, -15) << 5 * 62;
        QTest::newRow("120 is exactly one step") << int(TImageListView::IconView) << QList<int> { 120 } << -170;
        QTest::newRow("240 scrolls two cells") << int(TImageListView::IconView) << QList<int> { 240 } << -340;
        QTest::newRow("a turn back drops the rest")
            << int(TImageListView::CompactView) << QList<int> { -100, 100, -20 } << 0;
        QTest::newRow("down one compact row") << int(TImageListView::CompactView) << QList<int> { -120 } << 62;
        // -150 is one full step and 30 left over, which does not scroll.
        QTest::newRow("down one detail row") << int(TImageListView::DetailView) << QList<int> { -150 } << 310;
    }

    void wheel()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, deltas);
        QFETCH(int, moved);
        View v(TImageModel::IconView, TImageListView::ViewMode(mode), QSize(340, 400));
        v.setFiles(files("A", 60));
        QVERIFY(v.show());
        // Starts well inside the content, so that neither end of the scroll bar cuts a movement
        // short.
        v.view.verticalScrollBar()->setValue(1000);
        const QPoint at(50, 50);
        for (int delta : deltas) {
            // The distance goes in as the angle delta; the pixel delta is left empty.
            QWheelEvent event(at, v.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(v.view.viewport(), &event);
        }
        QCOMPARE(v.view.verticalScrollBar()->value(), 1000 + moved);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        // Seven cells, three a row.
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("right at a row's end: next row") << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("right at the last cell: nothing") << 6 << int(Qt::Key_Right) << 6;
        QTest::newRow("left at the first cell: nothing") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("left at a row's start: previous row") << 3 << int(Qt::Key_Left) << 2;
        QTest::newRow("up in the first row: nothing") << 1 << int(Qt::Key_Up) << 1;
        QTest::newRow("up") << 4 << int(Qt::Key_Up) << 1;
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << 6;
        // Cell 4 is in the second row, and the cell below it would be 4 + 3 = 7, one past the
        // last. The third row holds cell 6 alone.
        QTest::newRow("down with no cell below: nothing") << 4 << int(Qt::Key_Down) << 4;
    }

    void arrowKeys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 800));
        v.setFiles(files("A", 7));
        QVERIFY(v.show());
        // 520 / 170 gives three columns, on which the expected rows of the table depend.
        QCOMPARE(v.view.columnCount(), 3);
        v.view.selectionModel()->setCurrentIndex(v.at(from), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&v.view, Qt::Key(key));
        QCOMPARE(v.view.currentIndex().row(), to);
        // The selection follows the current index. A key that cannot move leaves both where they
        // were.
        QCOMPARE(selectedRows(v.view), QList<int> { to });
    }

    void shiftArrowAndSelectAll()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 800));
        v.setFiles(files("A", 7));
        QVERIFY(v.show());
        v.view.selectionModel()->setCurrentIndex(v.at(1), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&v.view, Qt::Key_Down, Qt::ShiftModifier);
        // Extending by key selects the run of rows from 1 to 4 in order, unlike the rubber band,
        // which takes a rectangle.
        QCOMPARE(selectedRows(v.view), (QList<int> { 1, 2, 3, 4 }));
        QCOMPARE(v.view.currentIndex().row(), 4);
        QTest::keySequence(&v.view, QKeySequence::SelectAll);
        QCOMPARE(selectedRows(v.view), (QList<int> { 0, 1, 2, 3, 4, 5, 6 }));
    }

    void itemMenu_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("signal");
        QTest::newRow("ignore") << "Ignore this item"
                                << "hide";
        QTest::newRow("reveal") << "Show in File Manager"
                                << "open";
        QTest::newRow("delete") << "Delete this item"
                                << "delete";
        QTest::newRow("closed without a choice") << ""
                                                 << "";
    }

    void itemMenu()
    {
        QFETCH(QString, entry);
        QFETCH(QString, signal);
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 400));
        v.setFiles(files("A", 3));
        QVERIFY(v.show());
        QSignalSpy hide(&v.view, &TImageListView::hideClicked);
        QSignalSpy open(&v.view, &TImageListView::openClicked);
        QSignalSpy del(&v.view, &TImageListView::deletedClicked);
        const auto answer = answerMenu(entry);
        sendContextMenu(v.view, v.centreOf(2));
        QVERIFY(answer->seen);
        // The entries and their order are the same whichever one is chosen.
        QCOMPARE(answer->entries, QStringList({ "Ignore this item", "Show in File Manager", "Delete this item" }));
        QCOMPARE(hide.count(), signal == "hide" ? 1 : 0);
        QCOMPARE(open.count(), signal == "open" ? 1 : 0);
        QCOMPARE(del.count(), signal == "delete" ? 1 : 0);
        // The signal that fired must carry the index of the item under the pointer, although that
        // item was not selected first.
        for (const QSignalSpy *spy : { &hide, &open, &del }) {
            if (spy->count() == 1)
                QCOMPARE(spy->first().at(0).value<QModelIndex>(), v.at(2));
        }
    }

    void noItemMenuInTheGroupListOrAwayFromItems()
    {
        View groups(TImageModel::ListView, TImageListView::CompactView, QSize(400, 300));
        groups.model.appendGroups({ resultsfixtures::groupRow("G0", "/p/a.jpg") });
        QVERIFY(groups.show());
        // One waiting answer serves both views, since neither is expected to open a menu.
        auto answer = answerMenu(QString());
        sendContextMenu(groups.view, groups.centreOf(0));
        View files3(TImageModel::IconView, TImageListView::IconView, QSize(520, 400));
        files3.setFiles(files("A", 3));
        QVERIFY(files3.show());
        // The cells of the single row end at y = 199, so this point is on empty ground.
        sendContextMenu(files3.view, QPoint(500, 380));
        QTest::qWait(50);
        QVERIFY(!answer->seen);
    }

    void doubleClickDoesNothing()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 400));
        v.setFiles(files("A", 3));
        QVERIFY(v.show());
        QSignalSpy doubled(&v.view, &QAbstractItemView::doubleClicked);
        QSignalSpy activated(&v.view, &QAbstractItemView::activated);
        QSignalSpy changed(&v.model, &TImageModel::onItemSelectedChange);
        const QRect r = v.view.visualRect(v.at(1));
        QTest::mouseDClick(v.view.viewport(), Qt::LeftButton, {}, r.center());
        // The second double click lands on the cell's check box and must not change the mark
        // either.
        QTest::mouseDClick(v.view.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 17, r.bottom() - 13));
        QCOMPARE(doubled.count() + activated.count() + changed.count(), 0);
        QVERIFY(v.view.selectionModel()->selectedIndexes().isEmpty());
    }

    // A folder named like markup is shown as the text it is: rendered, it would make Qt read /dev/zero.
    void folderToolTipIsPlainText()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 400));
        const QString path = "/t/<img src=\"/dev/zero\">/a.jpg";
        v.setFiles({ resultsfixtures::fileRow(path, "T", 1), resultsfixtures::fileRow("/t/b.jpg", "T", 1) });
        QVERIFY(v.show());
        QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, v.centreOf(0));
        const QPoint over = v.centreOf(0) + QPoint(3, 3);
        // Built by hand with no button held, so the view takes it as hovering and not as a drag.
        QMouseEvent move(
            QEvent::MouseMove, over, v.view.viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.view.viewport(), &move);
        // The tool tip may appear or vanish a little later, so both checks retry.
        QTRY_VERIFY(QToolTip::isVisible());
        // convertFromPlainText() escapes the angle brackets, so the tip shows the folder's name
        // character by character. The folder is the path without its last part.
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText("/t/<img src=\"/dev/zero\">", Qt::WhiteSpaceNoWrap));

        // The other file was not clicked, and moving the pointer onto it hides the tip.
        const QPoint away = v.centreOf(1);
        QMouseEvent leave(
            QEvent::MouseMove, away, v.view.viewport()->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v.view.viewport(), &leave);
        QTRY_VERIFY(!QToolTip::isVisible());
    }
};

QTEST_MAIN(tst_TImageListViewInput)
#include "tst_TImageListViewInput.moc"
