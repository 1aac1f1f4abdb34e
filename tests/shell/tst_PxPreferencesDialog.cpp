// The settings window driven through its widgets over a real "preferences.cfg": what reaches the file on
// OK, Default and Cancel, what a running scan and a failed check keep from it, and the window's frame.
#include "LanguageGlobals.h"
#include "PxGeneralWidget.h"
#include "PxIgnoreListWidget.h"
#include "PxPreferencesDialog.h"
#include "PxSelectionWidget.h"
#include "SettingsTestSupport.h"
#include "SharedHelpers.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTranslator>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace SettingsTest;

namespace
{
// Marks every text with its translation context, so a test sees which context each text was looked up in.
class ContextTranslator : public QTranslator
{
public:
    // No catalogue is loaded into this translator, so the base class would report it as empty, and
    // installTranslator returns false and announces no language change for an empty translator.
    // Answering false makes it count as a full one.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Both arguments go into one arg() call, so a "%1" inside the source text is left as it is
        // and not taken for a place to fill. The text "OK" looked up in the context "Perferences"
        // comes out as "[Perferences]OK".
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
};

// The button a data row clicks; the tests turn it into the object name "btnOK" or "btnDefault".
enum class Button { OK, Default };

// Every property of the three preference objects, by "class/property".
QVariantMap valuesInUse(const PxPreferences &preferences)
{
    // The map holds copies, so a snapshot taken before a click can be compared with one taken
    // after it. Only declared properties are covered: a plain member without Q_PROPERTY would
    // change unnoticed.
    QVariantMap values;
    for (const QObject *object : std::initializer_list<const QObject *> {
             preferences.generalPreferences, preferences.ignoreListPreferences, preferences.selectionPreferences }) {
        // The class name in the key keeps equally named properties of the three objects apart. The
        // loop starts at index 0, so inherited properties such as objectName are part of the
        // snapshot too.
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            values.insert(
                QString("%1/%2").arg(meta->className(), meta->property(i).name()), meta->property(i).read(object));
        }
    }
    return values;
}

// Leaves no byte free on the volume, in a file named "filler".
void fillVolume(const QString &volume)
{
    // Unbuffered, so that each write reaches the volume at once and its return value tells whether
    // there was room. With a buffer the loops would count bytes as written that never found a
    // place.
    QFile filler(volume + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
    // Whole blocks first, for speed, until one is cut short or refused; then single bytes use up a
    // remainder smaller than 512. Stopping after the blocks could leave enough room for a small
    // settings file, and the save that is meant to fail would succeed.
    while (filler.write(block) == block.size()) { }
    while (filler.write("f", 1) == 1) { }
}

// The controls under root whose text does not fit in them: an option narrower than its text, a one-line label
// narrower than its text, a wrapped label shorter than its lines.
QStringList clippedTexts(QWidget *root)
{
    QStringList clipped;
    for (QWidget *control : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show if root did, so the result does not
        // depend on root being on screen itself. Names starting with "qt_" belong to the inner
        // parts Qt builds into its own widgets, which carry no text of the form.
        if (!control->isVisibleTo(root) || control->objectName().startsWith("qt_"))
            continue;
        if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
            if (control->width() < control->sizeHint().width())
                clipped << control->objectName();
        } else if (auto *label = qobject_cast<QLabel *>(control)) {
            if (label->text().isEmpty())
                continue;
            // A wrapped label is measured at the width it has now: if its text takes 45 px of
            // height at that width and the label is 30 px high, it is reported. A one-line label
            // is measured by width alone, against its size hint.
            const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                                : label->width() >= label->sizeHint().width();
            if (!fits)
                clipped << label->objectName() + ": " + label->text().left(30);
        }
    }
    return clipped;
}

// Whether the user can bring the whole control into sight: it lies in the tab, or in the part of a scroll
// area's content that its scroll bar reaches.
bool reachable(QWidget *tab, QWidget *control)
{
    // The walk goes from the control's parent up to the tab, and the nearest scroll area that has
    // content decides the answer. If there is none on the way, the control must lie wholly inside
    // the tab. The control has to be a descendant of the tab, as mapTo requires.
    for (QWidget *up = control->parentWidget(); up && up != tab; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget())
            continue;
        QWidget *content = area->widget();
        const QRect inContent(control->mapTo(content, QPoint(0, 0)), control->size());
        // The part of the content that does not fit in the viewport, which the scroll bar's range
        // must cover. Content of 700 px in a viewport of 500 px hides 200, so the bar's maximum
        // must be at least 200; content that fits gives zero or less, which a maximum of 0
        // satisfies.
        const int hidden = content->height() - area->viewport()->height();
        const int hiddenAcross = content->width() - area->viewport()->width();
        // Sideways, the content must either fit or have a bar that is not switched off and reaches
        // far enough. A range alone is not enough here, because a bar that is always off gives the
        // user nothing to drag.
        const bool across = hiddenAcross <= 0
            || (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                && area->horizontalScrollBar()->maximum() >= hiddenAcross);
        // Being inside the content is only half of it: the scroll area itself must also lie wholly
        // within the tab, or scrolling would bring the control into a part of the area that is cut
        // off.
        return content->rect().contains(inContent) && area->verticalScrollBar()->maximum() >= hidden && across
            && tab->rect().contains(QRect(area->mapTo(tab, QPoint(0, 0)), area->size()));
    }
    return tab->rect().contains(QRect(control->mapTo(tab, QPoint(0, 0)), control->size()));
}
} // namespace
// Lets a Button travel through QVariant, which addColumn and QFETCH need. The macro has to stand
// at global scope, after the enum is complete and before its first use in a test.
Q_DECLARE_METATYPE(Button)

