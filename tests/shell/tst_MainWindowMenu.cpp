// The main window's system menu, the language switch with what it re-translates and hands to the product
// libraries, the automatic update check at start, the install handler, the crash reporter's user and the
// notice after a run that died during a deletion.
#include "FailureText.h"
#include "MainWindowFixtures.h"
#include "SettingsTestSupport.h"

#include "CheckedSave.h"
#include "CrashReporter.h"
#include "LanguageGlobals.h"
#include "LocalHttpServer.h"
#include "PxPreferencesDialog.h"
#include "RemovalLockFixtures.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "SmallVolume.h"
#include "Startup.h"
#include "TLogger.h"
#include "settings/PxPreferences.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvLocalizationMgr.h>
#include <Mirtavel/IKvProductMeta.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QAction>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

#include <cerrno>
#include <optional>

using namespace mainwindowfixtures;
using Mirtavel::IKvLocalizationMgr;
using Mirtavel::IKvUpdatesService;

// Drives real MainWindow objects through their menu actions and public calls and checks the
// effects from outside: widget texts, stored settings, the product libraries' shared objects,
// requests at a local HTTP server, and the log. initTestCase() sets up a private configuration,
// the log folder and the keep-awake override; init() and cleanup() then reset the program around
// each test, with English stored and in use at the start. Language, settings, library objects and
// counters are process-wide, so a test that depends on one first sets a known value or takes a
// count to compare with. Work that follows the first frame is awaited through showAndSettle().
class tst_MainWindowMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void menuAsBuilt();
    void actionsFollowScanModes_data();
    void actionsFollowScanModes();
    void checkMarkFromSavedLanguage_data();
    void checkMarkFromSavedLanguage();
    void languageSwitch_data();
    void languageSwitch();
    void languageThatCannotBeStored_data();
    void languageThatCannotBeStored();
    void switchRetranslatesTheWindows();
    void switchWhileFinishedKeepsTheResultsState();
    void aboutRunsModallyOverTheWindow();
    void automaticCheckAtStart();
    void checkForUpdatesAsksWhenNoneIsDue();
    void installHandler();
    void servicesWaitForTheFirstFrame();
    void usedBeforeTheFirstFrame_data();
    void usedBeforeTheFirstFrame();
    void crashReporterUser();
    void abnormalExitNotice_data();
    void abnormalExitNotice();

private:
    void setLanguage(int code);
    QAction *languageAction(const MainWindow &window, const QString &text) const;
    QString logText() const;
    // Shows the window and waits until what follows its first frame has run (the settings window is built
    // last).
    static bool showAndSettle(MainWindow &window);

    // setUp() has to succeed before settings are touched; foundationSettings() and the check of
    // the preferences file both read below this configuration.
    SettingsTest::PrivateConfig m_config;
    // Its request count runs on through the whole suite, so tests compare it with a value taken
    // before their window was made.
    QuietKeepAwake m_keepAwake;
    // Holds the logs, the scanned files and the crash databases. Each user picks its own subfolder
    // name, so the tests do not read each other's files.
    QTemporaryDir m_files;
    // The folder given to the logger; the log files themselves are read from its "Log" subfolder.
    QString m_logFolder;
};

namespace
{
// T must be the widget's class and have a text() method, as QLabel and QPushButton do.
template <typename T> QString text(const MainWindow &window, const char *name)
{
    return child<T>(window, name)->text();
}

// The update endpoint's answer when no newer version exists.
const QByteArray upToDate = "{\"code\":201}";

// Closes the window the update service opened with its answer, once it shows.
bool closeServiceWindows(const QWidget &window)
{
    // Built anew on each call, because the window appears only some time after the request was
    // answered. The object name prefix tells the service's windows from the program's own, and the
    // window under test is left out explicitly.
    const auto serviceWindows = [&window] {
        QList<QWidget *> found;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != &window && top->isVisible() && top->objectName().startsWith("Kv"))
                found << top;
        }
        return found;
    };
    // Returns false if no such window turns up in time, so the caller's QVERIFY reports a missing
    // answer.
    if (!LocalHttpServer::waitUntil([&] { return !serviceWindows().isEmpty(); }))
        return false;
    // The list is complete before the first close(), so closing a window cannot disturb the loop.
    for (QWidget *top : serviceWindows())
        top->close();
    return true;
}

// Finds the dialog among the application's top-level widgets and gives null as long as none
// exists, which showAndSettle() uses as its signal. The first match wins, so a dialog left from an
// earlier window would be taken for the current one.
PxPreferencesDialog *settingsWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<PxPreferencesDialog *>(top))
            return dialog;
    }
    return nullptr;
}

