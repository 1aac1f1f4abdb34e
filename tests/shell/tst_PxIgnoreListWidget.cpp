// The "General" page: the size and folder checks, extension parsing, the ignore list and its choosers,
// the trash folder and what it hands to the desktop, and stored values shown. Runs under xvfb-run: only
// a real window system starts the desktop's opener.
#include "PxIgnoreListWidget.h"
#include "SettingsTestSupport.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

using namespace SettingsTest;

// The tests share one folder tree, made once by initTestCase() and not changed afterwards, while
// each test builds its own page. The name "gone" is deliberately not created: it stands for a
// missing path.
class tst_PxIgnoreListWidget : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_fixture;
    // Nothing in this class resets the recorded calls, and openFolderHandsOnlyFolders() expects
    // exactly one. A test added before it must therefore not open a folder through this stub.
    XdgOpenStub m_opener;

    // Gives the full path of a name in the fixture without creating it or checking that it exists.
    QString path(const QString &name) const { return m_fixture.filePath(name); }
    // May be called again on a page that is already visible, as storedValuesShown() does: the
    // refresh then loads the changed preferences.
    void show(PxIgnoreListWidget &page)
    {
        page.refresh();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    // Returns the texts in row order. A row whose tool tip is not its text adds an extra entry, so
    // a comparison with the expected paths fails and the message tells why.
    QStringList listed(PxIgnoreListWidget &page)
    {
        QStringList out;
        auto *list = find<QListWidget>(&page, "lwIgnoreList");
        for (int row = 0; row < list->count(); ++row) {
            out << list->item(row)->text();
            if (list->item(row)->toolTip() != list->item(row)->text())
                out << "tool tip differs";
        }
        return out;
    }

private slots:
    void initTestCase();

    void checkMinMaxValue_data();
    void checkMinMaxValue();
    void extensionsParsed_data();
    void extensionsParsed();
    void extensionModeKeepsRemovalMethod();
    void storedValuesShown_data();
    void storedValuesShown();
    void ignoreListAddRemoveClear();
    void trashFolderChooser();
    void openFolderHandsOnlyFolders();
};

