// Removal from the results window, end to end on temporary trees: the batch by each method (the freedesktop
// trash with its .trashinfo, permanent, a move whose name is taken), the shortcut for the group shown first, a
// section's "Delete selected" and an item's "Delete this item", cancelling, the crash marker in
// preferences.cfg, closing during a removal, failures and their boxes with the system's reason in the user's
// language, the last-copy cases through every path,
// a folder group that lost one of its folders, and the removal-method menu.
#include "FailureText.h"
#include "ResultFormFixtures.h"
#include "ResultsFixtures.h"

#include "CustomProgressDialog.h"
#include "LogLines.h"
#include "RemovalLockFixtures.h"
#include "SharedConstants.h"
#include "SplitButton.h"
#include "TImageListView.h"
#include "Trash.h"
#include "WalkRecordOf.h"
#include "removal/RemovalLock.h"
#include "removal/TFileDeleter.h"

#include <QAbstractButton>
#include <QAction>
#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace formfixtures;

namespace
{
const QString trashQuestion = "Selected files will be moved into the Trash, and it may be permanently deleted "
                              "if the files' size is too large. Are you sure you want to delete them?";
const QString permanentQuestion = "The selected files will be permanently deleted, are you sure to delete?";
const QString someFailed = "Some files could not be deleted. Please check the error messages.";
const QString notTheKeptBytes = "The file's bytes differ from those of the copy that is kept.";

// The usage events of a feature sent so far (at most three are).
int usageEvents(const QString &feature)
{
    return QSettings(appBrand, appDisplayName).value("sentry/" + feature, 0).toInt();
}

// Notes how a removal starts, and with hold, holds the delete worker at its first pause for events (its tenth
// entry, or after its last when it has fewer), so a test can look at the window and the preferences file while
// files are being removed, and cancel in the middle.
class Holder
{
public:
    explicit Holder(ResultForm &window, bool hold = true)
    {
        QObject::connect(&window, &ResultForm::deletionStarting, &window, [this, &window, hold] {
            m_object = std::make_unique<QObject>();
            m_dialog = window.findChild<CustomProgressDialog *>();
            m_dialogShownAtStart = m_dialog && m_dialog->isVisible();
            if (!hold)
                return;
            m_object->moveToThread(window.findChild<QThread *>());
            QMetaObject::invokeMethod(
                m_object.get(),
                [this] {
                    m_entered.release();
                    m_release.acquire();
                },
                Qt::QueuedConnection);
        });
    }
    ~Holder() { release(); }
    bool waitEntered() { return m_entered.tryAcquire(1, 30000); }
    void release()
    {
        if (!m_released)
            m_release.release();
        m_released = true;
    }
    CustomProgressDialog *dialog() const { return m_dialog; }
    bool dialogShownAtStart() const { return m_dialogShownAtStart; }
    bool started() const { return m_object != nullptr; }

private:
    std::unique_ptr<QObject> m_object;
    QPointer<CustomProgressDialog> m_dialog;
    bool m_dialogShownAtStart = false;
    QSemaphore m_entered;
    QSemaphore m_release;
    bool m_released = false;
};
} // namespace

class tst_ResultFormDelete : public QObject
{
    Q_OBJECT

private:
    Sandbox sandbox;
    std::unique_ptr<TestTree> tree;
    bool ownLock = false;

    QString at(const QString &name) const { return tree->path(name); }
    // Copies of one file in the given folders, the bytes told apart by the name.
    QStringList copies(const QString &name, const QStringList &folders, int size = 700) const;
    // The store filled with count groups of two small copies, the second of each selected; returns those.
    QStringList selectedPairs(int count) const;
    static void setMethod(PxIgnoreListPreferences::PxRemovalMethod method, const QString &folder = QString());
    // Runs the removal started by act to its hand-back.
    static bool applied(ResultForm &window, const std::function<void()> &act);
    // The trash's info of a removed path: its Path= line, decoded; empty when none names it.
    QString trashedFrom(const QString &path) const;
    static QModelIndex fileRow(ResultForm &window, const QString &key, const QString &path);
    static void openMethodMenu(ResultForm &window);
    // Two groups of two, the second copy of each selected, removed by the batch, whose question is answered Yes
    // and its failure's box OK; m_seen holds what they showed. Null when the window did not open.
    std::unique_ptr<ResultForm> failedBatch(const QStringList &one, const QStringList &two);
    // The second copy of group ONE, selected, removed by "Delete this item" with the texts in language ("en" or
    // "de"), the failure's box answered OK; m_seen holds what it showed. prepare runs once the store holds the
    // group. False when the window did not open or the removal did not end.
    bool failedItem(const QStringList &one, const QString &language, const std::function<void()> &prepare = {});
    QList<Seen> m_seen;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchByEachMethod_data();
    void batchByEachMethod();
    void batchKeepsTheListAndItsChoice();
    void shortcutForTheGroupShownFirst_data();
    void shortcutForTheGroupShownFirst();
    void shortcutOnlyWhenEverySelectedFileIsShown();
    void sectionAndItemRemovals();
    void cancellingABatch();
    void aWindowDestroyedMidRemovalTakesNothingBack();
    void cancellingWhileTheLockIsHeld_data();
    void cancellingWhileTheLockIsHeld();
    void aLockThatCannotBeTakenIsToldOnce_data();
    void aLockThatCannotBeTakenIsToldOnce();
    void failuresShowTheirBoxes_data();
    void failuresShowTheirBoxes();
    void aFailedBatchSaysSo();
    void theProgressBoxGoesBeforeTheFailureBox_data();
    void theProgressBoxGoesBeforeTheFailureBox();
    void trashFailureCarriesItsReason();
    void failureGivesTheSystemsReason_data();
    void failureGivesTheSystemsReason();
    void aPathThroughALinkIsNamed_data();
    void aPathThroughALinkIsNamed();
    void refusalsInTheUsersLanguage_data();
    void refusalsInTheUsersLanguage();
    void everyRefusalIsTranslated();
    void questionNamesGroupsLeftWithoutCopy_data();
    void questionNamesGroupsLeftWithoutCopy();
    void lastCopyCases_data();
    void lastCopyCases();
    void folderGroupThatLostOneFolder();
    void copiesFoundGoneLeaveTheList_data();
    void copiesFoundGoneLeaveTheList();
    void moveToFolderWithoutAFolder();
    void choosingAMethodSwitchesBeforeAsking();
    void realNamesThatLookSimilar();
};

void tst_ResultFormDelete::initTestCase()
{
    QVERIFY(sandbox.setUp());
    ownLock = lockfixtures::ownRemovalLock();
}

void tst_ResultFormDelete::init()
{
    tree = std::make_unique<TestTree>();
    QVERIFY(tree->isValid());
    TFileData::instance()->clear();
    PxIgnoreListPreferences *prefs = PxPreferences::instance()->ignoreListPreferences;
    prefs->IgnorePathFile.clear();
    prefs->TrashFolder.clear();
    setMethod(PxIgnoreListPreferences::moveToTrash);
}

void tst_ResultFormDelete::cleanup()
{
    resultsfixtures::waitForPools();
    QCoreApplication::processEvents();
    TFileData::instance()->clear();
}

QStringList tst_ResultFormDelete::copies(const QString &name, const QStringList &folders, int size) const
{
    QStringList paths;
    for (const QString &folder : folders)
        paths << tree->write(folder + QLatin1Char('/') + name, QByteArray(size, char(qHash(name) % 26 + 'a')));
    return paths;
}

void tst_ResultFormDelete::setMethod(PxIgnoreListPreferences::PxRemovalMethod method, const QString &folder)
{
    PxIgnoreListPreferences *prefs = PxPreferences::instance()->ignoreListPreferences;
    prefs->RemovealMethod = method;
    prefs->TrashFolder = folder;
    PxPreferences::instance()->save();
}

bool tst_ResultFormDelete::applied(ResultForm &window, const std::function<void()> &act)
{
    QSignalSpy done(&window, &ResultForm::deletionApplied);
    act();
    return done.count() > 0 || done.wait(30000);
}

QString tst_ResultFormDelete::trashedFrom(const QString &path) const
{
    QDirIterator infos(sandbox.trash() + "/info", { "*.trashinfo" }, QDir::Files);
    while (infos.hasNext()) {
        QFile info(infos.next());
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("Path=")
                && QUrl::fromPercentEncoding(line.mid(5)) == QString::fromUtf8(QFile::encodeName(path)))
                return path;
        }
    }
    return QString();
}