// Every "configure.kvcfg" under the private configuration folder, as one JSON object.
QJsonObject foundationSettings()
{
    // The library's file may lie at any depth, hence the search through subfolders.
    QDirIterator it(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), { "configure.kvcfg" }, QDir::Files,
        QDirIterator::Subdirectories);
    // Reads the first file found. No file, or one that does not parse, gives an empty object, so a
    // caller must ask for values with a default that is no valid code.
    return it.hasNext() ? QJsonDocument::fromJson(SettingsTest::readFile(it.next())).object() : QJsonObject();
}
} // namespace

void tst_MainWindowMenu::initTestCase()
{
    // The abnormal-exit notice is told only with no removal running: none of another test may hold the lock.
    lockfixtures::ownRemovalLock();
    // Comes before the logger and the saved language, so that neither works on the user's own
    // configuration.
    QVERIFY(m_config.setUp());
    QVERIFY(m_files.isValid());
    setKeepAwakeOverride(&m_keepAwake);
    m_logFolder = m_files.filePath("logs");
    TLogger::instance().init(m_logFolder);
    Startup::installSavedLanguage(*qApp);
}

void tst_MainWindowMenu::cleanupTestCase()
{
    // The override points at a member of this object, so it is taken back before that member is
    // destroyed.
    setKeepAwakeOverride(nullptr);
    switchLanguage(1);
}

void tst_MainWindowMenu::init()
{
    resetProgram();
    // Tests compare widget texts with the English source texts, so a language left by an earlier
    // test must not remain.
    setLanguage(1);
}

void tst_MainWindowMenu::cleanup()
{
    resetProgram();
    // The address belongs to a server that lived only inside one test. cleanup() also runs after a
    // failed test, so no later window asks at a dead address.
    qunsetenv("KV_UPDATE_BASE_QUORIX");
}

void tst_MainWindowMenu::setLanguage(int code)
{
    // The code is both stored and put into use: the menu's check mark follows the stored code,
    // while translated texts follow the language in use. The temporary QSettings object shares its
    // values with others of the same names, so a window made next reads the new code.
    QSettings(appBrand, appDisplayName).setValue("Language", code);
    switchLanguage(code);
}