void tst_PxIgnoreListWidget::initTestCase()
{
    // Qt's own dialogs are widgets inside this process, so a test can read and answer them. A
    // native chooser would be out of its reach.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_opener.install());
    // The folders come first because two of the files below go into docs. The space in "skip too"
    // is there for the URL check, where it has to be encoded.
    for (const char *folder : { "trash", "skip", "skip too", "docs" })
        QVERIFY(QDir(m_fixture.path()).mkdir(folder));
    // Opening for writing creates the files empty; only their names matter. README has no dot, and
    // launcher.desktop is a file that a desktop could run.
    for (const char *file : { "docs/README", "docs/notes.txt", "launcher.desktop" }) {
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

void tst_PxIgnoreListWidget::checkMinMaxValue_data()
{
    // The two sizes have different units, so the comparison has to convert: 1 MB counts as 1024
    // KB.
    QTest::addColumn<int>("minimumKb");
    QTest::addColumn<int>("maximumMb");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("trashFolder");
    QTest::addColumn<QString>("error");
    // Whether the sizes reach the preferences. This is separate from the error, because a missing
    // folder is reported after the sizes have been stored.
    QTest::addColumn<bool>("sizesWritten");

    const QString order = "The maximum file size cannot be less than the minimum file size.";
    const QString folder = "Please select the folder where the deleted files will be moved to.";
    // The maximum must be greater than the minimum, not just equal: 1 MB is 1024 KB, which is
    // refused against a minimum of 1024 KB. The row with 1023 KB is the first that passes.
    QTest::newRow("1024 KB, 1 MB: equal") << 1024 << 1 << "rbMoveToTrash"
                                          << "" << order << false;
    QTest::newRow("1025 KB, 1 MB") << 1025 << 1 << "rbMoveToTrash"
                                   << "" << order << false;
    QTest::newRow("1023 KB, 1 MB") << 1023 << 1 << "rbMoveToTrash"
                                   << "" << QString() << true;
    QTest::newRow("widest") << 0 << 100000 << "rbMoveToTrash"
                            << "" << QString() << true;
    // 100000 MB are 102400000 KB, well above the minimum of 10000000 KB, so the largest values
    // typed here still pass together.
    QTest::newRow("largest minimum") << 10000000 << 100000 << "rbMoveToTrash"
                                     << "" << QString() << true;
    // The check fails for want of a folder, yet the sizes 0 and 5 are stored.
    QTest::newRow("to no folder") << 0 << 5 << "rbMoveToFolder"
                                  << "" << folder << true;
    QTest::newRow("to a folder") << 0 << 5 << "rbMoveToFolder"
                                 << "trash" << QString() << true;
    // The folder is only required for rbMoveToFolder; the other two methods accept an empty one.
    QTest::newRow("permanently, no folder") << 0 << 5 << "rbRemovePermanently"
                                            << "" << QString() << true;
    // Both rules are broken here, as 2 MB equal 2048 KB and no folder is set. Only the size
    // message may appear, and nothing is stored.
    QTest::newRow("sizes checked first") << 2048 << 2 << "rbMoveToFolder"
                                         << "" << order << false;
}

void tst_PxIgnoreListWidget::checkMinMaxValue()
{
    QFETCH(int, minimumKb);
    QFETCH(int, maximumMb);
    QFETCH(QString, method);
    QFETCH(QString, trashFolder);
    QFETCH(QString, error);
    QFETCH(bool, sizesWritten);

    PxIgnoreListWidget page;
    // No row types 7 or 8, so finding them afterwards proves that the check wrote nothing.
    page.preferences.MinFileSize = 7;
    page.preferences.MaxFileSize = 8;
    // An empty name must stay empty: path() would turn it into the fixture folder itself, which
    // exists, and the missing folder would go unnoticed.
    page.preferences.TrashFolder = trashFolder.isEmpty() ? QString() : path(trashFolder);
    show(page);
    clickIndicator(find<QRadioButton>(&page, qPrintable(method)));
    typeInto(find<QSpinBox>(&page, "sbMinimumFileSize"), QString::number(minimumKb));
    typeInto(find<QSpinBox>(&page, "sbMaximumFileSize"), QString::number(maximumMb));
    // The spin boxes write nothing while they are edited.
    QCOMPARE(page.preferences.MinFileSize, 7ULL);

    // The driver has to exist before the check runs, because the error box is modal and the call
    // would not return until somebody closed it.
    ModalDriver driver;
    QCOMPARE(page.checkMinMaxValue(), error.isEmpty());
    QCOMPARE(driver.boxes.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(driver.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(driver.boxes[0].title, QString("Error"));
        QCOMPARE(driver.boxes[0].text, error);
    }
    QCOMPARE(page.preferences.MinFileSize, sizesWritten ? qulonglong(minimumKb) : 7ULL);
    QCOMPARE(page.preferences.MaxFileSize, sizesWritten ? qulonglong(maximumMb) : 8ULL);
}

void tst_PxIgnoreListWidget::extensionsParsed_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // What the field shows after typing and what is stored are checked apart: refused characters
    // never appear in the field, while surplus commas stay visible and are only dropped from the
    // list.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("empty parts dropped") << "linEditOnly"
                                         << ",,jpg,,png,"
                                         << ",,jpg,,png," << QStringList { "jpg", "png" };
    // Nothing is folded or made unique: JPG and jpg are separate entries, and the second jpg
    // stays.
    QTest::newRow("case and repeats kept") << "linEditIgnore"
                                           << "JPG,jpg,Png,jpg"
                                           << "JPG,jpg,Png,jpg" << QStringList { "JPG", "jpg", "Png", "jpg" };
    // The dot, the spaces, the asterisk and the semicolon are dropped while typing. The semicolon
    // does not separate, so "*.png;tif f" runs together into the single entry "pngtiff".
    QTest::newRow("dots, spaces and wildcards refused") << "linEditOnly"
                                                        << ".jp g,*.png;tif f"
                                                        << "jpg,pngtiff" << QStringList { "jpg", "pngtiff" };
    QTest::newRow("digits") << "linEditIgnore"
                            << "mp3,7z"
                            << "mp3,7z" << QStringList { "mp3", "7z" };
    // An emptied field must give an empty list, not a list with one empty extension, which is what
    // a plain split of an empty text gives.
    QTest::newRow("emptied") << "linEditOnly"
                             << ""
                             << "" << QStringList();
}

void tst_PxIgnoreListWidget::extensionsParsed()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, stored);

    PxIgnoreListWidget page;
    // Both lists start with an entry of their own, so a value written to the wrong one shows.
    page.preferences.OnlyFileType = { "heic" };
    page.preferences.IgnoreFileType = { "tmp" };
    show(page);
    const bool only = field == "linEditOnly";
    if (!only)
        clickIndicator(find<QRadioButton>(&page, "radBtnUgnore"));
    auto *edit = find<QLineEdit>(&page, qPrintable(field));
    // A disabled field would take no keys. The other mode has to be chosen first for
    // linEditIgnore, since the page starts with linEditOnly enabled.
    QVERIFY(edit->isEnabled());
    typeInto(edit, typed);

    QCOMPARE(edit->text(), shown);
    QCOMPARE(only ? page.preferences.OnlyFileType : page.preferences.IgnoreFileType, stored);
    // The list of the other mode keeps its entries.
    QCOMPARE(
        only ? page.preferences.IgnoreFileType : page.preferences.OnlyFileType, QStringList { only ? "tmp" : "heic" });
}