bool tst_ResultFormDelete::failedItem(
    const QStringList &one, const QString &language, const std::function<void()> &prepare)
{
    m_seen.clear();
    QTranslator catalogue;
    if (language == "de") {
        if (!catalogue.load(QStringLiteral(LV_CATALOGUE_DIR "/Lokvista-win_de.qm")))
            return false;
        QCoreApplication::installTranslator(&catalogue);
    }
    const auto english = qScopeGuard([&catalogue] { QCoreApplication::removeTranslator(&catalogue); });
    fillStore({ { "ONE", one } }, { { "ONE", { one.at(1) } } });
    if (prepare)
        prepare();
    const auto window = openLoaded();
    if (!window)
        return false;
    Answerer answers;
    answers.button(QMessageBox::Ok);
    if (!applied(*window, [&] { window->onBtnDeletedClick(fileRow(*window, "ONE", one.at(1))); })
        || !QTest::qWaitFor([&answers] { return answers.done(); }, 30000))
        return false;
    m_seen = answers.seen;
    return true;
}

QModelIndex tst_ResultFormDelete::fileRow(ResultForm &window, const QString &key, const QString &path)
{
    return window.imageRows()->index(window.imageRows()->shownImageRowOf(key, path), 0);
}

void tst_ResultFormDelete::openMethodMenu(ResultForm &window)
{
    auto *button = child<SplitButton>(window, "btn_delete");
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 8, button->height() / 2));
}

std::unique_ptr<ResultForm> tst_ResultFormDelete::failedBatch(const QStringList &one, const QStringList &two)
{
    m_seen.clear();
    fillStore({ { "ONE", one }, { "TWO", two } }, { { "ONE", { one.at(1) } }, { "TWO", { two.at(1) } } });
    auto window = openLoaded();
    if (!window)
        return window;
    Answerer answers;
    answers.button(QMessageBox::Yes);
    answers.button(QMessageBox::Ok);
    const bool done
        = applied(*window, [&] { QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton); });
    if (done && !QTest::qWaitFor([&answers] { return answers.done(); }, 30000))
        qWarning("a box of the failed removal was never answered"); // the caller compares what was seen
    m_seen = answers.seen;
    return window;
}

void tst_ResultFormDelete::batchByEachMethod_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("question");
    QTest::newRow("trash") << 0 << QMessageBox::Yes << trashQuestion;
    QTest::newRow("permanent") << 1 << QMessageBox::Yes << permanentQuestion;
    QTest::newRow("move, a name taken") << 2 << QMessageBox::NoButton << QString();
    QTest::newRow("trash, answered No") << 0 << QMessageBox::No << trashQuestion;
    QTest::newRow("permanent, answered No") << 1 << QMessageBox::No << permanentQuestion;
}

void tst_ResultFormDelete::batchByEachMethod()
{
    QFETCH(int, method);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, question);
    const QStringList one = copies("one.dat", { "a", "b" });
    const QStringList two = copies("two.dat", { "a", "b", "c" }, 900);
    fillStore({ { "ONE", one }, { "TWO", two } }, { { "ONE", { one.at(1) } }, { "TWO", { two.at(2) } } });
    const QString target = at("removed");
    // The moved files' names are taken there already.
    tree->write("removed/one.dat", "other");
    tree->write("removed/two.dat", "other");
    setMethod(PxIgnoreListPreferences::PxRemovalMethod(method), method == 2 ? target : QString());
    const auto window = openLoaded();
    QVERIFY(window);

    Answerer answers;
    if (answer != QMessageBox::NoButton)
        answers.button(answer);
    Holder holder(*window);
    QSignalSpy done(window.get(), &ResultForm::deletionApplied);
    QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    QCOMPARE(answers.seen.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty()) {
        QCOMPARE(answers.seen.first().title, appDisplayName);
        QCOMPARE(answers.seen.first().text, question);
    }
    if (answer == QMessageBox::No) {
        QVERIFY(!holder.started());
        QVERIFY(QFileInfo::exists(one.at(1)) && QFileInfo::exists(two.at(2)));
        QCOMPARE(TFileData::instance()->selectedCount("ONE"), 1);
        QCOMPARE(preference("Common/deleteException").toInt(), 0);
        return;
    }
    QVERIFY(holder.started());
    QVERIFY(holder.dialogShownAtStart());
    holder.release();
    QVERIFY(done.wait(30000));

    QVERIFY(!QFileInfo::exists(one.at(1)) && !QFileInfo::exists(two.at(2)));
    QVERIFY(QFileInfo::exists(one.at(0)) && QFileInfo::exists(two.at(0)) && QFileInfo::exists(two.at(1)));
    if (method == 0) {
        QCOMPARE(trashedFrom(one.at(1)), one.at(1));
        QCOMPARE(trashedFrom(two.at(2)), two.at(2));
    } else if (method == 2) {
        QCOMPARE(readFile(target + "/one.dat"), QByteArray("other"));
        QCOMPARE(QDir(target).entryList(QDir::Files).size(), 4);
    } else {
        QCOMPARE(trashedFrom(one.at(1)), QString());
    }
    // ONE lost a copy and went; TWO keeps two copies and nothing selected.
    const GroupTables tables = TFileData::instance()->snapshot();
    QCOMPARE(tables.fileGroups, (QHash<QString, QStringList> { { "TWO", two.mid(0, 2) } }));
    QVERIFY(tables.selection.isEmpty());
    QTRY_VERIFY(window->isLoaded());
    QCOMPARE(window->groupRows()->rowCount(), 1);
    QTRY_COMPARE(labelText(*window, "lab_select"), QString("0"));
    QCOMPARE(preference("Common/deleteException").toInt(), 0);
    QVERIFY(!window->findChild<QThread *>());
}

// A batch's hand-back takes out what left, row runs at a time, and leaves the list as it was: no reset, the chosen
// group stays chosen with the files it still has.
void tst_ResultFormDelete::batchKeepsTheListAndItsChoice()
{
    const QStringList gone = copies("gone.dat", { "a", "b" });
    const QStringList kept = copies("kept.dat", { "a", "b", "c" }, 900);
    const QStringList other = copies("other.dat", { "a", "b" }, 300);
    fillStore({ { "GONE", gone }, { "KEPT", kept }, { "OTHER", other } },
        { { "GONE", { gone.at(1) } }, { "KEPT", { kept.at(1) } } });
    setMethod(PxIgnoreListPreferences::removePermanently);
    const auto window = openLoaded();
    QVERIFY(window);
    auto *list = child<TImageListView>(*window, "listView");
    list->selectionModel()->setCurrentIndex(window->groupRows()->index(window->groupRows()->shownGroupRowOf("KEPT"), 0),
        QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(window->imageRows()->rowCount(), 3);
    QSignalSpy groupResets(window->groupRows(), &QAbstractItemModel::modelReset);
    QSignalSpy groupRemovals(window->groupRows(), &QAbstractItemModel::rowsRemoved);

    Answerer answers;
    answers.button(QMessageBox::Yes);
    QVERIFY(applied(*window, [&] { QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton); }));
    QCOMPARE(groupResets.count(), 0);
    QCOMPARE(groupRemovals.count(), 1);
    QStringList keys;
    for (const GroupItem &item : window->groupRows()->shownGroups())
        keys << item.key;
    keys.sort();
    QCOMPARE(keys, QStringList({ "KEPT", "OTHER" }));
    QCOMPARE(list->currentIndex().data(TImageModel::KeyRole).toString(), QString("KEPT"));
    QCOMPARE(list->currentIndex().data(TImageModel::FileCountRole).toInt(), 2);
    QCOMPARE(window->imageRows()->rowCount(), 2);
    QCOMPARE(window->imageRows()->shownImageRowOf("KEPT", kept.at(1)), -1);
    QTRY_COMPARE(labelText(*window, "lab_select"), QString("0"));
}

void tst_ResultFormDelete::shortcutForTheGroupShownFirst_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("question");
    QTest::newRow("trash asks nothing") << 0 << QString();
    QTest::newRow("permanent asks") << 1 << permanentQuestion;
    QTest::newRow("move asks nothing") << 2 << QString();
}