QAction *tst_MainWindowMenu::languageAction(const MainWindow &window, const QString &text) const
{
    // Entries carry each language's own name, such as "Deutsch", so the search does not depend on
    // the language in use. Null means that no entry has this text.
    for (QAction *action : window.languageMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool tst_MainWindowMenu::showAndSettle(MainWindow &window)
{
    window.show();
    // Being exposed is not enough, since the services start only after the first frame. The
    // settings window is built last, so once it exists the earlier steps have run as well. False
    // means that one of the two waits ran out.
    return QTest::qWaitForWindowExposed(&window) && LocalHttpServer::waitUntil([] { return settingsWindow(); });
}

QString tst_MainWindowMenu::logText() const
{
    QString all;
    // Read afresh on each call and joined in name order. The text covers the whole run so far, so
    // a test looking for new lines has to compare counts from before and after.
    for (const QFileInfo &file : QDir(m_logFolder + "/Log").entryInfoList({ "log_*.log" }, QDir::Files, QDir::Name))
        all += QString::fromUtf8(SettingsTest::readFile(file.filePath()));
    return all;
}

void tst_MainWindowMenu::menuAsBuilt()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    QMenu *menu = window.systemMenu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("sysMenu"));
    QVERIFY(menu->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(child<QPushButton>(window, "btn_menu")->menu(), menu);

    // Text, data ("-" a separator, -1 none) and enabled state, in menu order.
    const QList<std::tuple<QString, int, bool>> expected { { "Open Project", 6, true }, { "Save Project", 7, false },
        { "-", -1, true }, { "Language", -1, true }, { "-", -1, true }, { "Show Log in File Manager", 10, true },
        { "User Guide", 1, true }, { "Product FAQ", 2, true }, { "Feedback and Support", 3, true },
        { "Check for Updates", 5, true }, { "-", -1, true }, { "About", 4, true } };
    const QList<QAction *> actions = menu->actions();
    // The sizes are compared first because the loop uses the same index in both lists.
    QCOMPARE(actions.size(), expected.size());
    for (int i = 0; i < actions.size(); ++i) {
        const auto &[label, data, enabled] = expected.at(i);
        // Only the kind is checked for a separator; its text, data and enabled state do not
        // matter.
        if (label == "-") {
            QVERIFY2(actions.at(i)->isSeparator(), qPrintable(QString::number(i)));
            continue;
        }
        QCOMPARE(actions.at(i)->text(), label);
        // An entry without data would read as 0 through toInt(). Mapping it to -1 keeps "no data"
        // apart from a real code of 0; "Language" has none because it only opens a submenu.
        QCOMPARE(actions.at(i)->data().isValid() ? actions.at(i)->data().toInt() : -1, data);
        QCOMPARE(actions.at(i)->isEnabled(), enabled);
    }
    // Position 3 is "Language", counting the separator at 2. Other tests fetch actions by these
    // positions too, so a change of the menu order must be carried over to them.
    QCOMPARE(actions.at(3)->menu(), window.languageMenu());

    // "New" exists for the scan modes but is never in the menu.
    QVERIFY(std::none_of(actions.cbegin(), actions.cend(), [](QAction *a) { return a->text() == "New"; }));

    QStringList languages;
    QList<int> codes;
    for (QAction *action : window.languageMenu()->actions()) {
        QVERIFY(action->isCheckable());
        languages << action->text();
        codes << action->data().toInt();
    }
    QCOMPARE(
        languages, QStringList({ "Deutsch", "English", "Español", "Français", "Italiano", "Português", "日本語" }));
    // These are the codes stored under "Language". The entries are ordered by displayed name and
    // not by code: "Deutsch" comes first with 5, "English" second with 1.
    QCOMPARE(codes, QList<int>({ 5, 1, 6, 2, 4, 3, 7 }));
}

void tst_MainWindowMenu::actionsFollowScanModes_data()
{
    QTest::addColumn<int>("mode");
    // Open, Save, Language.
    QTest::addColumn<QList<bool>>("enabled");
    // Among these modes Save is usable only in 4, where results exist, and the language is locked
    // only in 2.
    QTest::newRow("1 idle") << 1 << QList<bool> { true, false, true };
    QTest::newRow("2 scanning") << 2 << QList<bool> { false, false, false };
    QTest::newRow("4 finished") << 4 << QList<bool> { true, true, true };
    QTest::newRow("5 opening") << 5 << QList<bool> { false, false, true };
}

void tst_MainWindowMenu::actionsFollowScanModes()
{
    QFETCH(int, mode);
    QFETCH(QList<bool>, enabled);
    MainWindow window(QStringList { "QuorixLokvista" });
    window.setScanMode(mode);
    // The third expected value belongs to position 3, because position 2 is a separator.
    const QList<QAction *> actions = window.systemMenu()->actions();
    QCOMPARE(actions.at(0)->isEnabled(), enabled.at(0));
    QCOMPARE(actions.at(1)->isEnabled(), enabled.at(1));
    QCOMPARE(actions.at(3)->isEnabled(), enabled.at(2));
}

void tst_MainWindowMenu::checkMarkFromSavedLanguage_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("checked");
    // The libraries number languages differently from the stored setting: a stored 3 is handed
    // over as 6, and a stored 1 as 0.
    QTest::addColumn<int>("libraryCode");
    QTest::newRow("3 Portuguese") << 3 << "Português" << 6;
    QTest::newRow("7 Japanese") << 7 << "日本語" << 1;
    QTest::newRow("1 English") << 1 << "English" << 0;
    // An unknown code leaves the menu without a mark, yet the libraries still get a defined
    // language, English as 0.
    QTest::newRow("9 unknown: nothing checked, English") << 9 << QString() << 0;
}

void tst_MainWindowMenu::checkMarkFromSavedLanguage()
{
    QFETCH(int, saved);
    QFETCH(QString, checked);
    QFETCH(int, libraryCode);
    // Another code first, so the start must really hand over the saved one.
    IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(Mirtavel::KvLanguageCodeChinese);
    setLanguage(saved);
    MainWindow window(QStringList { "QuorixLokvista" });
    // The saved language reaches the library only after the first frame, so reading the code
    // sooner would still give the Chinese one set above.
    QVERIFY(showAndSettle(window));
    QStringList marked;
    for (QAction *action : window.languageMenu()->actions()) {
        if (action->isChecked())
            marked << action->text();
    }
    // Comparing whole lists also catches a second marked entry. An empty expectation becomes an
    // empty list, not a list holding one empty string.
    QCOMPARE(marked, checked.isEmpty() ? QStringList() : QStringList { checked });
    QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), libraryCode);
}