void tst_PxIgnoreListWidget::extensionModeKeepsRemovalMethod()
{
    PxIgnoreListWidget page;
    page.preferences.RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    page.preferences.TrashFolder = path("trash");
    show(page);
    auto *only = find<QLineEdit>(&page, "linEditOnly");
    auto *ignore = find<QLineEdit>(&page, "linEditIgnore");
    // ScanFileType is not set in this test: its default has to be the mode in which only the
    // listed types are scanned.
    QVERIFY(only->isEnabled());
    QVERIFY(!ignore->isEnabled());

    clickIndicator(find<QRadioButton>(&page, "radBtnUgnore"));
    QCOMPARE(page.preferences.ScanFileType, 1);
    QVERIFY(!only->isEnabled());
    QVERIFY(ignore->isEnabled());
    QVERIFY(!find<QRadioButton>(&page, "radBtnOnly")->isChecked());
    // Both groups of radio buttons keep one choice each.
    QVERIFY(find<QRadioButton>(&page, "rbMoveToFolder")->isChecked());
    QCOMPARE(page.preferences.RemovealMethod, PxIgnoreListPreferences::moveToFolder);

    // Now the other way round: a click on a removal method must not touch the extension mode. The
    // folder field is disabled as well, because it belongs to rbMoveToFolder.
    clickIndicator(find<QRadioButton>(&page, "rbMoveToTrash"));
    QVERIFY(find<QRadioButton>(&page, "radBtnUgnore")->isChecked());
    QVERIFY(!find<QLineEdit>(&page, "lineEdit")->isEnabled());
    clickIndicator(find<QRadioButton>(&page, "radBtnOnly"));
    QCOMPARE(page.preferences.ScanFileType, 0);
    QVERIFY(find<QRadioButton>(&page, "rbMoveToTrash")->isChecked());

    // HideSystemFile is true by default, so one click turns it off.
    clickIndicator(find<QCheckBox>(&page, "chkIgnoreSystemHidden"));
    QVERIFY(!page.preferences.HideSystemFile);
}

void tst_PxIgnoreListWidget::storedValuesShown_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("folderFieldEnabled");
    QTest::addColumn<int>("stored");

    QTest::newRow("recycle bin") << 0 << "rbMoveToTrash" << false << 0;
    QTest::newRow("permanently") << 1 << "rbRemovePermanently" << false << 1;
    QTest::newRow("to a folder") << 2 << "rbMoveToFolder" << true << 2;
    // A number without a button is shown as rbRemovePermanently and written back as 1; it does not
    // fall back to the recycle bin.
    QTest::newRow("7") << 7 << "rbRemovePermanently" << false << 1;
}