void tst_ResultFormDelete::shortcutForTheGroupShownFirst()
{
    QFETCH(int, method);
    QFETCH(QString, question);
    const QStringList photos = copies("p.dat", { "a", "b", "c" });
    const QStringList other = copies("o.dat", { "a", "b" });
    fillStore({ { "PHOTO", photos }, { "OTHER", other } }, { { "PHOTO", photos.mid(1) } });
    setMethod(PxIgnoreListPreferences::PxRemovalMethod(method), at("removed"));
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::Yes);
    Holder holder(*window, false);
    QVERIFY(applied(*window, [&] { QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton); }));
    // A group's removal shows progress only once it takes a while.
    QVERIFY(holder.started());
    QVERIFY(!holder.dialogShownAtStart());
    QCOMPARE(answers.seen.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QCOMPARE(answers.seen.first().text, question);
    QVERIFY(!QFileInfo::exists(photos.at(1)) && !QFileInfo::exists(photos.at(2)));
    QVERIFY(QFileInfo::exists(photos.at(0)));
    QCOMPARE(TFileData::instance()->groupFiles("PHOTO"), QStringList());
    QCOMPARE(TFileData::instance()->groupFiles("OTHER"), other);
    QCOMPARE(window->groupRows()->rowCount(), 1);
}

void tst_ResultFormDelete::shortcutOnlyWhenEverySelectedFileIsShown()
{
    const QStringList photos = copies("p.png", { "a", "b" });
    const QString edit = tree->write("c/p.png", "an edit of the picture");
    fillStore(
        { { "PHOTO", { photos.at(0), photos.at(1), edit + "_simlar_80" } } }, { { "PHOTO", { photos.at(1), edit } } });
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.menu("Show Only Duplicate Files");
    QTest::mouseClick(child<QPushButton>(*window, "btnFilterMenu"), Qt::LeftButton);
    QCOMPARE(window->imageRows()->rowCount(), 2);

    // The edit is selected but hidden: the group's own removal would leave it, so the batch removes both, as
    // the totals said, after its question.
    answers.button(QMessageBox::Yes);
    QVERIFY(applied(*window, [&] { QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton); }));
    QCOMPARE(answers.seen.last().text, trashQuestion);
    QVERIFY(!QFileInfo::exists(photos.at(1)));
    QVERIFY(!QFileInfo::exists(edit));
    QVERIFY(QFileInfo::exists(photos.at(0)));
}

void tst_ResultFormDelete::sectionAndItemRemovals()
{
    const QStringList photos = copies("p.dat", { "a", "b", "c", "d" });
    const QStringList other = copies("o.dat", { "a", "b" });
    fillStore({ { "PHOTO", photos }, { "OTHER", other } },
        { { "PHOTO", { photos.at(1), photos.at(2) } }, { "OTHER", { other.at(1) } } });
    const auto window = openLoaded();
    QVERIFY(window);
    auto *list = child<TImageListView>(*window, "listView");
    auto *grid = child<TImageListView>(*window, "iconView");
    // Both groups chosen: two sections.
    list->selectionModel()->select(QItemSelection(window->groupRows()->index(0, 0), window->groupRows()->index(1, 0)),
        QItemSelectionModel::Select);
    QTRY_COMPARE(grid->sectionLayouts().size(), 2);
    const int photoSection = grid->sectionLayouts().at(0).key == "PHOTO" ? 0 : 1;

    // "Delete selected" of the PHOTO section: only its checked files, never those of OTHER.
    Answerer answers;
    answers.menu("Delete selected");
    const QRect header
        = grid->sectionLayouts().at(photoSection).headerRect.translated(0, -grid->verticalScrollBar()->value());
    QVERIFY(applied(*window, [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(header.right() - 65, header.top() + 15));
    }));
    QVERIFY(!QFileInfo::exists(photos.at(1)) && !QFileInfo::exists(photos.at(2)));
    QVERIFY(QFileInfo::exists(other.at(1)));
    QCOMPARE(TFileData::instance()->groupFiles("PHOTO"), QStringList({ photos.at(0), photos.at(3) }));
    QCOMPARE(TFileData::instance()->selectedFiles("OTHER"), QStringList({ other.at(1) }));
    QCOMPARE(window->imageRows()->shownImageRowOf("PHOTO", photos.at(1)), -1);
    QCOMPARE(window->groupRows()->groupItemOf("PHOTO").fileCount, 2);
    QVERIFY(answers.seen.size() == 1);

    // "Delete this item" on one unselected file: it goes and joins the ignore list; nothing is asked.
    const QModelIndex row = fileRow(*window, "PHOTO", photos.at(3));
    QVERIFY(row.isValid());
    answers.menu("Delete this item");
    const QRect cell = grid->visualRect(row);
    QVERIFY(applied(*window, [&] {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &menu);
    }));
    QVERIFY(!QFileInfo::exists(photos.at(3)));
    QCOMPARE(PxPreferences::instance()->ignoreListPreferences->IgnorePathFile, QStringList({ photos.at(3) }));
    QCOMPARE(TFileData::instance()->groupFiles("PHOTO"), QStringList());
    QCOMPARE(window->groupRows()->groupRowOf("PHOTO"), -1);
    QCOMPARE(answers.seen.size(), 2);
}

QStringList tst_ResultFormDelete::selectedPairs(int count) const
{
    QStringList selected;
    QList<std::pair<QString, QStringList>> groups;
    QHash<QString, QStringList> selection;
    for (int i = 0; i < count; ++i) {
        const QString key = QString::number(i);
        const QStringList pair = copies(QString("f%1.dat").arg(i), { "keep", "copy" }, 64);
        groups.append({ key, pair });
        selection.insert(key, { pair.at(1) });
        selected << pair.at(1);
    }
    fillStore(groups, selection);
    return selected;
}

void tst_ResultFormDelete::cancellingABatch()
{
    const QStringList selected = selectedPairs(300);
    setMethod(PxIgnoreListPreferences::removePermanently);
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::Yes);
    Holder holder(*window);
    QSignalSpy done(window.get(), &ResultForm::deletionApplied);
    QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    QVERIFY(holder.waitEntered());

    // Mid-batch: the crash marker is on disk, and the window will not close under the worker.
    QCOMPARE(preference("Common/deleteException").toInt(), 1);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(holder.dialog() && holder.dialog()->isVisible());
    QTest::mouseClick(holder.dialog()->findChild<QPushButton *>(), Qt::LeftButton);
    holder.release();
    QVERIFY(done.wait(30000));

    int removed = 0;
    for (const QString &path : std::as_const(selected))
        removed += QFileInfo::exists(path) ? 0 : 1;
    // The cancel is let in at the worker's next pause, after ten more entries at most. Where the lock is the
    // user's one, another removal may hold it, and the wait for it is the first pause: nothing removed.
    QVERIFY2(removed == 10 || removed == 20 || (!ownLock && removed == 0), qPrintable(QString::number(removed)));
    int stillSelected = 0;
    for (const QStringList &paths : TFileData::instance()->snapshot().selection)
        stillSelected += int(paths.size());
    QCOMPARE(stillSelected, 300 - removed);
    QTRY_COMPARE(labelText(*window, "lab_select"), QString::number(300 - removed));
    QCOMPARE(preference("Common/deleteException").toInt(), 0);
    // A cancelled batch says nothing of the entries it never tried.
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY(window->close());
}

// A window destroyed while its removal runs (closing is refused, but the program may still end it) stops the worker
// at its next pause and joins its thread: the crash marker is cleared, and nothing of the removal comes back, to the
// store nor to the window that is gone, even when the worker's end was already on its way.
void tst_ResultFormDelete::aWindowDestroyedMidRemovalTakesNothingBack()
{
    selectedPairs(300);
    setMethod(PxIgnoreListPreferences::removePermanently);
    auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::Yes);
    Holder holder(*window);
    int applied = 0;
    connect(window.get(), &ResultForm::deletionApplied, this, [&applied] { ++applied; });
    QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    QVERIFY(holder.waitEntered());
    QCOMPARE(preference("Common/deleteException").toInt(), 1);

    holder.release();
    window.reset();
    QTest::qWait(200);
    QCOMPARE(applied, 0);
    QCOMPARE(preference("Common/deleteException").toInt(), 0);
    const GroupTables tables = TFileData::instance()->snapshot();
    QCOMPARE(tables.fileGroups.size(), 300);
    QCOMPARE(tables.selection.size(), 300);
}