void tst_MainWindowMenu::languageSwitch_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("stored");
    // Each menu entry has a row, and no two rows share a library code, so a mix-up of two
    // languages shows. "Deutsch", for example, is stored as 5 but handed over as 3.
    QTest::addColumn<int>("libraryCode");
    QTest::newRow("English") << "English" << 1 << 0;
    QTest::newRow("Français") << "Français" << 2 << 2;
    QTest::newRow("Português") << "Português" << 3 << 6;
    QTest::newRow("Italiano") << "Italiano" << 4 << 4;
    QTest::newRow("Deutsch") << "Deutsch" << 5 << 3;
    QTest::newRow("Español") << "Español" << 6 << 5;
    QTest::newRow("日本語") << "日本語" << 7 << 1;
}

void tst_MainWindowMenu::languageSwitch()
{
    QFETCH(QString, language);
    QFETCH(int, stored);
    QFETCH(int, libraryCode);
    // Start from a language none of the rows switches to.
    setLanguage(9);
    const auto service = IKvUpdatesService::Shared();
    // Removes the record an earlier window may have left, so the one found after showing must come
    // from this window.
    service->SetProductMeta(nullptr, false);
    MainWindow window(QStringList { "QuorixLokvista" });
    QVERIFY(showAndSettle(window));
    // Holding this pointer keeps the first record alive. The later comparison of addresses
    // therefore cannot be fooled by a new record placed where the old one was.
    const std::shared_ptr<Mirtavel::IKvProductMeta> atStart = service->GetProductMeta();
    QVERIFY(atStart);

    QAction *action = languageAction(window, language);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(QSettings(appBrand, appDisplayName).value("Language").toInt(), stored);
    QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), libraryCode);
    // Checks what the library itself wrote to disk. The default is -1 because 0 is a valid code,
    // English, and would hide a missing entry.
    QCOMPARE(foundationSettings().value("KvLocalizationCodeMgrKey").toInt(-1), libraryCode);
    // Exactly the triggered entry may be checked; the loop fails on an old mark that stayed as
    // well as on a new one that is missing.
    for (QAction *each : window.languageMenu()->actions())
        QCOMPARE(each->isChecked(), each == action);

    // The service got a copy of the record, not the record itself.
    const std::shared_ptr<Mirtavel::IKvProductMeta> now = service->GetProductMeta();
    QVERIFY(now);
    QVERIFY(now != atStart);
    QCOMPARE(QString::fromStdString(now->GetUUID()), appProductId);
    QCOMPARE(QString::fromStdString(atStart->GetUUID()), appProductId);
    QCOMPARE(QString::fromStdString(now->GetVersion()), appVersion);
    QCOMPARE(QString::fromStdString(now->GetCompanyName()), appBrand);
    QCOMPARE(QString::fromStdString(atStart->GetVersion()), appVersion);
    QCOMPARE(QString::fromStdString(atStart->GetCompanyName()), QStringLiteral("Quorix"));

    // The title bar never changes language.
    QCOMPARE(text<QLabel>(window, "label_title"), QStringLiteral("Quorix Lokvista"));
}

void tst_MainWindowMenu::languageThatCannotBeStored_data()
{
    QTest::addColumn<QString>("state"); // of the folder of the Qt settings file
    QTest::addColumn<int>("reason"); // the errno its state reads as
    QTest::addColumn<QString>("language");
    QTest::newRow("a file where the folder is") << "file" << ENOTDIR << "English";
    // The one row with a translated message; the other two expect the English source text itself.
    QTest::newRow("a read-only volume, said in French") << "read-only" << EROFS << "Français";
    QTest::newRow("a full volume") << "full" << ENOSPC << "English";
}