class tst_PxPreferencesDialog : public QObject
{
    Q_OBJECT

private:
    PrivateConfig m_config;
    QByteArray m_defaults; // the file as the program writes it with nothing set
    QByteArray m_before; // the file as the program writes it with the fixture's settings
    // An existing folder, used as the fixture's target for deleted files. With moveToFolder set,
    // OK refuses an empty one, so the other tests need it filled.
    QString m_trash;

    // Shows the window as its owner does before every showing.
    void open(PxPreferencesDialog &dialog)
    {
        // Loading comes first, so the widgets carry the stored settings before the window is seen
        // and edits left from an earlier showing are overwritten. The QVERIFY below ends only this
        // helper when it fails: the failure is recorded, but the calling test runs on.
        dialog.loadPreferences(*PxPreferences::instance());
        dialog.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    void selectTab(PxPreferencesDialog &dialog, int index)
    {
        // Controls on a tab get their final geometry once their page is shown. The short wait runs
        // the event loop so that pending layout work is done before a test clicks or measures
        // there.
        find<QTabWidget>(&dialog, "tabPreference")->setCurrentIndex(index);
        QTest::qWait(1);
    }
    QByteArray fileNow() const { return readFile(m_config.preferencesFile()); }

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around every test function and every
    // data row, so each row starts from freshly written settings. A slot ending in _data supplies
    // the rows for the slot of the same name without the suffix.
    void initTestCase();
    void init();
    void cleanup();

    void cancelKeepsTheFileAndTheNextShowingDropsEdits();
    void refusedChangesKeepTheFile_data();
    void refusedChangesKeepTheFile();
    void okWritesExactlyTheEditedKeys();
    void okThatCannotSaveSaysSoAndStaysOpen();
    void defaultRewritesAtOnceAndKeepsTheLists();
    void failedSaveChangesNothingInUse_data();
    void failedSaveChangesNothingInUse();
    void screenHeightDecidesMarginsAndHeight_data();
    void screenHeightDecidesMarginsAndHeight();
    void retranslateReachesEveryPage();
    void controlsStayApartInEveryLanguage_data();
    void controlsStayApartInEveryLanguage();
    void explanationsWrapAlikeAtEveryOpening();
};

void tst_PxPreferencesDialog::initTestCase()
{
    // This must succeed before anything asks for the preferences, since the settings file and
    // every other path in these tests are taken from m_config.
    QVERIFY(m_config.setUp());
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_trash = m_config.path("trash");
    QVERIFY(QDir().mkpath(m_trash));
}

void tst_PxPreferencesDialog::init()
{
    // The program's own writes: once with nothing set, once with a value off its default on every key
    // the window shows, and the main window's own keys set.
    delete PxPreferences::instance();
    // The file is removed after the old object is deleted, not before: deleting the preferences
    // saves them, as failedSaveChangesNothingInUse relies on, so the other order would bring the
    // previous test's file back. The next instance() call then starts without a file.
    QFile::remove(m_config.preferencesFile());
    PxPreferences *preferences = PxPreferences::instance();
    preferences->save();
    m_defaults = fileNow();

    PxIgnoreListPreferences *common = preferences->ignoreListPreferences;
    // Above the machine's own thread count and never below 7, so that it differs from a default
    // derived from the processor: 8 cores give 13, and one core gives 2 + 5 = 7.
    common->ThreadCount = std::max(QThread::idealThreadCount(), 2) + 5;
    common->RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    common->TrashFolder = m_trash;
    // The minimum is in KB and the maximum in MB, so this is 16 KB against 2 MB, a pair in the
    // right order that OK accepts.
    common->MinFileSize = 16;
    common->MaxFileSize = 2;
    common->IgnorePathFile = { "/srv/cache", "/srv/photos/thumbs.db" };
    common->OnlyFileType = { "jpg", "png" };
    common->IgnoreFileType = { "tmp" };
    common->ScanFileType = 1;
    common->HideSystemFile = false;
    // These last three keys are not shown in the settings window. They are set so that
    // okWritesExactlyTheEditedKeys and the Default test can notice if a save from the window loses
    // or resets them.
    common->OpenFolder = "/srv/photos";
    common->SaveFolder = "/srv/projects/last.dupproj";
    common->deleteException = 1;
    PxSelectionPreferences *duplicates = preferences->selectionPreferences;
    duplicates->scanMethod = PxSelectionPreferences::scanAllContent;
    duplicates->selectDuplicate = PxSelectionPreferences::selectPriority;
    duplicates->mapPriority = { { "/srv/keep", 1 }, { "/srv/old", 2 } };
    duplicates->scanDupDirectory = true;
    PxGenernalPreferences *similar = preferences->generalPreferences;
    similar->SimilarityValue = 70;
    similar->FeaturesValue = 30;
    similar->selectedSimilar = true;
    similar->scanPriority = PxGenernalPreferences::scanCustom;
    similar->selectionHint = PxSelectionPreferences::selectHighQuality;
    similar->algorithmHint = PxSelectionPreferences::rbHistogram;
    similar->isAddFeatures = false;
    similar->isImageType = false;
    similar->imageMinSize = 6;
    preferences->save();
    m_before = fileNow();
    // If the two states were equal, the tests that expect the file to stay at m_before or to move
    // towards m_defaults would pass without proving anything.
    QVERIFY(m_before != m_defaults);
}

void tst_PxPreferencesDialog::cleanup()
{
    // The status lives in a shared singleton, and refusedChangesKeepTheFile sets it to Starting or
    // Paused. Resetting it here works even when a check has ended the test early; otherwise the
    // next test's OK would be refused as if a scan were running.
    TControlUI::instance()->threadStatus = TControlUI::Stoped;
}

void tst_PxPreferencesDialog::cancelKeepsTheFileAndTheNextShowingDropsEdits()
{
    // One dialog object serves both showings. A new one would start without the edits anyway and
    // would not show that loading the preferences again discards them. For the same reason the
    // widget pointers fetched here stay valid to the end.
    PxPreferencesDialog dialog;
    open(dialog);
    auto *similarity = find<QSlider>(&dialog, "hsSimilarity");
    auto *permanent = find<QRadioButton>(&dialog, "rbRemovePermanently");
    auto *duplicateFolders = find<QCheckBox>(&dialog, "chkScanDupDir");

    clickIndicator(permanent);
    typeInto(find<QLineEdit>(&dialog, "linEditIgnore"), "log");
    selectTab(dialog, 1);
    clickIndicator(duplicateFolders);
    selectTab(dialog, 2);
    // Page Up moves the slider by one page step, here 10, from the fixture's 70 to 80. The check
    // that follows makes sure there really is an edit for Cancel to drop.
    QTest::keyClick(similarity, Qt::Key_PageUp);
    QCOMPARE(similarity->value(), 80);

    QTest::mouseClick(find<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(fileNow(), m_before);
    QCOMPARE(PxPreferences::instance()->generalPreferences->SimilarityValue, 70.0f);

    open(dialog);
    QVERIFY(find<QRadioButton>(&dialog, "rbMoveToFolder")->isChecked());
    QCOMPARE(find<QLineEdit>(&dialog, "linEditIgnore")->text(), QString("tmp"));
    QVERIFY(duplicateFolders->isChecked());
    QCOMPARE(similarity->value(), 70);
    QCOMPARE(find<QLabel>(&dialog, "lblSimilarity")->text(), QString("70%"));

    // What the next OK writes is the stored state again, not the abandoned edits.
    QTest::mouseClick(find<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QCOMPARE(fileNow(), m_before);
}

void tst_PxPreferencesDialog::refusedChangesKeepTheFile_data()
{
    QTest::addColumn<TControlUI::ThreadStatus>("status");
    QTest::addColumn<Button>("button");
    // Typed into the minimum size in every row. 16 is the fixture's own value, so in those rows
    // the size changes nothing and the refusal must come from the scan or from the missing folder.
    QTest::addColumn<int>("minimumKb");
    QTest::addColumn<bool>("clearTrashFolder");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("text");

    const QString scanning = "You cannot change settings of preferences while the scan is in progress.";
    QTest::newRow("OK while starting") << TControlUI::Starting << Button::OK << 16 << false << QMessageBox::Information
                                       << scanning;
    QTest::newRow("OK while paused") << TControlUI::Paused << Button::OK << 16 << false << QMessageBox::Information
                                     << scanning;
    QTest::newRow("Default while starting")
        << TControlUI::Starting << Button::Default << 16 << false << QMessageBox::Information << scanning;
    QTest::newRow("Default while paused")
        << TControlUI::Paused << Button::Default << 16 << false << QMessageBox::Information << scanning;
    // 2048 KB is the 2 MB maximum: equal sizes are refused too.
    QTest::newRow("OK with sizes out of order")
        << TControlUI::Stoped << Button::OK << 2048 << false << QMessageBox::Critical
        << "The maximum file size cannot be less than the minimum file size.";
    QTest::newRow("OK moving to no folder") << TControlUI::Stoped << Button::OK << 16 << true << QMessageBox::Critical
                                            << "Please select the folder where the deleted files will be moved to.";
}

void tst_PxPreferencesDialog::refusedChangesKeepTheFile()
{
    QFETCH(TControlUI::ThreadStatus, status);
    QFETCH(Button, button);
    QFETCH(int, minimumKb);
    QFETCH(bool, clearTrashFolder);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, text);

    // The empty folder is saved before the window loads the preferences, so the window opens with
    // it. That save changes the file, so the reference has to be read again or the comparison
    // after the click would fail for the wrong reason.
    if (clearTrashFolder) {
        PxPreferences::instance()->ignoreListPreferences->TrashFolder.clear();
        PxPreferences::instance()->save();
        m_before = fileNow();
    }
    PxPreferencesDialog dialog;
    open(dialog);
    typeInto(find<QSpinBox>(&dialog, "sbMinimumFileSize"), QString::number(minimumKb));
    clickIndicator(find<QCheckBox>(&dialog, "chkIgnoreSystemHidden"));
    // Set only after the window is open and edited: what is tested is the refusal at the click,
    // with entries already waiting in the widgets.
    TControlUI::instance()->threadStatus = status;

    // The driver has to exist before the click, because a message box holds up the code that
    // opened it until it is answered. What it showed is then checked from the driver's record.
    ModalDriver driver;
    QTest::mouseClick(find<QPushButton>(&dialog, button == Button::OK ? "btnOK" : "btnDefault"), Qt::LeftButton);

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].icon, icon);
    QCOMPARE(driver.boxes[0].text, text);
    QCOMPARE(driver.boxes[0].title, icon == QMessageBox::Critical ? QString("Error") : QString("Note"));
    QCOMPARE(fileNow(), m_before);
    // The fixture stores false and the click above ticked the box, so a true here would mean that
    // a refused change had still reached the preferences in use.
    QVERIFY(!PxPreferences::instance()->ignoreListPreferences->HideSystemFile);
    // The window stays open with the user's entries.
    QVERIFY(dialog.isVisible());
    QCOMPARE(find<QSpinBox>(&dialog, "sbMinimumFileSize")->value(), minimumKb);
    QVERIFY(find<QCheckBox>(&dialog, "chkIgnoreSystemHidden")->isChecked());
}