// The lock is held: by another removal (this user's, or another user's, as root's window beside the user's), or by
// another user's socket that is no removal. An item's removal waits on the worker's thread; its progress dialog
// shows at once and says what it waits for, whose it is, while the window stays responsive; Cancel ends the wait
// whatever holds the name: nothing removed, no failure box, the file still selected and shown.
void tst_ResultFormDelete::cancellingWhileTheLockIsHeld_data()
{
    QTest::addColumn<int>("mode"); // -1: a removal of this process
    QTest::addColumn<QString>("told"); // %1 the lock's name, %2 the holder's process
    QTest::newRow("another removal of the user's")
        << -1 << "Waiting for the removal of user id 0 (process %2) to finish...";
    QTest::newRow("another user's removal") << int(lockfixtures::OtherUsersLock::Answering)
                                            << "Waiting for the removal of user id 65534 (process %2) to finish...";
    QTest::newRow("another user's listener that does not answer")
        << int(lockfixtures::OtherUsersLock::Silent)
        << "The removal lock %1 is held by a program of user id 65534 that does not answer as a removal of this "
           "program does. Waiting for it to let go...";
    QTest::newRow("another user's socket, not listening")
        << int(lockfixtures::OtherUsersLock::NotListening)
        << "The removal lock %1 is held by a socket of user id 65534 that does not listen: it is not a removal of "
           "this program. Waiting for it to let go...";
    QTest::newRow("another user's socket, its queue full")
        << int(lockfixtures::OtherUsersLock::QueueFull)
        << "The removal lock %1 is held by a socket of user id 65534 whose queue is full: it is not a removal of "
           "this program. Waiting for it to let go...";
}

void tst_ResultFormDelete::cancellingWhileTheLockIsHeld()
{
    QFETCH(int, mode);
    QFETCH(QString, told);
    if (!ownLock)
        QSKIP(lockfixtures::lockSkipReason());
    RemovalLock own;
    std::unique_ptr<lockfixtures::OtherUsersLock> other;
    pid_t holderPid = ::getpid();
    if (mode < 0) {
        told.replace("user id 0", "user id " + QString::number(::geteuid()));
        QCOMPARE(own.tryTake(), RemovalLock::Held);
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root, to hold the lock's name as another user");
        other = std::make_unique<lockfixtures::OtherUsersLock>(lockfixtures::OtherUsersLock::Mode(mode));
        QVERIFY(other->isValid());
        holderPid = other->pid();
    }
    told.replace("%1", RemovalLock::displayName()).replace("%2", QString::number(holderPid));
    const QStringList pair = copies("f.dat", { "keep", "copy" });
    fillStore({ { "F", pair } }, { { "F", { pair.at(1) } } });
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    Holder holder(*window, false);
    QSignalSpy done(window.get(), &ResultForm::deletionApplied);
    window->onBtnDeletedClick(fileRow(*window, "F", pair.at(1)));
    QVERIFY(holder.started());
    QTRY_VERIFY(holder.dialog() && holder.dialog()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(holder.dialog()->labelText(), told, 4 * RemovalLock::notARemovalAfterMs);
    // Laid out as while it deletes, no progress value asking for it: the button below the bar.
    const QRect bar = holder.dialog()->findChild<QProgressBar *>()->geometry();
    QVERIFY(holder.dialog()->findChild<QPushButton *>()->geometry().top() > bar.bottom());
    QVERIFY(QFileInfo::exists(pair.at(1)));
    QTest::mouseClick(holder.dialog()->findChild<QPushButton *>(), Qt::LeftButton);
    QVERIFY(done.wait(30000));

    QVERIFY(QFileInfo::exists(pair.at(1)));
    QCOMPARE(TFileData::instance()->selectedFiles("F"), QStringList({ pair.at(1) }));
    QVERIFY(fileRow(*window, "F", pair.at(1)).isValid());
    QVERIFY(PxPreferences::instance()->ignoreListPreferences->IgnorePathFile.isEmpty());
    QCOMPARE(preference("Common/deleteException").toInt(), 0);
    QVERIFY(answers.seen.isEmpty());
}

// A removal that cannot take the removal lock (no Unix socket can be made) removes nothing: the files, the groups
// and the selection stay as they were, and one box says why for the whole run, where the lock is and the system's
// reason, in the user's language; never one line per file.
void tst_ResultFormDelete::aLockThatCannotBeTakenIsToldOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::newRow("a batch") << "batch"
                             << "en";
    QTest::newRow("an item, in German") << "item"
                                        << "de";
}

void tst_ResultFormDelete::aLockThatCannotBeTakenIsToldOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, language);
    if (!lockfixtures::inSocketlessChild()) {
        // The platform without this process's screen file, which went once the application was made: the child
        // makes its own.
        QProcessEnvironment platform;
        platform.insert("QT_QPA_PLATFORM", QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).section(':', 0, 0));
        const testchild::ChildRun child = lockfixtures::runWithoutUnixSockets(platform);
        QVERIFY2(child.exitCode == 0, child.output.constData());
        return;
    }
    const QStringList one = copies("one.dat", { "a", "b" });
    const QStringList two = copies("two.dat", { "a", "b" });
    LogLines log;
    std::unique_ptr<ResultForm> window;
    if (kind == "batch") {
        window = failedBatch(one, two);
        QVERIFY(window);
        QCOMPARE(m_seen.size(), 2); // the batch's question, then the one box
        m_seen.removeFirst();
    } else {
        QVERIFY(failedItem(one, language));
        QCOMPARE(m_seen.size(), 1);
    }

    QTranslator catalogue;
    if (language == "de") {
        QVERIFY(catalogue.load(QStringLiteral(LV_CATALOGUE_DIR "/Lokvista-win_de.qm")));
        QCoreApplication::installTranslator(&catalogue);
    }
    const auto english = qScopeGuard([&catalogue] { QCoreApplication::removeTranslator(&catalogue); });
    const QString text = failureText::forUser(RemovalReason::LockNotTaken, { RemovalLock::displayName() }) + ' '
        + QCoreApplication::translate("ResultForm", "The system's reason: %1.").arg(failureText::forUser(EACCES));
    QCOMPARE(m_seen.constFirst().title, QCoreApplication::translate("ResultForm", "Delete Failed"));
    QCOMPARE(m_seen.constFirst().text, text);
    if (language == "en") {
        QCOMPARE(text,
            "Nothing was removed: the removal lock " + RemovalLock::displayName()
                + " cannot be taken. The system's reason: permission was denied.");
    } else {
        QVERIFY2(!text.contains("Nothing was removed"), qPrintable(text));
    }
    QVERIFY(m_seen.constFirst().details.isEmpty());

    for (const QString &path : one + two)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(TFileData::instance()->groupFiles("ONE"), one);
    QCOMPARE(TFileData::instance()->selectedFiles("ONE"), QStringList({ one.at(1) }));
    if (kind == "batch") {
        QCOMPARE(TFileData::instance()->groupFiles("TWO"), two);
        QCOMPARE(TFileData::instance()->selectedFiles("TWO"), QStringList({ two.at(1) }));
        QTRY_COMPARE(labelText(*window, "lab_select"), QString("2"));
    }
    QVERIFY(PxPreferences::instance()->ignoreListPreferences->IgnorePathFile.isEmpty());
    QCOMPARE(preference("Common/deleteException").toInt(), 0);
    const QStringList lines = log.taken();
    QCOMPARE(lines.filter(RemovalLock::displayName()).filter("[TImageDeleteWorker]").size(), 1);
}

void tst_ResultFormDelete::failuresShowTheirBoxes_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    // A pipe is no file: the removal refuses it before anything is read.
    QTest::newRow("a pipe where the file was") << "pipe" << QString("The item is not a file.");
    // With the system's reason for the folder it could not make.
    QTest::newRow("the move's target became a file")
        << "target" << QString("The target folder cannot be created. Moving to the folder failed: Not a directory.");
    QTest::newRow("markup in the path") << "markup" << QString("The item is not a file.");
}