void tst_PxIgnoreListWidget::storedValuesShown()
{
    QFETCH(int, method);
    QFETCH(QString, button);
    QFETCH(bool, folderFieldEnabled);
    QFETCH(int, stored);

    // Shown twice: on the second showing the button is checked already and runs no slot.
    PxIgnoreListWidget page;
    for (int showing = 0; showing < 2; ++showing) {
        // The values are stored again for each showing because the first one changes some of them:
        // 7 becomes 1 and "b ak" becomes "bak". Without this the second pass would start from
        // corrected values.
        storeNumber(page.preferences.RemovealMethod, method);
        page.preferences.MinFileSize = 12;
        page.preferences.MaxFileSize = 345;
        page.preferences.TrashFolder = path("trash");
        page.preferences.IgnoreFileType = { "tmp", "b ak" };
        page.preferences.OnlyFileType = { "jpg", "png" };
        page.preferences.ScanFileType = 1;
        page.preferences.HideSystemFile = false;
        show(page);

        QVERIFY(find<QRadioButton>(&page, qPrintable(button))->isChecked());
        QCOMPARE(int(page.preferences.RemovealMethod), stored);
        QCOMPARE(find<QLineEdit>(&page, "lineEdit")->isEnabled(), folderFieldEnabled);
        QCOMPARE(find<QLineEdit>(&page, "lineEdit")->text(), path("trash"));
        QCOMPARE(find<QSpinBox>(&page, "sbMinimumFileSize")->value(), 12);
        QCOMPARE(find<QSpinBox>(&page, "sbMaximumFileSize")->value(), 345);
        QCOMPARE(find<QLineEdit>(&page, "linEditOnly")->text(), QString("jpg,png"));
        // Read back from the field: a space from a hand-edited file goes.
        QCOMPARE(page.preferences.IgnoreFileType, QStringList({ "tmp", "bak" }));
        QVERIFY(find<QRadioButton>(&page, "radBtnUgnore")->isChecked());
        // Mode 1 is stored, so the field for the other mode is filled with its list but disabled.
        QVERIFY(!find<QLineEdit>(&page, "linEditOnly")->isEnabled());
        QVERIFY(!find<QCheckBox>(&page, "chkIgnoreSystemHidden")->isChecked());
    }
}