void tst_MainWindowMenu::languageThatCannotBeStored()
{
    // QSettings says only that it failed: the box gives the reason its folder's state tells, in the language
    // just chosen, and says that the choice holds until the program ends.
    QFETCH(QString, state);
    QFETCH(int, reason);
    QFETCH(QString, language);
    const QString folder = QFileInfo(QSettings(appBrand, appDisplayName).fileName()).absolutePath();
    const QString aside = folder + ".aside";
    // The real folder is moved away, so its place is free for a file or a mounted volume.
    QVERIFY(QDir().rename(folder, aside));
    // Runs on every way out, a failed check or a skip included. Either a file or a folder may
    // stand in the place by then, so both kinds of removal are tried before the old folder moves
    // back; the rename needs the name to be free.
    const auto restore = qScopeGuard([&] {
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir().rename(aside, folder);
    });
    // Declared after the guard and so destroyed before it runs: the volume object is gone by the
    // time the guard clears the path and moves the old folder back.
    std::optional<SmallVolume> volume;
    if (state == "file") {
        // Opening for writing creates an empty file under the folder's name. Any path below it
        // then fails with ENOTDIR.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        volume.emplace(folder, "size=64k", state == "read-only" ? MS_RDONLY : 0);
        // Where the volume cannot be mounted, the row is skipped instead of failed.
        if (!volume->isMounted())
            QSKIP(SmallVolume::whyNot());
        // Filled only after mounting, since this volume has to start out writable.
        if (state == "full")
            QVERIFY(volume->fill());
    }
    MainWindow window(QStringList { "QuorixLokvista" });
    QVERIFY(showAndSettle(window));
    QAction *action = languageAction(window, language);
    QVERIFY(action);
    // Must exist before the action is triggered: the box is modal, and trigger() does not return
    // until something has pressed its button.
    ModalScript script({ ModalScript::press(QMessageBox::Ok) });
    action->trigger();

    // The source text is the key for the translation lookup, so it has to match the program's text
    // exactly. %1 takes the folder and %2 the reason.
    const char *source = "The language could not be saved in %1: %2. The choice holds for this run only.";
    // Looked up after the trigger, so it comes out in the language just chosen.
    const QString said = QCoreApplication::translate("MainWindow", source);
    // Said in the language just chosen: one with a catalogue has words of its own for it.
    QCOMPARE(said == QLatin1String(source), language == "English");
    // The whole list is compared, so a second box would fail the test too.
    QCOMPARE(script.seen, QStringList({ said.arg(QDir::toNativeSeparators(folder), failureText::forUser(reason)) }));
    // The choice is in use all the same.
    QVERIFY(action->isChecked());
    QCOMPARE(window.findChild<QLabel *>("lab_info_4")->text(),
        QCoreApplication::translate("MainWindow", "Duplicates Found"));
}

void tst_MainWindowMenu::switchRetranslatesTheWindows()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    // A listed folder is what keeps "Scan" usable after the switch and gives the counter line its
    // "1".
    window.addFolder(m_files.path());
    QVERIFY(showAndSettle(window));
    // Left-over figures of an earlier scan on the idle window.
    child<QLabel>(window, "lab_fileNumber")->setText("1234");
    child<QLabel>(window, "lab_progress")->setText("57.00%");

    // The pointer is kept across the switch, so the later title checks prove that the same dialog
    // was re-translated in place.
    PxPreferencesDialog *settings = settingsWindow();
    QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));

    languageAction(window, "Deutsch")->trigger();

    // The lookup happens at the time of the call, and each call here comes after the switch.
    auto german = [](const char *context, const char *source) {
        const QString translated = QCoreApplication::translate(context, source);
        return translated;
    };
    // translate() returns the source text when it finds no translation. Without this check the
    // comparisons below would also pass if no German catalogue were loaded.
    QVERIFY(german("MainWindow", "Duplicates Found") != QLatin1String("Duplicates Found"));
    QCOMPARE(text<QLabel>(window, "lab_info_4"), german("MainWindow", "Duplicates Found"));
    QCOMPARE(text<QLabel>(window, "lab_progress_info"), german("MainWindow", "Files Scanned"));
    QCOMPARE(text<QLabel>(window, "lab_info_6"), german("MainWindow", "Found"));
    QCOMPARE(text<QPushButton>(window, "btn_scan"), german("MainWindow", "Scan"));
    QCOMPARE(window.systemMenu()->actions().at(0)->text(), german("MainWindow", "Open Project"));
    QVERIFY(window.systemMenu()->actions().at(0)->text() != QLatin1String("Open Project"));
    QCOMPARE(settings->windowTitle(), german("PxPreferencesDialog", "Settings"));
    QVERIFY(settings->windowTitle() != QLatin1String("Settings"));
    // With a folder listed, "Scan" stays usable, and the counter line speaks the new language.
    QVERIFY(child<QPushButton>(window, "btn_scan")->isEnabled());
    QCOMPARE(text<QLabel>(window, "lab_number"), QStringLiteral("1 %1").arg(german("GLanguage", "folders added")));
    QVERIFY(!text<QLabel>(window, "lab_number").endsWith("folders added"));
    // Idle: the scan page's figures start again from zero.
    QCOMPARE(text<QLabel>(window, "lab_fileNumber"), QStringLiteral("0"));
    QCOMPARE(text<QLabel>(window, "lab_progress"), QStringLiteral("0.00%"));
    // The no-duplicates picture of the language.
    const QImage shown = child<QLabel>(window, "lab_scanImgbg_3")->pixmap().toImage();
    // Images of different formats compare as unequal even with the same picture, so the file is
    // converted to the format of the shown pixmap first.
    QCOMPARE(shown, QImage(":/resource/noduplicatesfound_bg_de.png").convertToFormat(shown.format()));
}