void tst_ResultFormDelete::failuresShowTheirBoxes()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    // A folder named like an image tag: rendered as rich text, the box would read /dev/zero for ever.
    const QString folder = what == "markup" ? QStringLiteral("t/<img src=\"/dev/zero\">") : QStringLiteral("b");
    const QStringList pair = copies("f.dat", { "a", folder });
    fillStore({ { "F", pair } }, {});
    if (what == "target") {
        setMethod(PxIgnoreListPreferences::moveToFolder, tree->write("not a folder", "x"));
    } else {
        QVERIFY(QFile::remove(pair.at(1)));
        QCOMPARE(mkfifo(QFile::encodeName(pair.at(1)).constData(), 0600), 0);
    }
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::Ok);
    QVERIFY(applied(*window, [&] { window->onBtnDeletedClick(fileRow(*window, "F", pair.at(1))); }));
    QTRY_VERIFY(answers.done());
    const Seen &box = answers.seen.first();
    QCOMPARE(box.title, QString("Delete Failed"));
    QCOMPARE(box.text, QString("Failed to delete the file: %1\n%2").arg(pair.at(1), reason));
    QCOMPARE(box.format, Qt::PlainText);
    QVERIFY(QFileInfo::exists(pair.at(0)));
    QVERIFY(QFileInfo(pair.at(1)).exists());
    QCOMPARE(TFileData::instance()->groupFiles("F"), pair);
    QVERIFY(fileRow(*window, "F", pair.at(1)).isValid());
}

void tst_ResultFormDelete::aFailedBatchSaysSo()
{
    const QStringList one = copies("one.dat", { "a", "b" });
    const QStringList two = copies("two.dat", { "a", "b" });
    for (const QString &path : { one.at(1), two.at(1) }) {
        QVERIFY(QFile::remove(path));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    LogLines log;
    const auto window = failedBatch(one, two);
    QVERIFY(window);
    QCOMPARE(m_seen.size(), 2);
    const Seen &box = m_seen.at(1);
    QCOMPARE(box.title, QString("Delete Failed"));
    QCOMPARE(box.text, someFailed);
    QVERIFY(box.details.contains(one.at(1) + ": The item is not a file."));
    QVERIFY(box.details.contains(two.at(1) + ": The item is not a file."));
    // Nothing was removed, and the log says so.
    QVERIFY(log.taken().contains("[TResultForm]: Successfully deleted: [0]. Failed to delete: [2]."));
    // What failed stays, selected.
    QCOMPARE(TFileData::instance()->selectedFiles("ONE"), QStringList({ one.at(1) }));
    QTRY_COMPARE(labelText(*window, "lab_select"), QString("2"));
}

void tst_ResultFormDelete::theProgressBoxGoesBeforeTheFailureBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("batch") << "batch";
    QTest::newRow("group") << "group";
}

// Every move fails (the target folder is a file), and nothing is asked first. The removal is held until its
// progress box is on screen (a group's shows after its delay), then let go: while "Delete Failed" is open, the
// progress box is not, though its deferred delete waits for the failure box's own loop.
void tst_ResultFormDelete::theProgressBoxGoesBeforeTheFailureBox()
{
    QFETCH(QString, kind);
    QStringList folders;
    for (int i = 0; i < 13; ++i)
        folders << QString("f%1").arg(i);
    const QStringList one = copies("one.dat", folders);
    const QStringList two = copies("two.dat", { "a", "b" }, 900);
    fillStore({ { "ONE", one }, { "TWO", two } }, { { "ONE", one.mid(1) }, { "TWO", { two.at(1) } } });
    setMethod(PxIgnoreListPreferences::moveToFolder, tree->write("not a folder", "x"));
    const auto window = openLoaded();
    QVERIFY(window);
    QCOMPARE(window->imageRows()->index(0, 0).data(TImageModel::KeyRole).toString(), QString("ONE"));

    QString title;
    int progressBoxesShown = -1;
    QTimer look;
    look.setInterval(5);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !title.isEmpty())
            return;
        title = box->windowTitle();
        progressBoxesShown = 0;
        for (const QWidget *widget : QApplication::topLevelWidgets())
            progressBoxesShown += qobject_cast<const CustomProgressDialog *>(widget) && widget->isVisible();
        QMetaObject::invokeMethod(box, &QMessageBox::reject, Qt::QueuedConnection);
    });
    look.start();
    Holder holder(*window);
    QSignalSpy done(window.get(), &ResultForm::deletionApplied);
    if (kind == "batch")
        QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    else
        window->onMenuDeleteGroup("ONE", 0, int(one.size()));
    QVERIFY(holder.waitEntered());
    QTRY_VERIFY(holder.dialog() && holder.dialog()->isVisible());
    holder.release();
    QVERIFY(done.count() > 0 || done.wait(30000));
    QCOMPARE(title, QString("Delete Failed"));
    QCOMPARE(progressBoxesShown, 0);
    QVERIFY(QFileInfo::exists(one.at(1)) && QFileInfo::exists(two.at(1)));
}

// A trash that refuses one file with words but no errno, and moves the other: the boxes keep their fixed texts,
// say the reason is unknown and carry the words in their details; the log counts files removed and failed.
void tst_ResultFormDelete::trashFailureCarriesItsReason()
{
    const QString refusal = "Trashing on system internal mounts is not supported";
    struct RefusingTrash final : ITrash {
        QByteArray refused;
        QString said;
        TrashOutcome moveToTrash(const TrashItem &item) override
        {
            TrashOutcome outcome;
            if (item.path != refused)
                outcome.trashed = ::unlinkat(item.folder, item.name.constData(), 0) == 0;
            else
                outcome.error = said;
            return outcome;
        }
    } trash;
    const QStringList one = copies("one.dat", { "a", "b" });
    const QStringList two = copies("two.dat", { "a", "b" }, 900);
    trash.refused = QFile::encodeName(one.at(1));
    trash.said = refusal;
    Trash::setOverride(&trash);
    const auto restore = qScopeGuard([] { Trash::setOverride(nullptr); });
    QSettings(appBrand, appDisplayName).remove("sentry/" + featureDeletedFailed);
    LogLines log;
    const auto window = failedBatch(one, two);
    QVERIFY(window);
    QCOMPARE(m_seen.size(), 2);
    QCOMPARE(m_seen.at(1).text, someFailed);
    // The trash's English words stay in the log.
    const QString line = QString("%1: An unknown error occurred while deleting the file.").arg(one.at(1));
    QCOMPARE(m_seen.at(1).details, line);
    QVERIFY(!QFileInfo::exists(two.at(1)));
    QVERIFY(QFileInfo::exists(one.at(1)));
    QVERIFY(log.taken().contains("[TResultForm]: Successfully deleted: [1]. Failed to delete: [1]."));
    QCOMPARE(usageEvents(featureDeletedFailed), 1);

    // The same file alone, through its item: its own box, the same words. The batch's outcome rebuilds the group's
    // rows on the pool, and a click on a row not shown yet is no click.
    QTRY_VERIFY(fileRow(*window, "ONE", one.at(1)).isValid());
    Answerer again;
    again.button(QMessageBox::Ok);
    QVERIFY(applied(*window, [&] { window->onBtnDeletedClick(fileRow(*window, "ONE", one.at(1))); }));
    QTRY_VERIFY(again.done());
    QCOMPARE(again.seen.size(), 1);
    QCOMPARE(again.seen.first().text,
        QString("Failed to delete the file: %1\nAn unknown error occurred while deleting the file.").arg(one.at(1)));
    QCOMPARE(again.seen.first().details, line);
    QVERIFY(QFileInfo::exists(one.at(1)));
}