void tst_PxPreferencesDialog::okWritesExactlyTheEditedKeys()
{
    PxPreferencesDialog dialog;
    open(dialog);
    // One edit on each of the three pages, so the list of changed keys below shows both that every
    // page is saved and that none writes more than its own edit.
    clickIndicator(find<QRadioButton>(&dialog, "rbRemovePermanently"));
    selectTab(dialog, 1);
    clickIndicator(find<QCheckBox>(&dialog, "chkScanDupDir"));
    selectTab(dialog, 2);
    QTest::keyClick(find<QSlider>(&dialog, "hsSimilarity"), Qt::Key_PageUp);

    ModalDriver driver;
    QTest::mouseClick(find<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QVERIFY(driver.boxes.isEmpty());
    QVERIFY(!dialog.isVisible());

    // The files are compared entry by entry, so a failure names the keys that differ. The slider's
    // page step takes the similarity from 70 to 80, and the folder check box goes from true to
    // false.
    const QMap<QString, QString> before = iniEntries(m_before);
    const QMap<QString, QString> after = iniEntries(fileNow());
    QCOMPARE(changedKeys(before, after),
        QStringList({ "Common/RemovealMethod", "Duplicate_files/scanDupDirectory", "Similar_images/SimilarityValue" }));
    QCOMPARE(after.value("Duplicate_files/scanDupDirectory"), QString("false"));
    QCOMPARE(after.value("Similar_images/SimilarityValue"), QString("80"));
    // The page's working copy never held the main window's keys; they stay as the program wrote them.
    QCOMPARE(after.value("Common/OpenFolder"), QString("/srv/photos"));
    QCOMPARE(after.value("Common/SaveFolder"), QString("/srv/projects/last.dupproj"));
    QCOMPARE(after.value("Common/deleteException"), QString("1"));
    QCOMPARE(
        PxPreferences::instance()->ignoreListPreferences->RemovealMethod, PxIgnoreListPreferences::removePermanently);
}

// A file that cannot be written (here: its folder is a file) is named with the system's reason; the window
// keeps the user's entries for another try.
void tst_PxPreferencesDialog::okThatCannotSaveSaysSoAndStaysOpen()
{
    // The path leads through a regular file, so opening it fails with ENOTDIR whoever runs the
    // test. Taking away write permission would not stop a run as root.
    PxPreferences *preferences = PxPreferences::instance();
    const QString blocker = m_config.path("blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unwritable = blocker + "/preferences.cfg";
    preferences->settingsFile = unwritable;
    // Puts the real path back even if a check below returns early. The preferences object outlives
    // this test, and init deletes it before the next one, which saves to whatever path it holds
    // then.
    const auto restore = qScopeGuard([preferences, this] { preferences->settingsFile = m_config.preferencesFile(); });

    PxPreferencesDialog dialog;
    open(dialog);
    clickIndicator(find<QRadioButton>(&dialog, "rbRemovePermanently"));
    ModalDriver driver;
    QTest::mouseClick(find<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(driver.boxes[0].title, QString("Settings not saved"));
    QCOMPARE(driver.boxes[0].text,
        QString("The settings could not be saved to %1: %2. The previous settings are kept.")
            .arg(unwritable, QString::fromLocal8Bit(strerror(ENOTDIR))));
    QVERIFY(dialog.isVisible());
    QVERIFY(find<QRadioButton>(&dialog, "rbRemovePermanently")->isChecked());
    QCOMPARE(fileNow(), m_before);
    QCOMPARE(preferences->ignoreListPreferences->RemovealMethod, PxIgnoreListPreferences::moveToFolder);

    // The same window and the same entries, now with a writable path: the second OK must save
    // without the user choosing the option again. The driver keeps adding to its list, so a count
    // that is still 1 means no new box appeared.
    preferences->settingsFile = m_config.preferencesFile();
    QTest::mouseClick(find<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    QCOMPARE(driver.boxes.size(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(changedKeys(iniEntries(m_before), iniEntries(fileNow())), QStringList({ "Common/RemovealMethod" }));
}

void tst_PxPreferencesDialog::defaultRewritesAtOnceAndKeepsTheLists()
{
    PxPreferencesDialog dialog;
    open(dialog);
    // Default never validates: sizes out of order do not stop it.
    typeInto(find<QSpinBox>(&dialog, "sbMinimumFileSize"), "9000");

    ModalDriver driver;
    QTest::mouseClick(find<QPushButton>(&dialog, "btnDefault"), Qt::LeftButton);
    QVERIFY(driver.boxes.isEmpty());
    QVERIFY(dialog.isVisible());

    // Every setting with a default takes it; the lists, the folders and the main window's keys stay.
    const QMap<QString, QString> defaults = iniEntries(m_defaults);
    // The expected file starts from the fixture's state, and only the keys that Default resets are
    // replaced. Whatever is not replaced, such as the lists, the priority map and the trash
    // folder, must therefore come through unchanged.
    QMap<QString, QString> expected = iniEntries(m_before);
    for (const char *key : { "Common/MaxFileSize", "Common/MinFileSize", "Common/RemovealMethod",
             "Common/HideSystemFile", "Common/ScanFileType", "Common/ThreadCount", "Duplicate_files/scanMethod",
             "Duplicate_files/selectDuplicate", "Duplicate_files/scanDupDirectory" })
        expected.insert(key, defaults.value(key));
    // On the similar images page everything goes back to its default, so its keys are taken from
    // the defaults file by their group and not listed one by one.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (it.key().startsWith("Similar_images/"))
            expected.insert(it.key(), it.value());
    }
    // Kept for the check after Cancel: Default has already saved, so from here on this is the
    // state that closing the window must leave alone.
    const QByteArray afterDefault = fileNow();
    QCOMPARE(iniEntries(afterDefault), expected);
    QCOMPARE(expected.value("map/1"), QString("/srv/keep"));
    QCOMPARE(expected.value("Common/TrashFolder"), m_trash);

    // The pages show what was written.
    QVERIFY(find<QRadioButton>(&dialog, "rbMoveToTrash")->isChecked());
    QCOMPARE(find<QSpinBox>(&dialog, "sbMinimumFileSize")->value(), 0);
    QCOMPARE(find<QSlider>(&dialog, "hsSimilarity")->value(), 55);
    QVERIFY(find<QRadioButton>(&dialog, "rbAutoSelection")->isChecked());
    QCOMPARE(find<QLineEdit>(&dialog, "linEditOnly")->text(), QString("jpg,png"));

    QTest::mouseClick(find<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
    QCOMPARE(fileNow(), afterDefault);
    // And in use: Cancel undoes nothing that Default saved.
    QCOMPARE(PxPreferences::instance()->ignoreListPreferences->MinFileSize, 0ULL);
    QCOMPARE(PxPreferences::instance()->generalPreferences->SimilarityValue, 55.0f);
    QCOMPARE(PxPreferences::instance()->selectionPreferences->scanMethod, PxSelectionPreferences::scanContent);
}

void tst_PxPreferencesDialog::failedSaveChangesNothingInUse_data()
{
    QTest::addColumn<Button>("button");
    QTest::newRow("OK") << Button::OK;
    QTest::newRow("Default") << Button::Default;
}

// On a volume without room (a tmpfs of 64 KiB, filled), in German: OK or Default says why in the user's
// language, and the preferences in use stay exactly as before the click, also a change made without a save;
// after Cancel the save at exit, with room again, writes those values.
void tst_PxPreferencesDialog::failedSaveChangesNothingInUse()
{
    QFETCH(Button, button);
    const QString volume = m_config.path("tmpfs");
    QVERIFY(QDir().mkpath(volume));
    // The test needs a volume that really runs full, and mounting one takes a privilege that many
    // machines do not grant; there the test is skipped, not failed.
    if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no tmpfs can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
    // Created only once the mount has succeeded. MNT_DETACH takes the volume out of the tree even
    // if a file on it is still open, so a test that ends early does not leave it behind.
    const auto unmount = qScopeGuard([&volume] { ::umount2(QFile::encodeName(volume).constData(), MNT_DETACH); });
    PxPreferences *preferences = PxPreferences::instance();
    preferences->settingsFile = volume + "/preferences.cfg";
    // The order matters: a first save puts a good file on the volume while there is room, then the
    // filler takes the rest, so the next save fails for lack of space. The path added afterwards
    // exists in memory only, and the snapshot is taken last so that it includes it.
    QVERIFY(preferences->save());
    fillVolume(volume);
    preferences->ignoreListPreferences->appendIgnorePaths({ "/srv/added/without/a/save" });
    const QVariantMap before = valuesInUse(*preferences);

    // The language is chosen and its translator installed before the dialog is built, so the
    // window starts in German. The guard is declared before the dialog and so runs after the
    // dialog is gone.
    switchLanguage(5);
    QCoreApplication::installTranslator(&translatorApp);
    const auto english = qScopeGuard([] {
        QCoreApplication::removeTranslator(&translatorApp);
        switchLanguage(1);
    });
    PxPreferencesDialog dialog;
    open(dialog);
    typeInto(find<QSpinBox>(&dialog, "sbMinimumFileSize"), "7");
    ModalDriver driver;
    QTest::mouseClick(find<QPushButton>(&dialog, button == Button::OK ? "btnOK" : "btnDefault"), Qt::LeftButton);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(driver.boxes[0].title, QString("Einstellungen nicht gespeichert"));
    QVERIFY2(driver.boxes[0].text.contains(": auf dem Datenträger ist kein Platz mehr frei."),
        qPrintable(driver.boxes[0].text));
    QVERIFY(dialog.isVisible());
    // The window shows what the button asked for: the user's entry, or the defaults.
    QCOMPARE(find<QSpinBox>(&dialog, "sbMinimumFileSize")->value(), button == Button::OK ? 7 : 0);
    // For both buttons the values in use must equal the snapshot, although the window shows 7 or
    // 0: a failed save may leave neither the new values nor a copy of the older file in memory,
    // since that file lacks the added path.
    QCOMPARE(valuesInUse(*preferences), before);

    QTest::mouseClick(find<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
    QCOMPARE(valuesInUse(*preferences), before);
    QVERIFY(QFile::remove(volume + "/filler"));
    // The path is copied because the delete that follows destroys the object holding it. That
    // delete stands for the program's exit and does the save, now that removing the filler has
    // made room.
    const QString file = preferences->settingsFile;
    delete preferences;
    QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value("Common/MinFileSize").toString(), QString("16"));
    QCOMPARE(written.value("Similar_images/SimilarityValue").toString(), QString("70"));
    QVERIFY(written.value("Common/IgnorePathFile").toStringList().contains("/srv/added/without/a/save"));
}

void tst_PxPreferencesDialog::screenHeightDecidesMarginsAndHeight_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("height");

    // Below 600 px the window takes the available height less 10, so 560 gives 550 and 599 gives
    // 589. From 600 on it keeps its 650, even where that is more than the screen offers. The rows
    // 599 and 600 sit on both sides of the limit.
    QTest::newRow("560: narrow and fitted") << 560 << QMargins(2, 10, 2, 6) << 550;
    QTest::newRow("599: narrow and fitted") << 599 << QMargins(2, 10, 2, 6) << 589;
    QTest::newRow("600: as designed") << 600 << QMargins(14, 10, 14, 6) << 650;
    QTest::newRow("1000: as designed") << 1000 << QMargins(14, 10, 14, 6) << 650;
}

void tst_PxPreferencesDialog::screenHeightDecidesMarginsAndHeight()
{
    QFETCH(int, available);
    QFETCH(QMargins, margins);
    QFETCH(int, height);

    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect full = screen->geometry();
    const QRect original = screen->availableGeometry();
    // A panel of 24 px at the top: the window is centred within what is left.
    const QRect area(0, 24, 1280, available);
    // Reports a new geometry to Qt as the platform plugin would, and the flush delivers it at
    // once. This has to happen before the dialog is built, since the margins are checked before it
    // is opened.
    QWindowSystemInterface::handleScreenGeometryChange(screen, QRect(0, 0, 1280, available + 24), area);
    QWindowSystemInterface::flushWindowSystemEvents();
    auto restore = qScopeGuard([&] {
        QWindowSystemInterface::handleScreenGeometryChange(screen, full, original);
        QWindowSystemInterface::flushWindowSystemEvents();
    });
    QCOMPARE(screen->availableGeometry(), area);

    PxPreferencesDialog dialog;
    for (const char *tab : { "tabGeneral", "tabIgnoreList", "tabSelection" }) {
        auto *layout = qobject_cast<QHBoxLayout *>(find<QWidget>(&dialog, tab)->layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), margins);
    }
    open(dialog);
    QCOMPARE(dialog.height(), height);
    // At least as designed; wider only where a stand-in font needs it.
    QVERIFY(dialog.width() >= 560);
    // Centred where it fits; else its top (and title bar) stays inside the area.
    QCOMPARE(dialog.pos(), QPoint((1280 - dialog.width()) / 2 - 5, 24 + std::max(0, (available - height) / 2)));
    // Every control of every tab in sight or a scroll away, and no text cut off.
    auto *tabs = find<QTabWidget>(&dialog, "tabPreference");
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setCurrentIndex(index);
        QTest::qWait(1);
        QWidget *tab = tabs->widget(index);
        for (QWidget *control : tab->findChildren<QWidget *>()) {
            const QString name = control->objectName();
            // Controls without a name could not be told apart in a failure message, and those that
            // are hidden on purpose need not be reachable.
            if (name.isEmpty() || name.startsWith("qt_") || !control->isVisibleTo(tab))
                continue;
            QVERIFY2(reachable(tab, control), qPrintable(name));
        }
        const QStringList clipped = clippedTexts(tab);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));
    }
}

void tst_PxPreferencesDialog::retranslateReachesEveryPage()
{
    PxPreferencesDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Settings"));
    QVERIFY(dialog.windowModality() == Qt::ApplicationModal);

    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Runs before the translator and the dialog are destroyed, as both are declared earlier.
    // Removing the translator first makes the last retranslate() fetch the plain texts again.
    auto restore = qScopeGuard([&] {
        QCoreApplication::removeTranslator(&translator);
        dialog.retranslate();
    });
    QSignalSpy retranslated(&dialog, &PxPreferencesDialog::retranslateSignal);
    // The spy is attached after the translator is installed, so it counts only what this call
    // emits, and exactly one signal is expected from it. No preferences were loaded, so the
    // similarity label checked at the end still shows the 55% the window was built with.
    dialog.retranslate();
    QCOMPARE(retranslated.size(), 1);

    QCOMPARE(dialog.windowTitle(), QString("[PxPreferencesDialog]Settings"));
    auto *tabs = find<QTabWidget>(&dialog, "tabPreference");
    QCOMPARE(tabs->tabText(0), QString("[Perferences]General"));
    QCOMPARE(tabs->tabText(1), QString("[Perferences]Duplicate files"));
    QCOMPARE(tabs->tabText(2), QString("[Perferences]Similar images"));
    QCOMPARE(find<QPushButton>(&dialog, "btnDefault")->text(), QString("[Perferences]Default"));
    QCOMPARE(find<QPushButton>(&dialog, "btnOK")->text(), QString("[Perferences]OK"));
    // Each page in the context of its own form.
    QCOMPARE(
        find<QLabel>(find<QWidget>(&dialog, "IgnoreList"), "label_4")->text(), QString("[IgnoreList]Remove method"));
    QCOMPARE(
        find<QRadioButton>(&dialog, "rbFileName")->text(), QString("[Selection]Files with the same name and size"));
    QCOMPARE(find<QCheckBox>(&dialog, "chkEnableSimilar")->text(), QString("[Genernal]Enable similar images function"));
    // Value labels keep their values.
    QCOMPARE(find<QLabel>(&dialog, "lblSimilarity")->text(), QString("55%"));
}

void tst_PxPreferencesDialog::controlsStayApartInEveryLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("switched");
    // Each language gets a row for a window built in it, and each one other than English (code 1)
    // a second row for a window built in English and switched later. The language name in the tag
    // tells which row failed.
    for (const LanguageInfo &language : languageTable()) {
        QTest::addRow("%s, built in it", language.appTranslation) << language.code << false;
        if (language.code != 1)
            QTest::addRow("%s, switched from English", language.appTranslation) << language.code << true;
    }
}