void tst_PxIgnoreListWidget::ignoreListAddRemoveClear()
{
    PxIgnoreListWidget page;
    page.preferences.IgnorePathFile = { "/srv/old" };
    show(page);
    auto *list = find<QListWidget>(&page, "lwIgnoreList");
    auto *remove = find<QPushButton>(&page, "btnRemoveIgnore");
    auto *clear = find<QPushButton>(&page, "btnClear");
    ModalDriver driver;

    // The same folder twice is listed twice.
    driver.choose({ path("skip too") });
    driver.choose({ path("skip too") });
    // The answers are used in the order they are queued. This empty one stands for a cancelled
    // chooser, so three clicks add two entries.
    driver.choose({});
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(find<QPushButton>(&page, "btnAddIgnore"), Qt::LeftButton);
    QCOMPARE(driver.choosers.size(), 3);
    QCOMPARE(driver.choosers[0].title, QString("Select Folder"));
    QCOMPARE(driver.choosers[0].directory, QString("/"));
    QCOMPARE(driver.choosers[0].mode, QFileDialog::Directory);

    // A name without a dot must be selectable.
    driver.choose({ path("docs/README"), path("docs/notes.txt") });
    QTest::mouseClick(find<QPushButton>(&page, "btn_addFiles"), Qt::LeftButton);
    // Index 3, because the three folder choosers before it are recorded in the same list.
    QCOMPARE(driver.choosers[3].title, QString("Select Files"));
    QCOMPARE(driver.choosers[3].nameFilters, QStringList { "All Files (*)" });
    QCOMPARE(driver.choosers[3].mode, QFileDialog::ExistingFiles);
    QCOMPARE(driver.boxes.size(), 0);

    // New entries go to the end in the order they were chosen, after the one that was stored
    // already.
    const QStringList all { "/srv/old", path("skip too"), path("skip too"), path("docs/README"),
        path("docs/notes.txt") };
    QCOMPARE(page.preferences.IgnorePathFile, all);
    QCOMPARE(listed(page), all);
    // Removing needs a selected row, and adding entries must not select one. Clearing only needs a
    // list that is not empty.
    QVERIFY(!remove->isEnabled());
    QVERIFY(clear->isEnabled());

    // Row 2 is the second of the two equal entries. Removal has to go by row: removal by text
    // would take both and leave three entries instead of four.
    list->setCurrentRow(2);
    QVERIFY(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    const QStringList left { "/srv/old", path("skip too"), path("docs/README"), path("docs/notes.txt") };
    QCOMPARE(page.preferences.IgnorePathFile, left);
    QCOMPARE(listed(page), left);
    // The list still has four rows, but none may be selected after the removal, so a second click
    // cannot take a neighbour by accident.
    QVERIFY(!remove->isEnabled());

    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(page.preferences.IgnorePathFile.isEmpty());
    QCOMPARE(list->count(), 0);
    QVERIFY(!clear->isEnabled());
}

void tst_PxIgnoreListWidget::trashFolderChooser()
{
    PxIgnoreListWidget page;
    page.preferences.RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    page.preferences.TrashFolder = path("trash");
    show(page);
    auto *field = find<QLineEdit>(&page, "lineEdit");
    auto *select = find<QPushButton>(&page, "btn_selectPath");
    ModalDriver driver;

    // Cancelled: both the field and the stored folder stay.
    driver.choose({});
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(driver.choosers[0].title, QString("Select folder"));
    // The chooser opens in the folder named by the field, as long as that folder exists.
    QCOMPARE(driver.choosers[0].directory, path("trash"));
    QCOMPARE(field->text(), path("trash"));
    QCOMPARE(page.preferences.TrashFolder, path("trash"));

    driver.choose({ path("docs") });
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(field->text(), path("docs"));
    QCOMPARE(page.preferences.TrashFolder, path("docs"));

    // A field that names no folder starts the chooser at the root.
    page.preferences.TrashFolder = path("gone");
    // The page is visible already, so refresh() alone brings the new path into the field.
    page.refresh();
    driver.choose({});
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(driver.choosers[2].directory, QString("/"));
}

void tst_PxIgnoreListWidget::openFolderHandsOnlyFolders()
{
    // Without a window system the test fails instead of being skipped, so a wrong registration
    // does not pass unnoticed.
    QVERIFY2(XdgOpenStub::hasWindowSystem(), "needs a window system: registered in ctest under xvfb-run");
    PxIgnoreListWidget page;
    show(page);
    auto *open = find<QPushButton>(&page, "btn_openFolder");

    // A file (also one the desktop would run), a missing path, a relative one and an empty field open
    // nothing; then a folder, whose call is the only one the stub sees.
    for (const QString &text : { path("launcher.desktop"), path("gone"), QString("trash"), QString() }) {
        // Setting the preference and refreshing fills the field without a chooser. "trash" is the
        // name of a real fixture folder, but it is refused as a relative path.
        page.preferences.TrashFolder = text;
        page.refresh();
        QTest::mouseClick(open, Qt::LeftButton);
    }
    page.preferences.TrashFolder = path("skip too");
    page.refresh();
    QTest::mouseClick(open, Qt::LeftButton);

    // The space must arrive encoded, so the URL ends in "skip%20too".
    const QString folderUrl = QUrl::fromLocalFile(path("skip too")).toString(QUrl::FullyEncoded);
    // The opener runs as a process of its own, so its call turns up some time after the click.
    QTRY_COMPARE_WITH_TIMEOUT(m_opener.calls(), QStringList { XdgOpenStub::call(folderUrl) }, 20000);
    // The comparison above ends as soon as one call is there. This pause gives a late call from
    // one of the refused texts time to show up before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(m_opener.calls().size(), 1);
}

QTEST_MAIN(tst_PxIgnoreListWidget)
#include "tst_PxIgnoreListWidget.moc"