// A removal the system refused says why in the user's language, in the box and its details, as the settings box
// says why a save failed; the system's own words go to the log. The refusals come from the permanent removal's
// system call (a test build's hook), from the trash's test seam, and, where volumes can be mounted, for real: a
// read-only bind mount of the copy's folder, and a volume of its own that is read-only or has no trash.
void tst_ResultFormDelete::failureGivesTheSystemsReason_data()
{
    QTest::addColumn<int>("method");
    // "hook", "trash", or a real mount of the copy's folder: "read-only bind", "read-only volume", "no trash there"
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reason");
    struct Case {
        const char *name;
        int method;
        const char *cause;
        int systemError;
        const char *english;
        const char *german;
    };
    const Case cases[] = {
        { "for good, read-only volume", 1, "hook", EROFS, "Deletion failed: the volume is read-only.",
            "Löschen fehlgeschlagen: der Datenträger ist schreibgeschützt." },
        { "for good, file in use", 1, "hook", EBUSY, "Deletion failed: the file is in use.",
            "Löschen fehlgeschlagen: die Datei wird gerade verwendet." },
        { "for good, disk error", 1, "hook", EIO, "Deletion failed: the disk reported a read or write error.",
            "Löschen fehlgeschlagen: der Datenträger meldete einen Lese- oder Schreibfehler." },
        { "trash, permission", 0, "trash", EACCES, "Moving to the trash failed: permission was denied.",
            "Verschieben in den Papierkorb fehlgeschlagen: der Zugriff wurde verweigert." },
        { "trash, no space", 0, "trash", ENOSPC, "Moving to the trash failed: there is no space left on the volume.",
            "Verschieben in den Papierkorb fehlgeschlagen: auf dem Datenträger ist kein Platz mehr frei." },
        { "trash, another volume", 0, "trash", EXDEV,
            "Moving to the trash failed: the trash cannot take files from this volume.",
            "Verschieben in den Papierkorb fehlgeschlagen: der Papierkorb kann keine Dateien von diesem Datenträger "
            "aufnehmen." },
        { "for good, read-only bind mount", 1, "read-only bind", EROFS, "Deletion failed: the volume is read-only.",
            "Löschen fehlgeschlagen: der Datenträger ist schreibgeschützt." },
        { "trash, volume without a trash", 0, "no trash there", EXDEV,
            "Moving to the trash failed: the trash cannot take files from this volume.",
            "Verschieben in den Papierkorb fehlgeschlagen: der Papierkorb kann keine Dateien von diesem Datenträger "
            "aufnehmen." },
        { "trash, read-only volume", 0, "read-only volume", EROFS,
            "Moving to the trash failed: the volume is read-only.",
            "Verschieben in den Papierkorb fehlgeschlagen: der Datenträger ist schreibgeschützt." },
    };
    for (const Case &c : cases) {
        QTest::addRow("%s, English", c.name) << c.method << c.cause << c.systemError << "en" << c.english;
        QTest::addRow("%s, German", c.name)
            << c.method << c.cause << c.systemError << "de" << QString::fromUtf8(c.german);
    }
}

void tst_ResultFormDelete::failureGivesTheSystemsReason()
{
    QFETCH(int, method);
    QFETCH(QString, cause);
    QFETCH(int, systemError);
    QFETCH(QString, language);
    QFETCH(QString, reason);
    if (cause == "hook") {
#ifndef LV_TEST_HOOKS
        QSKIP("the permanent removal fails on demand only in a test build (LV_TEST_HOOKS)");
#endif
        qputenv("LV_TEST_REMOVE_ERRNO", QByteArray::number(systemError));
    }
    const auto noHook = qScopeGuard([] { qunsetenv("LV_TEST_REMOVE_ERRNO"); });
    const QString words = "Error trashing file: the system's own words";
    struct RefusingTrash final : ITrash {
        QString words;
        int code = 0;
        TrashOutcome moveToTrash(const TrashItem &) override
        {
            TrashOutcome outcome;
            outcome.error = words;
            outcome.systemError = code;
            return outcome;
        }
    } trash;
    trash.words = words;
    trash.code = systemError;
    if (cause == "trash")
        Trash::setOverride(&trash);
    const auto realTrash = qScopeGuard([] { Trash::setOverride(nullptr); });

    // The copy in b is the one to remove; b is mounted first where the case asks for it.
    const QByteArray folder = QFile::encodeName(at("b"));
    QVERIFY(QDir().mkpath(at("b")));
    const bool mounted = cause != "hook" && cause != "trash";
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(folder.constData(), MNT_DETACH);
    });
    if (mounted
        && (cause == "read-only bind" ? ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr)
                                      : ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k"))
            != 0)
        QSKIP("no volume can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
    const QStringList one = copies("f18.dat", { "a", "b" });
    if (cause == "no trash there") // the volume's trash folder cannot be made: a file holds its name
        tree->write(QStringLiteral("b/.Trash-%1").arg(::geteuid()));
    if (cause == "read-only bind")
        QCOMPARE(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    if (cause == "read-only volume")
        QCOMPARE(::mount("tmpfs", folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);

    setMethod(PxIgnoreListPreferences::PxRemovalMethod(method));
    LogLines log;
    QVERIFY(failedItem(one, language));

    QCOMPARE(m_seen.size(), 1);
    const QString failed
        = language == "de" ? "Die Datei konnte nicht gelöscht werden: %1" : "Failed to delete the file: %1";
    QCOMPARE(m_seen.first().text, failed.arg(one.at(1)) + '\n' + reason);
    QCOMPARE(m_seen.first().details, one.at(1) + ": " + reason);
    QVERIFY(QFileInfo::exists(one.at(1)));
    const QStringList lines = log.taken();
    if (method == TFileDeleter::RemovePermanently) {
        QVERIFY(lines.contains(QString("[TFileDeleter]: Delete failed. Reason: %1. File: %2")
                                   .arg(TFileDeleter::systemErrorText(systemError), one.at(1))));
    } else {
        const QString start = "[TFileDeleter]: RecycleBin Delete Failed. reason: ";
        const QString lineStart = cause == "trash" ? start + words : start;
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
            [&](const QString &line) { return line.startsWith(lineStart) && line.endsWith(". file: " + one.at(1)); }));
    }
}

// After this run's scan, the folder of the copy to remove became a link to a folder outside whose file has the
// kept copy's bytes: nothing outside goes, and the box says why in the user's language.
void tst_ResultFormDelete::aPathThroughALinkIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reason");
    QTest::newRow("English") << "en"
                             << "Its path now passes through a link, which could lead outside the scanned folders.";
    QTest::newRow("German") << "de"
                            << QString::fromUtf8("Der Pfad führt jetzt über eine Verknüpfung, die aus den durchsuchten "
                                                 "Ordnern hinausführen könnte.");
}

void tst_ResultFormDelete::aPathThroughALinkIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, reason);
    const QStringList one = copies("f.dat", { "a", "b" });
    const QByteArray bytes = readFile(one.at(1));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    writeFile(elsewhere.filePath("b/f.dat"), bytes);
    const std::shared_ptr<const WalkRecord> scanned = walkRecordOf({ tree->root() });
    QVERIFY(QDir().rename(at("b"), elsewhere.filePath("park")));
    QCOMPARE(
        ::symlink(QFile::encodeName(elsewhere.filePath("b")).constData(), QFile::encodeName(at("b")).constData()), 0);

    setMethod(PxIgnoreListPreferences::removePermanently);
    QVERIFY(failedItem(one, language, [scanned] { TFileData::instance()->setWalkRecord(scanned); }));

    QCOMPARE(m_seen.size(), 1);
    const QString failed
        = language == "de" ? "Die Datei konnte nicht gelöscht werden: %1" : "Failed to delete the file: %1";
    QCOMPARE(m_seen.first().text, failed.arg(one.at(1)) + '\n' + reason);
    QVERIFY2(m_seen.first().details.startsWith(one.at(1) + ": " + reason), qPrintable(m_seen.first().details));
    QCOMPARE(readFile(elsewhere.filePath("b/f.dat")), bytes);
}

// A refusal of the removal's own, whatever values it names, reads as the catalogue's sentence with those values:
// in German no word of the English sentence the log keeps stands in the line.
void tst_ResultFormDelete::refusalsInTheUsersLanguage_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("language");
    for (const RemovalReason reason : failureText::removalReasons()) {
        for (const char *language : { "en", "de" }) {
            QTest::addRow("%s, %s", qPrintable(failureText::english(reason).left(60)), language)
                << int(reason) << QString(language);
        }
    }
}

void tst_ResultFormDelete::refusalsInTheUsersLanguage()
{
    QFETCH(int, reason);
    QFETCH(QString, language);
    QTranslator catalogue;
    if (language == "de") {
        QVERIFY(catalogue.load(QStringLiteral(LV_CATALOGUE_DIR "/Lokvista-win_de.qm")));
        QCoreApplication::installTranslator(&catalogue);
    }
    const auto english = qScopeGuard([&catalogue] { QCoreApplication::removeTranslator(&catalogue); });
    const RemovalReason cause = RemovalReason(reason);
    QStringList values;
    for (int i = 0; i < failureText::valueCount(cause); ++i)
        values << QStringLiteral("<value %1>").arg(i + 1);
    // As the removal hands it back: the code, the cause, its values, and the log's English words.
    const DeleteResult failure = DeleteResult::refusal("/data/photo.jpg", cause, values);
    const QString line = ResultForm::failureLine(failure, TFileDeleter::RemovePermanently);
    const QString sentence = QCoreApplication::translate("FailureText", qPrintable(failureText::english(cause)));
    QCOMPARE(line, "/data/photo.jpg: " + failureText::forUser(cause, values));
    for (const QString &value : std::as_const(values))
        QVERIFY2(line.contains(value), qPrintable(line));
    if (language == "en") {
        QCOMPARE(line, "/data/photo.jpg: " + failure.message);
        return;
    }
    QVERIFY2(sentence != failureText::english(cause), qPrintable(sentence));
    QVERIFY2(!line.contains(failure.message), qPrintable(line));
    // No run of three English words of the log's sentence (values aside) stands in the German line.
    const QStringList words = failureText::english(cause).split(' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        const QString run = words.mid(i, 3).join(' ');
        if (!run.contains('%'))
            QVERIFY2(!line.contains(run), qPrintable(run + " in " + line));
    }
}