// The program's catalogues loaded as its language switch loads them: on every page no control is laid over
// another and no text is cut off, whatever room the language's words and font take, also when the language
// changes while the program runs (the window is built once, in the language of the start).
void tst_PxPreferencesDialog::controlsStayApartInEveryLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, switched);
    // Set up before anything is installed, so English returns for the following rows however this
    // one ends. Removing a translator that was never installed does nothing.
    auto restore = qScopeGuard([] {
        QCoreApplication::removeTranslator(&translatorApp);
        QCoreApplication::removeTranslator(&translatorQt);
        switchLanguage(1);
    });
    const auto installLanguage = [language] {
        switchLanguage(language);
        QCoreApplication::installTranslator(&translatorQt);
        QCoreApplication::installTranslator(&translatorApp);
    };

    if (!switched)
        installLanguage();
    PxPreferencesDialog dialog;
    // Opening and closing the window once in English gives its layout sizes that fit the English
    // words. After the switch the same widgets must grow for the new ones, which a window built in
    // the new language would not show.
    if (switched) {
        open(dialog);
        QTest::mouseClick(find<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
        installLanguage();
        dialog.retranslate();
    }
    open(dialog);
    for (const char *name : { "IgnoreList", "Selection", "Genernal" }) {
        auto *page = find<QWidget>(&dialog, name);
        auto *tabs = find<QTabWidget>(&dialog, "tabPreference");
        // The tab is found by asking which one contains the page, so the test does not depend on
        // the order of the tabs.
        for (int index = 0; index < tabs->count(); ++index) {
            if (tabs->widget(index)->isAncestorOf(page))
                tabs->setCurrentIndex(index);
        }
        QTest::qWait(1);
        QList<QWidget *> controls;
        // Direct children only: they share the page's coordinates, so their geometries can be
        // compared, and a control nested in another one is not mistaken for an overlap with its
        // container.
        for (QWidget *control : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isVisibleTo(page) && !control->objectName().startsWith("qt_"))
                controls << control;
        }
        // Guards against an empty pass: if the page were not the visible one or its controls had
        // moved into a container, the loops below would have next to nothing to compare.
        QVERIFY2(controls.size() > 5, name);
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                const QString pair = controls[i]->objectName() + " / " + controls[j]->objectName();
                // Each pair is tested once. Controls that merely touch do not intersect: one
                // covering rows 0 to 9 and the next starting at row 10 are apart.
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()), qPrintable(pair));
            }
        }
        const QStringList clipped = clippedTexts(page);
        QVERIFY2(clipped.isEmpty(), qPrintable(QString(name) + ": " + clipped.join(", ")));
    }
}