void tst_MainWindowMenu::switchWhileFinishedKeepsTheResultsState()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    // A scan that found nothing: page 2, Scan disabled.
    window.setScanMode(4);
    window.setResultState(2);
    // Re-translating must go by the window's current state. Unlike in the idle case, mode, page
    // and the disabled "Scan" have to survive, and the add button must get the translated "New
    // Scan".
    languageAction(window, "Français")->trigger();
    QCOMPARE(window.scanMode(), 4);
    QCOMPARE(child<QStackedWidget>(window, "stackedWidget")->currentIndex(), 2);
    QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
    QCOMPARE(text<QPushButton>(window, "btn_add"), QCoreApplication::translate("MainWindow", "New Scan"));
    QVERIFY(text<QPushButton>(window, "btn_add") != QLatin1String("New Scan"));
}

void tst_MainWindowMenu::aboutRunsModallyOverTheWindow()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *parent = nullptr;
    QString type;
    // Set up beforehand, because trigger() returns only after the dialog has been cancelled.
    ModalScript script({ ModalScript::cancel() });
    // Runs while the dialog is open. Parent and class have to be noted here, since after trigger()
    // there is no modal widget left to ask.
    script.onOpen = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        parent = modal->parentWidget();
        type = QString::fromLatin1(modal->metaObject()->className());
    };
    QAction *about = window.systemMenu()->actions().constLast();
    // Confirms by its code that the last entry really is "About".
    QCOMPARE(about->data().toInt(), 4);
    about->trigger();
    QCOMPARE(type, QStringLiteral("QAbout"));
    QCOMPARE(parent, &window);
}

void tst_MainWindowMenu::automaticCheckAtStart()
{
    LocalHttpServer server;
    QVERIFY(server.isListening());
    server.setBody("/API/update_information/", upToDate);
    // Set before the window exists, so the check made at its start already goes to the local
    // server.
    qputenv("KV_UPDATE_BASE_QUORIX", server.baseUrl().toUtf8());
    // Due: no check was ever made.
    auto settings = Mirtavel::IKvAppSettings::Shared();
    // A last check at time 0 lies so far back that the next one is due at once.
    settings->SetInt64(0, Mirtavel::KvLastCheckUpdateDateKey);
    settings->SetBool(true, Mirtavel::KvAutoUpdateEnableKey);
    {
        MainWindow window(QStringList { "QuorixLokvista" });
        window.show();
        // The request is sent after the window is shown, so it has to be awaited; only then is
        // there a first request to look at.
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(server.requests().constFirst().method, QByteArray("GET"));
        QCOMPARE(server.requests().constFirst().path, QByteArray("/API/update_information/"));
    }
}

void tst_MainWindowMenu::checkForUpdatesAsksWhenNoneIsDue()
{
    LocalHttpServer server;
    QVERIFY(server.isListening());
    server.setBody("/API/update_information/", upToDate);
    qputenv("KV_UPDATE_BASE_QUORIX", server.baseUrl().toUtf8());
    // Checked a moment ago: the start asks nothing.
    auto settings = Mirtavel::IKvAppSettings::Shared();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    settings->SetInt64(now, Mirtavel::KvLastCheckUpdateDateKey);
    settings->SetBool(true, Mirtavel::KvAutoUpdateEnableKey);

    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A request that must not come cannot be waited for. The event loop gets 100 ms after exposure
    // in which a wrong one would arrive.
    QTest::qWait(100);
    QCOMPARE(server.requestCount(), 0);

    QAction *check = window.systemMenu()->actions().at(9);
    // Guards the fixed position 9: if the menu order changes, the test stops here and does not
    // trigger another action.
    QCOMPARE(check->data().toInt(), 5);
    check->trigger();
    QVERIFY(server.waitForRequests(1));
    QCOMPARE(server.requests().constFirst().method, QByteArray("GET"));
    // The service answers with a window of its own ("up to date"): close whatever it opened.
    QVERIFY(closeServiceWindows(window));
    // A check from the menu leaves the schedule alone.
    QCOMPARE(settings->GetInt64(Mirtavel::KvLastCheckUpdateDateKey), now);
}