// Every sentence of the removal's own refusals has a finished translation in each catalogue.
void tst_ResultFormDelete::everyRefusalIsTranslated()
{
    for (const char *language : { "fr", "pt", "it", "de", "es", "ja" }) {
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(LV_CATALOGUE_DIR "/Lokvista-win_%1.qm").arg(QLatin1String(language))));
        for (const RemovalReason reason : failureText::removalReasons()) {
            const QByteArray source = failureText::english(reason).toUtf8();
            const QString translated = catalogue.translate("FailureText", source.constData());
            QVERIFY2(!translated.isEmpty() && translated != QString::fromUtf8(source),
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(language), QString::fromUtf8(source))));
        }
    }
}

// The permanent removal's question names the groups that would keep no copy at all; the trash, which keeps
// what it takes, asks its own question unchanged.
void tst_ResultFormDelete::questionNamesGroupsLeftWithoutCopy_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("path"); // "batch": two groups selected; "group": the only group, shown first
    QTest::addColumn<bool>("everyCopy"); // every copy of ONE ticked
    QTest::addColumn<QString>("question");
    const QString line = "\n\n1 of these groups would keep no copy at all.";
    QTest::newRow("permanent batch, every copy ticked") << 1 << "batch" << true << permanentQuestion + line;
    QTest::newRow("permanent batch, one copy left") << 1 << "batch" << false << permanentQuestion;
    QTest::newRow("permanent group, every copy ticked") << 1 << "group" << true << permanentQuestion + line;
    QTest::newRow("permanent group, one copy left") << 1 << "group" << false << permanentQuestion;
    QTest::newRow("trash batch, every copy ticked") << 0 << "batch" << true << trashQuestion;
}

void tst_ResultFormDelete::questionNamesGroupsLeftWithoutCopy()
{
    QFETCH(int, method);
    QFETCH(QString, path);
    QFETCH(bool, everyCopy);
    QFETCH(QString, question);
    const QStringList one = copies("one.dat", { "a", "b", "c" });
    const QStringList two = copies("two.dat", { "a", "b" }, 900);
    QList<std::pair<QString, QStringList>> groups { { "ONE", one } };
    QHash<QString, QStringList> selection { { "ONE", everyCopy ? one : one.mid(1) } };
    if (path == "batch") {
        groups.append({ "TWO", two });
        selection.insert("TWO", { two.at(1) });
    }
    fillStore(groups, selection);
    setMethod(PxIgnoreListPreferences::PxRemovalMethod(method));
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::No);
    QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    QTRY_VERIFY(answers.done());
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.first().text, question);
    for (const QString &file : one + two)
        QVERIFY(QFileInfo::exists(file));
}

void tst_ResultFormDelete::lastCopyCases_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // of the item's own box
    const QString noCopy = "No copy of it would be left: the copy that is kept ";
    const QList<std::pair<const char *, QString>> cases
        = { { "kept copy now a link to the selected one", noCopy + "is a link now." },
              { "kept copy vanished", noCopy + "is gone." },
              { "kept copy now a hard link to the selected one",
                  "It is the very item that is kept, under another name (a hard link, or another path to it)." },
              { "kept copy's bytes changed", notTheKeptBytes },
              { "selected copy's folder now a link",
                  "Its path now passes through a link, which could lead outside the "
                  "scanned folders." } };
    for (const auto &[what, reason] : cases) {
        for (const char *way : { "batch", "group", "item" })
            QTest::newRow(qPrintable(QString("%1, %2").arg(what, way))) << QString(what) << QString(way) << reason;
    }
}

void tst_ResultFormDelete::lastCopyCases()
{
    QFETCH(QString, what);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const QStringList pair = copies("f.dat", { "keep", "copy" });
    const QStringList other = copies("o.dat", { "a", "b" });
    const QString keep = pair.at(0);
    const QString selected = pair.at(1);
    const QString vault = tree->write("vault/f.dat", QByteArray(700, 'v'));
    if (what.contains("now a link to")) {
        QVERIFY(QFile::remove(keep));
        QVERIFY(QFile::link(selected, keep));
    } else if (what.contains("vanished")) {
        QVERIFY(QFile::remove(keep));
    } else if (what.contains("bytes changed")) {
        tree->write("keep/f.dat", QByteArray(700, '#'));
    } else if (what.contains("hard link")) {
        QVERIFY(QFile::remove(keep));
        QCOMPARE(::link(QFile::encodeName(selected).constData(), QFile::encodeName(keep).constData()), 0);
    } else {
        // The selected copy's folder replaced by a link to a folder holding the only copy of other bytes.
        QVERIFY(QDir(at("copy")).removeRecursively());
        QVERIFY(QFile::link(at("vault"), at("copy")));
    }
    QHash<QString, QStringList> selection { { "F", { selected } } };
    if (path == "batch")
        selection.insert("O", { other.at(1) });
    fillStore({ { "F", pair }, { "O", other } }, selection);
    setMethod(PxIgnoreListPreferences::removePermanently);
    const auto window = openLoaded();
    QVERIFY(window);
    if (!fileRow(*window, "F", selected).isValid()) {
        auto *list = child<TImageListView>(*window, "listView");
        list->selectionModel()->setCurrentIndex(
            window->groupRows()->index(window->groupRows()->shownGroupRowOf("F"), 0),
            QItemSelectionModel::ClearAndSelect);
        QTRY_VERIFY(fileRow(*window, "F", selected).isValid());
    }

    Answerer answers;
    if (path != "item")
        answers.button(QMessageBox::Yes);
    answers.button(QMessageBox::Ok);
    QVERIFY(applied(*window, [&] {
        if (path == "item")
            window->onBtnDeletedClick(fileRow(*window, "F", selected));
        else
            QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    }));
    QTRY_VERIFY(answers.done());

    QVERIFY(QFileInfo(selected).exists());
    QCOMPARE(readFile(vault), QByteArray(700, 'v'));
    // A kept copy that vanished leaves the group, and the one copy left is no group.
    QCOMPARE(TFileData::instance()->selectedFiles("F"),
        what.contains("vanished") ? QStringList() : QStringList({ selected }));
    const Seen &box = answers.seen.last();
    QCOMPARE(box.title, QString("Delete Failed"));
    if (path == "item")
        QCOMPARE(box.text, QString("Failed to delete the file: %1\n%2").arg(selected, reason));
    else
        QCOMPARE(box.text, someFailed);
}

void tst_ResultFormDelete::folderGroupThatLostOneFolder()
{
    QList<DirGroupEntry> folders;
    for (const char *name : { "trip", "trip copy", "trip copy 2" }) {
        tree->write(QString("%1/a.txt").arg(name), "aaaa");
        tree->write(QString("%1/b.txt").arg(name), "bb");
        folders.append(DirGroupEntry { at(name), 2, 6 });
    }
    const QStringList other = copies("o.dat", { "a", "b" });
    TFileData *store = TFileData::instance();
    store->clear();
    store->addDirGroup("TRIP", folders);
    store->setSelectedFiles("TRIP", { at("trip copy") });
    store->addFileGroup("O", other);
    store->setSelectedFiles("O", { other.at(1) });
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.button(QMessageBox::Yes);
    QVERIFY(applied(*window, [&] { QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton); }));
    QVERIFY(!QFileInfo::exists(at("trip copy")));
    // The group lists the two folders left, so neither can be chosen for a folder that is gone.
    const GroupTables tables = store->snapshot();
    QCOMPARE(tables.dirGroups.value("TRIP").size(), 2);
    QCOMPARE(store->groupFiles("TRIP"), QStringList({ at("trip"), at("trip copy 2") }));
    QVERIFY(!tables.selection.contains("TRIP"));
    QTRY_VERIFY(window->isLoaded());
    QCOMPARE(window->groupRows()->groupItemOf("TRIP").fileCount, 2);
}

