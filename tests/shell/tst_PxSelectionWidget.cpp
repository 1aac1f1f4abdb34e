// The "Duplicate files" page: the priority table and its checks, adding and removing priority folders,
// the rule buttons that enable the table, and stored values shown.
#include "PxSelectionWidget.h"
#include "SettingsTestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <climits>

using namespace SettingsTest;

namespace
{
// (priority, path) per row, top to bottom.
QList<QPair<QString, QString>> tableRows(QTableWidget *table)
{
    // Both cells of a row are read without a null check, so the page has to put an item in columns
    // 0 and 1 of every row it lists.
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append({ table->item(row, 0)->text(), table->item(row, 1)->text() });
    return rows;
}
} // namespace

// Each test builds its own page and works on page.preferences directly, so nothing carries over
// between tests except the three folders made once in initTestCase(). Data rows use the short
// names a, b and c; folder() and map() turn them into real paths.
class tst_PxSelectionWidget : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and takes its folders with it when destroyed. Paths differ
    // from run to run, so expected values have to be built through folder().
    QTemporaryDir m_folders;
    // An empty name stays an empty string; filePath() would otherwise turn it into the temporary
    // folder itself.
    QString folder(const QString &name) const { return name.isEmpty() ? QString() : m_folders.filePath(name); }
    // Names to the fixture's folders.
    PxPriorityMap map(const QList<QPair<QString, int>> &entries) const
    {
        // The full path is the key and the priority the value, the same shape the page keeps in
        // preferences.mapPriority, so results can be compared with one QCOMPARE.
        PxPriorityMap out;
        for (const auto &entry : entries)
            out.insert(folder(entry.first), entry.second);
        return out;
    }
    // Puts a page on screen with the given stored values. The default rule is the one that enables
    // the table and its Add button, so tests that edit priorities need not name a rule.
    void show(PxSelectionWidget &page, const PxPriorityMap &priorities,
        PxSelectionPreferences::PxSelectionHint rule = PxSelectionPreferences::selectPriority)
    {
        page.preferences.mapPriority = priorities;
        page.preferences.selectDuplicate = rule;
        // The widgets are filled from preferences here, so both assignments have to come first;
        // otherwise the page would show what it held before.
        page.refresh();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    // Types into the priority cell of a row through the table's own editor, as a double click does.
    void typePriority(QTableWidget *table, int row, const QString &text)
    {
        // The editor exists only while a cell is being edited, and item views make it a child of
        // the viewport, not of the table, which is why it is looked up there.
        table->setCurrentCell(row, 0);
        table->editItem(table->item(row, 0));
        auto *editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        typeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate queues the commit and the closing of the editor when Return is
        // pressed. Running the event loop lets the page check the number, and clears the old
        // editor away before a second call looks for one.
        QTest::qWait(1);
    }

private slots:
    void initTestCase();

    void addFolder_data();
    void addFolder();
    void tableListsByPriority();
    void editPriority_data();
    void editPriority();
    void removeFolder();
    void storedValuesShown_data();
    void storedValuesShown();
    void priorityRuleEnablesTheTable();
};

void tst_PxSelectionWidget::initTestCase()
{
    // With native dialogs off, file choosers are ordinary Qt widgets inside this process, which a
    // test can find, read and answer.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_folders.isValid());
    // The folders have to exist on disk, because a chooser in Directory mode accepts existing
    // folders only.
    for (const char *name : { "a", "b", "c" })
        QVERIFY(QDir(m_folders.path()).mkdir(name));
}

void tst_PxSelectionWidget::addFolder_data()
{
    QTest::addColumn<PxPriorityMap>("before");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<PxPriorityMap>("after");
    // Empty means no message box may appear. In the same way an empty "chosen" stands for a
    // cancelled chooser.
    QTest::addColumn<QString>("error");

    QTest::newRow("first folder gets 1") << map({}) << "a" << map({ { "a", 1 } }) << QString();
    QTest::newRow("next gets 2") << map({ { "a", 1 } }) << "b" << map({ { "a", 1 }, { "b", 2 } }) << QString();
    // The new number is one above the largest, but never below 1: the largest here is -4, and the
    // result is 1, not -3.
    QTest::newRow("no positive: 1") << map({ { "a", -4 } }) << "b" << map({ { "a", -4 }, { "b", 1 } }) << QString();
    // Priority 0 counts as not yet added. Choosing "a" again therefore raises no error but gives
    // it 3, one above the 2 of "b"; compare the next row, where "a" has 2 and is refused.
    QTest::newRow("priority 0 added again")
        << map({ { "a", 0 }, { "b", 2 } }) << "a" << map({ { "a", 3 }, { "b", 2 } }) << QString();
    QTest::newRow("already added") << map({ { "a", 2 } }) << "a" << map({ { "a", 2 } }) << "The folder has been added.";
    // One more than the largest would wrap: two folders would share 0 and the file would keep one.
    QTest::newRow("no number left") << map({ { "a", INT_MAX } }) << "b" << map({ { "a", INT_MAX } })
                                    << "No higher priority is left for another folder. Lower the priorities in the "
                                       "list first.";
    // A cancelled chooser leaves the map as it was and shows no error.
    QTest::newRow("chooser cancelled") << map({ { "a", 1 } }) << "" << map({ { "a", 1 } }) << QString();
}