void tst_MainWindowMenu::installHandler()
{
    auto *window = new MainWindow(QStringList { "QuorixLokvista" });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Unsaved results are what make the window ask before it closes; without them neither script
    // below would have a question to answer.
    addDuplicateGroup(m_files.filePath("unsaved"), "a.txt", "same");

    // Cancel in the unsaved-results question: the window stays, the answer is false.
    {
        ModalScript script({ ModalScript::press(QMessageBox::Cancel) });
        // Empty means "not answered yet", which a plain bool could not tell from a refusal. The
        // check right after the call also proves that the answer came before it returned.
        std::optional<bool> answer;
        window->answerInstallRequest([&answer](bool install) { answer = install; });
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, false);
        QVERIFY(window->isVisible());
        QCOMPARE(script.seen.size(), 1);
    }
    // "No": the window really closes, and only then the answer is true.
    {
        ModalScript script({ ModalScript::press(QMessageBox::No) });
        std::optional<bool> answer;
        // Starts as true, so only a callback that really saw the window hidden can make the check
        // below pass.
        bool visibleWhenAnswered = true;
        window->answerInstallRequest([&](bool install) {
            answer = install;
            // Sampled inside the callback, because afterwards the order of closing and answering
            // could no longer be seen.
            visibleWhenAnswered = window->isVisible();
        });
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        QVERIFY(!visibleWhenAnswered);
    }
    // Closing only hid the window; the object still belongs to the test.
    delete window;
}

void tst_MainWindowMenu::servicesWaitForTheFirstFrame()
{
    // Another language and no record beforehand, so the hand-over is seen.
    IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(Mirtavel::KvLanguageCodeChinese);
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(nullptr, false);
    setLanguage(2);
    // The three counts are taken before the window is made, so that its constructor is covered by
    // the comparison as well.
    const int requests = m_keepAwake.requests;
    const int userLines = logText().count("[MainWindows]: sentry.user: ");
    const int systemLines = logText().count("[MainWindows]: CPU Count: ");

    MainWindow window(QStringList { "QuorixLokvista" });
    // Constructing the window must start nothing: no keep-awake request and no product record yet.
    QCOMPARE(m_keepAwake.requests, requests);
    QVERIFY(!service->GetProductMeta());

    QVERIFY(showAndSettle(window));
    QCOMPARE(m_keepAwake.requests, requests + 1);
    QVERIFY(service->GetProductMeta());
    QCOMPARE(QString::fromStdString(service->GetProductMeta()->GetUUID()), appProductId);
    QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), 2);
    QCOMPARE(logText().count("[MainWindows]: sentry.user: "), userLines + 1);
    QCOMPARE(logText().count("[MainWindows]: CPU Count: "), systemLines + 1);
}

void tst_MainWindowMenu::usedBeforeTheFirstFrame_data()
{
    // Either the text of a language entry or the word "check" for the update action.
    QTest::addColumn<QString>("use");
    QTest::newRow("language switch") << "Deutsch";
    QTest::newRow("Check for Updates") << "check";
}

// What needs the services before the window has drawn a frame starts them itself, once.
void tst_MainWindowMenu::usedBeforeTheFirstFrame()
{
    QFETCH(QString, use);
    LocalHttpServer server;
    QVERIFY(server.isListening());
    server.setBody("/API/update_information/", upToDate);
    qputenv("KV_UPDATE_BASE_QUORIX", server.baseUrl().toUtf8());
    // Checked a moment ago: only the menu asks.
    auto settings = Mirtavel::IKvAppSettings::Shared();
    settings->SetInt64(QDateTime::currentSecsSinceEpoch(), Mirtavel::KvLastCheckUpdateDateKey);
    settings->SetBool(true, Mirtavel::KvAutoUpdateEnableKey);
    IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(Mirtavel::KvLanguageCodeChinese);
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(nullptr, false);
    const int requests = m_keepAwake.requests;
    const int userLines = logText().count("[MainWindows]: sentry.user: ");

    MainWindow window(QStringList { "QuorixLokvista" });
    // The window is not shown yet, so the action itself has to bring the services up.
    if (use == "check") {
        QAction *check = window.systemMenu()->actions().at(9);
        QCOMPARE(check->data().toInt(), 5);
        check->trigger();
        QVERIFY(server.waitForRequests(1));
        QVERIFY(closeServiceWindows(window));
        // The check changes no language, yet the Chinese code is gone: starting the services
        // handed over the stored English, 1, as 0.
        QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), 0);
    } else {
        languageAction(window, use)->trigger();
        QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), 3);
    }
    // Kept for comparing the pointer after the first frame: a second start would hand over another
    // record, even one with equal contents.
    const std::shared_ptr<Mirtavel::IKvProductMeta> record = service->GetProductMeta();
    QVERIFY(record);
    QCOMPARE(QString::fromStdString(record->GetUUID()), appProductId);
    QCOMPARE(m_keepAwake.requests, requests + 1);
    QCOMPARE(logText().count("[MainWindows]: sentry.user: "), userLines + 1);

    // The first frame starts nothing a second time: the language and the record stay.
    QVERIFY(showAndSettle(window));
    QCOMPARE(m_keepAwake.requests, requests + 1);
    QCOMPARE(service->GetProductMeta(), record);
    QCOMPARE(int(IKvLocalizationMgr::SharedLocalizationMgr()->CurrentLanguageCode()), use == "check" ? 0 : 3);
    QCOMPARE(logText().count("[MainWindows]: sentry.user: "), userLines + 1);
    // The request seen is the one from the menu; the start adds none, since the last check was
    // just now.
    QCOMPARE(server.requestCount(), use == "check" ? 1 : 0);
}