// Another window removed from the same tree meanwhile, keeping other copies: this one's kept copy and one of its
// selected copies are gone. What the removal finds gone leaves the group and the list as a removed copy does; the
// copies refused stay, unselected (selected, they would be the whole group, which the next removal would take),
// and a group left with fewer than two entries leaves.
void tst_ResultFormDelete::copiesFoundGoneLeaveTheList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("left"); // the group's folders afterwards; none: the group left
    // The batch and the group's removal ask for every selected copy: with no kept copy left, two and three are
    // refused. An item's asks for two alone, which goes beside three.
    QTest::newRow("batch") << "batch" << QStringList { "two", "three" };
    QTest::newRow("group") << "group" << QStringList { "two", "three" };
    QTest::newRow("item") << "item" << QStringList();
}

void tst_ResultFormDelete::copiesFoundGoneLeaveTheList()
{
    QFETCH(QString, path);
    QFETCH(QStringList, left);
    const QStringList four = copies("f.dat", { "keep", "one", "two", "three" });
    const QStringList other = copies("o.dat", { "a", "b" });
    QHash<QString, QStringList> selection { { "F", four.mid(1) } };
    if (path == "batch")
        selection.insert("O", { other.at(1) });
    fillStore({ { "F", four }, { "O", other } }, selection);
    setMethod(PxIgnoreListPreferences::removePermanently);
    const auto window = openLoaded();
    QVERIFY(window);
    QCOMPARE(window->groupRows()->groupItemOf("F").fileCount, 4);
    QVERIFY(QFile::remove(four.at(0)) && QFile::remove(four.at(1)));

    Answerer answers;
    if (path != "item") {
        answers.button(QMessageBox::Yes);
        answers.button(QMessageBox::Ok);
    }
    QVERIFY(applied(*window, [&] {
        if (path == "item")
            window->onBtnDeletedClick(fileRow(*window, "F", four.at(2)));
        else
            QTest::mouseClick(child<QPushButton>(*window, "btn_delete"), Qt::LeftButton);
    }));
    QTRY_VERIFY(answers.done());
    if (path != "item")
        QVERIFY2(answers.seen.last().details.contains(four.at(2)
                     + ": No copy of it would be left: the copy that is "
                       "kept is gone."),
            qPrintable(answers.seen.last().details));

    QStringList expected;
    for (const QString &folder : std::as_const(left))
        expected << at(folder + "/f.dat");
    QCOMPARE(TFileData::instance()->groupFiles("F"), expected);
    QCOMPARE(TFileData::instance()->selectedFiles("F"), QStringList());
    if (left.isEmpty()) {
        QTRY_VERIFY(window->groupRows()->shownGroupRowOf("F") < 0);
    } else {
        QTRY_COMPARE(window->groupRows()->groupItemOf("F").fileCount, 2);
        QCOMPARE(window->groupRows()->groupItemOf("F").selectedCount, 0);
    }
    // The grid: no row of a copy that is gone, one of each that stands.
    for (const QString &copy : four)
        QCOMPARE(fileRow(*window, "F", copy).isValid(), expected.contains(copy));
}

void tst_ResultFormDelete::moveToFolderWithoutAFolder()
{
    const QStringList pair = copies("f.dat", { "a", "b" });
    const QStringList other = copies("o.dat", { "a", "b" });
    fillStore({ { "F", pair }, { "O", other } }, { { "F", { pair.at(1) } }, { "O", { other.at(1) } } });
    const auto window = openLoaded();
    QVERIFY(window);
    auto *menu = child<QMenu>(*window, "delMenu");
    const auto checked = [menu] {
        for (QAction *action : menu->actions()) {
            if (action->isChecked())
                return action->text();
        }
        return QString();
    };
    QCOMPARE(checked(), QString("Move to Trash"));

    // The chooser opens in Documents; cancelled, the method and the files stay.
    Answerer answers;
    answers.menu("Move to Folder");
    answers.folder(QString());
    openMethodMenu(*window);
    QTRY_VERIFY(answers.done());
    QCOMPARE(answers.seen.at(1).kind, QString("folder"));
    QCOMPARE(answers.seen.at(1).directory, sandbox.documents());
    QCOMPARE(checked(), QString("Move to Trash"));
    QCOMPARE(preference("Common/RemovealMethod").toInt(), 0);
    QVERIFY(QFileInfo::exists(pair.at(1)));
    QVERIFY(!window->isDeleting());

    // A folder chosen: the files move there, without a question.
    QVERIFY(QDir().mkpath(at("moved")));
    answers.menu("Move to Folder");
    answers.folder(at("moved"));
    QVERIFY(applied(*window, [&] { openMethodMenu(*window); }));
    QCOMPARE(checked(), QString("Move to Folder"));
    QCOMPARE(preference("Common/RemovealMethod").toInt(), 2);
    QCOMPARE(preference("Common/TrashFolder").toString(), at("moved"));
    QVERIFY(QFileInfo::exists(at("moved/f.dat")) && QFileInfo::exists(at("moved/o.dat")));
    QCOMPARE(answers.seen.size(), 4);
}

void tst_ResultFormDelete::choosingAMethodSwitchesBeforeAsking()
{
    const QStringList pair = copies("f.dat", { "a", "b" });
    const QStringList other = copies("o.dat", { "a", "b" });
    fillStore({ { "F", pair }, { "O", other } }, { { "F", { pair.at(1) } }, { "O", { other.at(1) } } });
    setMethod(PxIgnoreListPreferences::removePermanently);
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.menu("Move to Trash");
    answers.button(QMessageBox::No);
    openMethodMenu(*window);
    QTRY_VERIFY(answers.done());
    QCOMPARE(answers.seen.at(1).text, trashQuestion);
    QCOMPARE(preference("Common/RemovealMethod").toInt(), 0);
    QVERIFY(child<QMenu>(*window, "delMenu")->actions().at(0)->isChecked());
    QVERIFY(QFileInfo::exists(pair.at(1)));
}

void tst_ResultFormDelete::realNamesThatLookSimilar()
{
    // Files really named "x.png_simlar_5": removing or ignoring them must never reach "x.png".
    const QStringList plain = copies("x.png", { "a", "b" });
    const QStringList lookalike = copies("x.png_simlar_5", { "a", "b" }, 900);
    const QStringList other = copies("o.png_simlar_7", { "a", "b" }, 800);
    fillStore({ { "LOOKALIKE", lookalike }, { "X", plain }, { "OTHER", other } },
        { { "LOOKALIKE", { lookalike.at(1) } }, { "OTHER", { other.at(1) } } });
    const auto window = openLoaded();
    QVERIFY(window);
    const auto chosen = [&](const QString &key) {
        child<TImageListView>(*window, "listView")
            ->selectionModel()
            ->setCurrentIndex(window->groupRows()->index(window->groupRows()->shownGroupRowOf(key), 0),
                QItemSelectionModel::ClearAndSelect);
        return QTest::qWaitFor([&] {
            return !window->imageRows()->shownImages().isEmpty()
                && window->imageRows()->shownImages().first().groupKey == key;
        });
    };
    QVERIFY(chosen("LOOKALIKE"));
    QVERIFY(applied(*window, [&] { window->onBtnDeletedClick(fileRow(*window, "LOOKALIKE", lookalike.at(1))); }));
    QVERIFY(!QFileInfo::exists(lookalike.at(1)));
    QVERIFY(QFileInfo::exists(lookalike.at(0)) && QFileInfo::exists(plain.at(0)) && QFileInfo::exists(plain.at(1)));
    QCOMPARE(TFileData::instance()->groupFiles("X"), plain);

    QVERIFY(chosen("OTHER"));
    window->onMenuIgnoreGroup("OTHER", 0, 2);
    QTRY_COMPARE(PxPreferences::instance()->ignoreListPreferences->IgnorePathFile,
        QStringList({ lookalike.at(1), other.at(0), other.at(1) }));
}

FORM_TEST_MAIN(tst_ResultFormDelete)
#include "tst_ResultFormDelete.moc"