void tst_PxSelectionWidget::addFolder()
{
    QFETCH(PxPriorityMap, before);
    QFETCH(QString, chosen);
    QFETCH(PxPriorityMap, after);
    QFETCH(QString, error);

    PxSelectionWidget page;
    show(page, before);
    ModalDriver driver;
    // The answer is prepared before the click, since a modal chooser holds up the click until it
    // is closed.
    driver.choose(chosen.isEmpty() ? QStringList() : QStringList { folder(chosen) });
    QTest::mouseClick(find<QPushButton>(&page, "btnAddPrior"), Qt::LeftButton);

    // The chooser opens once in every row, even those ending in an error: the folder is judged
    // after it has been chosen, not before.
    QCOMPARE(driver.choosers.size(), 1);
    QCOMPARE(driver.choosers[0].title, QString("Select Folder"));
    QCOMPARE(driver.choosers[0].mode, QFileDialog::Directory);
    QCOMPARE(page.preferences.mapPriority, after);
    QCOMPARE(driver.boxes.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(driver.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(driver.boxes[0].title, QString("Error"));
        QCOMPARE(driver.boxes[0].text, error);
    }
    // The table follows the stored map: a refused or cancelled folder adds no row, and an accepted
    // one shows at once.
    QCOMPARE(find<QTableWidget>(&page, "tableWidget")->rowCount(), int(after.size()));
}

void tst_PxSelectionWidget::tableListsByPriority()
{
    PxSelectionWidget page;
    show(page, map({ { "c", 3 }, { "a", 1 }, { "b", 2 } }));
    auto *table = find<QTableWidget>(&page, "tableWidget");

    const QList<QPair<QString, QString>> expected { { "1", folder("a") }, { "2", folder("b") }, { "3", folder("c") } };
    QCOMPARE(tableRows(table), expected);
    // Only the priority can be typed over. The path is the key of the stored map and stays
    // read-only.
    QVERIFY(table->item(0, 0)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsEditable));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Priority"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Path"));
}

void tst_PxSelectionWidget::editPriority_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // The priority "b" has afterwards: the typed number if accepted, otherwise its old 2.
    QTest::addColumn<int>("stored");

    // Row 1 holds "b" at priority 2; "a" has 1 and "c" 5.
    QTest::newRow("02 is its own 2") << "02"
                                     << "2 is added." << 2;
    // Priorities are unique: "c" already holds 5, so "b" keeps 2 and the message names the number.
    QTest::newRow("used by another") << "5"
                                     << "5 is added." << 2;
    QTest::newRow("not a number") << "abc"
                                  << "abc is not a number." << 2;
    QTest::newRow("free number") << "7" << QString() << 7;
    // Typing 0 is allowed, although adding a folder treats an entry with 0 as not yet added.
    QTest::newRow("0 when free") << "0" << QString() << 0;
    QTest::newRow("negative when free") << "-3" << QString() << -3;
}

void tst_PxSelectionWidget::editPriority()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(int, stored);

    PxSelectionWidget page;
    show(page, map({ { "a", 1 }, { "b", 2 }, { "c", 5 } }));
    auto *table = find<QTableWidget>(&page, "tableWidget");
    ModalDriver driver;

    typePriority(table, 1, typed);
    QCOMPARE(driver.boxes.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(driver.boxes[0].text, error);
        QCOMPARE(driver.boxes[0].title, QString("Error"));
    }
    QCOMPARE(page.preferences.mapPriority, map({ { "a", 1 }, { "b", stored }, { "c", 5 } }));
    // The cell shows what is stored, in place: the table is not re-ordered before its next rebuild.
    QCOMPARE(table->item(1, 0)->text(), QString::number(stored));
    // After 7 is typed, "b" ranks behind the 5 of "c" but still sits in row 1, so the path beside
    // the new number has to be unchanged.
    QCOMPARE(table->item(1, 1)->text(), folder("b"));

    // Putting the old number back left the checks on.
    typePriority(table, 1, "1");
    // The 1 belongs to "a", so this second edit is refused in every data row and adds exactly one
    // box: 0 + 1 after an accepted number, 1 + 1 after a refused one.
    QCOMPARE(driver.boxes.size(), error.isEmpty() ? 1 : 2);
    QCOMPARE(driver.boxes.last().text, QString("1 is added."));
    QCOMPARE(page.preferences.mapPriority.value(folder("b")), stored);
}