void tst_MainWindowMenu::crashReporterUser()
{
    const QString database = m_files.filePath("sentrydb-user");
    // The folder is made first so that the reporter can start with its database there.
    QDir().mkpath(database);
    CrashReporter::Options options;
    options.databasePath = database;
    QVERIFY(CrashReporter::init(options));
    {
        MainWindow window(QStringList { "QuorixLokvista" });
        QVERIFY(showAndSettle(window));
        // Sent once the window has settled, when any user it sets would already be attached to the
        // event.
        CrashReporter::captureMessage(CrashReporter::Level::Info, "test", "after the window");
    }
    // Closed before the events file is read, so the message is in it by then.
    CrashReporter::close();
    QVERIFY(logText().contains("[MainWindows]: sentry.user: ; sentry.email:"));
    // An empty identity: the events carry no user at all.
    const QByteArray events = SettingsTest::readFile(database + "/events.jsonl");
    // Proves that an event was written at all; otherwise an empty file would pass the next check.
    QVERIFY(events.contains("after the window"));
    QVERIFY(!events.contains("\"user\""));
}

void tst_MainWindowMenu::abnormalExitNotice_data()
{
    QTest::addColumn<int>("marker");
    QTest::newRow("1: the last run died during a deletion") << 1;
    QTest::newRow("0: nothing to tell") << 0;
}

void tst_MainWindowMenu::abnormalExitNotice()
{
    QFETCH(int, marker);
    // One database per row, so the row for 0 cannot find the event of the row for 1.
    const QString database = m_files.filePath(QStringLiteral("sentrydb-%1").arg(marker));
    QDir().mkpath(database);
    CrashReporter::Options options;
    options.databasePath = database;
    QVERIFY(CrashReporter::init(options));
    QSettings(appBrand, appDisplayName).remove("sentry");

    QStringList titles;
    QStringList seen;
    // A window that opens while another removes keeps quiet about the mark (another test of the run may remove).
    lockfixtures::withNoOtherRemoval([&] {
        PxPreferences::instance()->ignoreListPreferences->deleteException = marker;
        // The mark has to be on disk before the window is made, as if a previous run had left it
        // there.
        PxPreferences::instance()->save();
        ModalScript script({ ModalScript::press(QMessageBox::Ok) });
        // The body sets the mark and clears the titles itself, so it can run more than once
        // without carrying over results from an earlier attempt.
        titles.clear();
        script.onOpen = [&titles] { titles << QApplication::activeModalWidget()->windowTitle(); };
        MainWindow window(QStringList { "QuorixLokvista" });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // The zero-delay timer runs at the first turn of the loop; the box, if any, is answered in it.
        QTest::qWait(200);
        seen = script.seen;
        // With the mark set, no box means that this attempt did not show what is tested, and the
        // body reports false. With 0 there is nothing to wait for.
        return marker == 0 || !titles.isEmpty();
    });
    CrashReporter::close();

    const QString entries = QString::fromUtf8(SettingsTest::readFile(m_config.preferencesFile()));
    // Holds for both rows: a mark of 1 has been put back to 0 on disk, so the notice does not come
    // again at the next start.
    QVERIFY2(entries.contains("deleteException=0"), qPrintable(entries));
    const QByteArray events = SettingsTest::readFile(database + "/events.jsonl");
    if (marker == 1) {
        QCOMPARE(titles, QStringList { "Abnormal Exit Detected During Last Deletion" });
        // Nothing on this system matches the antivirus advice the notice once gave.
        QCOMPARE(seen.value(0), QString("The program exited unexpectedly during the last batch deletion."));
        QVERIFY(events.contains("User used feature: Deleted_Except. msg: "));
    } else {
        QVERIFY(titles.isEmpty());
        QVERIFY(!events.contains("Deleted_Except"));
    }
}

// Creates the application object and runs the slots. The .moc include after it is needed because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_MainWindowMenu)
#include "tst_MainWindowMenu.moc"