// The explanations wrap to the same lines at every opening, not only at the first.
void tst_PxPreferencesDialog::explanationsWrapAlikeAtEveryOpening()
{
    // The same window is used for all three openings, because a label's size from an earlier
    // showing could influence the later ones; a new window each time would hide that.
    PxPreferencesDialog dialog;
    QWidget *page = find<QWidget>(&dialog, "Genernal");
    QList<QSize> first;
    for (int opening = 0; opening < 3; ++opening) {
        open(dialog);
        selectTab(dialog, 2);
        QList<QSize> sizes;
        for (auto *label : page->findChildren<QLabel *>()) {
            if (label->wordWrap())
                sizes << label->size();
        }
        QVERIFY(!sizes.isEmpty());
        const QStringList clipped = clippedTexts(page);
        QVERIFY2(clipped.isEmpty(), qPrintable(QString("opening %1: ").arg(opening + 1) + clipped.join(", ")));
        // The first opening supplies the reference and so matches itself; the second and third are
        // the real comparisons. The sizes are listed in the order findChildren returns the labels,
        // which stays the same while the page's widgets do.
        if (opening == 0)
            first = sizes;
        QCOMPARE(sizes, first);
        QTest::mouseClick(find<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
}

QTEST_MAIN(tst_PxPreferencesDialog)
#include "tst_PxPreferencesDialog.moc"