void tst_PxSelectionWidget::removeFolder()
{
    PxSelectionWidget page;
    show(page, map({ { "a", 1 }, { "b", 2 }, { "c", 3 } }));
    auto *table = find<QTableWidget>(&page, "tableWidget");
    auto *remove = find<QPushButton>(&page, "btnRemovePrior");
    // Nothing is selected in a freshly filled table, so there is nothing to remove yet.
    QVERIFY(!remove->isEnabled());

    table->selectRow(1);
    QVERIFY(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(page.preferences.mapPriority, map({ { "a", 1 }, { "c", 3 } }));
    // The remaining priorities are not renumbered: "c" keeps 3 and the gap at 2 stays.
    const QList<QPair<QString, QString>> expected { { "1", folder("a") }, { "3", folder("c") } };
    QCOMPARE(tableRows(table), expected);
    // The selection goes with the removed row, so a second click cannot take out a neighbour by
    // accident.
    QVERIFY(!remove->isEnabled());
}

void tst_PxSelectionWidget::storedValuesShown_data()
{
    // Plain numbers rather than enum values, so that a row can also hold one that has no button,
    // such as method 7.
    QTest::addColumn<int>("scanMethod");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("methodButton");
    QTest::addColumn<QString>("ruleButton");

    QTest::newRow("sampled, newest") << 0 << 0 << "rbFileContent"
                                     << "rbSelectionNewest";
    QTest::newRow("name, oldest") << 1 << 1 << "rbFileName"
                                  << "rbSelectionOldest";
    QTest::newRow("whole, by name") << 2 << 2 << "rbAllFileContent"
                                    << "rbAutoSelection";
    // An unknown method falls back to the file name button, and the stored value changes with it:
    // 7 becomes 1.
    QTest::newRow("unknown method, priority") << 7 << 3 << "rbFileName"
                                              << "rbSelectionPriority";
    // Rules 8 and 6 have no button on this page, so none may be checked, while the stored number
    // has to survive the showing.
    QTest::newRow("no automatic selection") << 0 << 8 << "rbFileContent" << QString();
    QTest::newRow("a similar-image rule") << 0 << 6 << "rbFileContent" << QString();
}

void tst_PxSelectionWidget::storedValuesShown()
{
    QFETCH(int, scanMethod);
    QFETCH(int, rule);
    QFETCH(QString, methodButton);
    QFETCH(QString, ruleButton);

    // A first showing: no button was checked before.
    PxSelectionWidget page;
    storeNumber(page.preferences.scanMethod, scanMethod);
    page.preferences.scanDupDirectory = true;
    show(page, {}, PxSelectionPreferences::PxSelectionHint(rule));

    QVERIFY(find<QRadioButton>(&page, qPrintable(methodButton))->isChecked());
    // What is shown is what the window stores.
    QCOMPARE(int(page.preferences.scanMethod), scanMethod == 7 ? 1 : scanMethod);
    QVERIFY(find<QCheckBox>(&page, "chkScanDupDir")->isChecked());
    // Collecting every checked button, instead of asking the expected one, also catches a wrong
    // button left checked when the rule has none here.
    QStringList checked;
    for (QAbstractButton *button : find<QButtonGroup>(&page, "buttonGroup")->buttons()) {
        if (button->isChecked())
            checked << button->objectName();
    }
    QCOMPARE(checked, ruleButton.isEmpty() ? QStringList() : QStringList { ruleButton });
    // The rule is kept even when no button shows it; merely opening the page must not replace 6 or
    // 8.
    QCOMPARE(int(page.preferences.selectDuplicate), rule);
}

// Every slot is connected in code, once: nothing is connected by name, and nothing warns about a slot that
// names no widget.
void tst_PxSelectionWidget::priorityRuleEnablesTheTable()
{
    // Has to come before the page is built, because connectSlotsByName runs, and would warn, while
    // the widgets are being set up.
    QTest::failOnWarning(QRegularExpression("connectSlotsByName"));
    PxSelectionWidget page;
    // Starts from a rule other than priority, so that the table is disabled first and the click
    // below has something to change.
    show(page, map({ { "a", 1 } }), PxSelectionPreferences::autoSelect);
    auto *table = find<QTableWidget>(&page, "tableWidget");
    auto *add = find<QPushButton>(&page, "btnAddPrior");
    QVERIFY(!table->isEnabled());
    QVERIFY(!add->isEnabled());

    clickIndicator(find<QRadioButton>(&page, "rbSelectionPriority"));
    QVERIFY(table->isEnabled());
    QVERIFY(add->isEnabled());
    QCOMPARE(page.preferences.selectDuplicate, PxSelectionPreferences::selectPriority);

    // Leaving the priority rule has to disable the table again, not just enable it once.
    clickIndicator(find<QRadioButton>(&page, "rbSelectionOldest"));
    QVERIFY(!table->isEnabled());
    QVERIFY(!add->isEnabled());
    QCOMPARE(page.preferences.selectDuplicate, PxSelectionPreferences::selectOldest);

    clickIndicator(find<QRadioButton>(&page, "rbAllFileContent"));
    QCOMPARE(page.preferences.scanMethod, PxSelectionPreferences::scanAllContent);
    clickIndicator(find<QCheckBox>(&page, "chkScanDupDir"));
    QVERIFY(page.preferences.scanDupDirectory);
}

QTEST_MAIN(tst_PxSelectionWidget)
#include "tst_PxSelectionWidget.moc"
