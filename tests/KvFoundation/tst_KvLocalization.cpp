// Catalogues on real .qm files (built by lrelease from the .ts files in catalogues/), as files and from
// the resource folder ":/Language/Language/". The manager keeps its language in the settings store,
// which lives for the process and writes its file at exit, so its cases run as processes of their own
// with a private XDG_CONFIG_HOME.
#include "KvTestSupport.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvLocalization.h>
#include <Mirtavel/IKvLocalizationMgr.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace Mirtavel;

namespace
{
const std::string resourceFolder = ":/Language/Language/";
const std::string fileFolder = KV_TEST_CATALOGUES;

using Codes = std::vector<KvLanguageCode>;
using Names = std::vector<std::string>;

// Reads the variable at each call, so the test process, which sets it in manager(), and the
// scenarios it starts afterwards work out the same path.
QString settingsFile()
{
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/tst_KvLocalization/configure.kvcfg";
}

// The settings file's inode: it changes with every write (a new file is renamed in); 0 while there is none.
unsigned long settingsInode()
{
    struct stat st;
    return ::stat(QFile::encodeName(settingsFile()).constData(), &st) == 0 ? st.st_ino : 0;
}

// What the listeners of a scenario saw: code and owner per call.
struct Calls {
    // Both vectors grow by one entry per call, so seen[i] and inodes[i] describe the same call.
    std::vector<std::pair<int, void *>> seen;
    std::vector<unsigned long> inodes;
    // The callback keeps a pointer to this object, so a Calls must stay where it is for as long as
    // its listener can be called. One object may serve several listeners; their calls then land in
    // one list in the order made, told apart by the owner.
    KvLanguageChangeCallback record()
    {
        return [this](KvLanguageCode code, void *owner) {
            seen.emplace_back(int(code), owner);
            // Looked up during the call itself, which lets a scenario tell whether the settings
            // file was written before or after a listener ran.
            inodes.push_back(settingsInode());
        };
    }
};

// Only the addresses count: each one identifies the owner of a listener, and the values are never
// read.
int owners[4];

// Catalogues install their translators into the application, which a scenario makes first.
struct ScenarioApplication {
    // Declaration order matters. QCoreApplication keeps a reference to argc and uses argv for as
    // long as it lives, so both are built before it and, as members are destroyed in reverse,
    // outlast it.
    int argc = 1;
    char name[32] = "tst_KvLocalization";
    char *argv[2] = { name, nullptr };
    QCoreApplication application { argc, argv };
};
} // namespace

// Starts with an empty settings folder, so English, code 0, is the default under test. The row in
// manager_data adds the other half: the file exists after the process has ended and holds that 0.
KV_SCENARIO(firstRun)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    CHECK(manager == IKvLocalizationMgr::SharedLocalizationMgr());
    CHECK(manager->CurrentLanguageCode() == KvLanguageCodeEnglish);
    CHECK(manager->CurrentLanguageName() == "English");
    // In the store at once, in the file only at the next write (here: at exit).
    CHECK(IKvAppSettings::Shared()->HasKey("KvLocalizationCodeMgrKey"));
    CHECK(!QFile::exists(settingsFile()));
    CHECK(manager->AvailableLanguageCodes().empty() && manager->AvailableLanguageNames().empty());
    CHECK(manager->Translate("Cancel", "fallback") == "fallback");
    return 0;
}

KV_SCENARIO(switchLanguage)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    manager->AddLocalization(IKvLocalization::MallocLocalization(resourceFolder, "Test"));
    CHECK(manager->Translate("Cancel", "Cancel") == "Cancel"); // English: the fallback
    Calls calls;
    // Registered after the catalogue, because adding one calls the listeners as well (see
    // readBack) and would put a further entry in front of the two expected here.
    manager->AddListener(calls.record(), &owners[0]);
    const unsigned long before = settingsInode();
    manager->SetCurrentLanguageCode(KvLanguageCodeFrench);
    // Old code first, new code after; the file written once, in between.
    CHECK((calls.seen == std::vector<std::pair<int, void *>> { { 0, &owners[0] }, { 2, &owners[0] } }));
    CHECK(calls.inodes[0] == before && calls.inodes[1] != before && calls.inodes[1] != 0);
    CHECK(settingsInode() == calls.inodes[1]);
    CHECK(manager->CurrentLanguageCode() == KvLanguageCodeFrench && manager->CurrentLanguageName() == "Français");
    CHECK(manager->Translate("Cancel", "Cancel") == "Annuler");
    CHECK(manager->LocalizationAt(0)->LanguageCode() == KvLanguageCodeFrench);
    return 0;
}

// Depends on switchLanguage having run before it on the same settings folder: French comes from
// the file that process left. On an empty folder the first check would fail, as firstRun finds
// English there.
KV_SCENARIO(readBack)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    CHECK(manager->CurrentLanguageCode() == KvLanguageCodeFrench);
    Calls calls;
    manager->AddListener(calls.record(), &owners[1]);
    manager->AddListener(calls.record(), &owners[2]);
    CHECK(calls.seen.empty()); // nothing is called at registration
    // A catalogue added later is loaded for the current language at once; each listener is called once.
    manager->AddLocalization(IKvLocalization::MallocLocalization(fileFolder, "Test"));
    CHECK(manager->Translate("Cancel", "Cancel") == "Annuler");
    // One call per listener, with the current code 2, where SetCurrentLanguageCode makes two, for
    // the old code and for the new.
    CHECK((calls.seen == std::vector<std::pair<int, void *>> { { 2, &owners[1] }, { 2, &owners[2] } }));
    return 0;
}

KV_SCENARIO(sameCodeAgain)
{
    // Setting the current code again still reloads, saves and calls twice. The French file is replaced
    // between the two calls, so the reload shows.
    ScenarioApplication app;
    const std::string folder = arguments.value(0).toStdString();
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    manager->AddLocalization(IKvLocalization::MallocLocalization(folder, "Test"));
    Calls calls;
    manager->AddListener(calls.record(), &owners[0]);
    manager->SetCurrentLanguageCode(KvLanguageCodeFrench);
    const unsigned long first = settingsInode();
    CHECK(manager->Translate("Cancel", "x") == "Annuler");
    const QString french = QString::fromStdString(folder) + "/Français_Test.qm";
    // QFile::copy refuses to overwrite, so the old file goes first. The replacement is the French
    // file of the Other module, where Cancel is "Fermer"; getting that text through the Test name
    // proves that the file was read again.
    CHECK(QFile::remove(french) && QFile::copy(QString::fromStdString(fileFolder) + "/Français_Other.qm", french));
    manager->SetCurrentLanguageCode(KvLanguageCodeFrench);
    CHECK(manager->Translate("Cancel", "x") == "Fermer");
    // The first switch gives 0 and 2, the second 2 and 2: old and new code are reported even when
    // they are equal.
    CHECK(calls.seen.size() == 4 && calls.seen[2].first == 2 && calls.seen[3].first == 2);
    CHECK(settingsInode() != first);
    return 0;
}

KV_SCENARIO(codeOutsideTheTable)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    manager->AddLocalization(IKvLocalization::MallocLocalization(resourceFolder, "Test"));
    // French is loaded first, so that a translation left over from it would show as "Annuler" in
    // the last check.
    manager->SetCurrentLanguageCode(KvLanguageCodeFrench);
    manager->SetCurrentLanguageCode(KvLanguageCode(12));
    CHECK(manager->CurrentLanguageCode() == 12); // stored as given
    // The name falls back while the code doesn't, so the two no longer convert into each other: 12
    // gives "English", and "English" gives 0.
    CHECK(manager->CurrentLanguageName() == "English");
    CHECK(manager->LocalizationAt(0)->LanguageCode() == 12);
    CHECK(manager->Translate("Cancel", "Cancel") == "Cancel"); // the English file: none
    return 0;
}

KV_SCENARIO(byName)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    manager->AddLocalization(IKvLocalization::MallocLocalization(resourceFolder, "Test"));
    Calls calls;
    manager->AddListener(calls.record(), &owners[0]);
    manager->SetCurrentLanguageName("Deutsch");
    CHECK(manager->CurrentLanguageCode() == KvLanguageCodeGerman);
    CHECK(manager->Translate("Cancel", "Cancel") == "Abbrechen");
    // An unknown name is not ignored: it maps to 0, so this is a real switch to English, reported
    // as 3, then 0.
    manager->SetCurrentLanguageName("Klingon");
    CHECK(manager->CurrentLanguageCode() == KvLanguageCodeEnglish);
    CHECK((calls.seen
        == std::vector<std::pair<int, void *>> {
            { 0, &owners[0] }, { 3, &owners[0] }, { 3, &owners[0] }, { 0, &owners[0] } }));
    return 0;
}

KV_SCENARIO(listeners)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    Calls first, second, extra;
    manager->AddListener(first.record(), &owners[0]);
    manager->AddListener(second.record(), &owners[0]); // the owner keeps its first listener
    // Extra listeners are kept apart from the ordinary ones, and a language change doesn't call
    // them: extra stays empty below while it is registered.
    manager->AddExtraListener(extra.record(), &owners[1]);
    manager->SetCurrentLanguageCode(KvLanguageCodeSpanish);
    CHECK(first.seen.size() == 2 && second.seen.empty() && extra.seen.empty());

    // A listener that removes another one and then itself (a window closing in reaction to the change),
    // and goes on using what it holds: the removed one is not called, and the walk goes on safely.
    Calls last, closing;
    // Both removals happen during the call for the old code. record is stored inside the lambda
    // itself, so calling it after the listener has removed itself requires the manager to keep the
    // running callback alive until it returns.
    manager->AddListener(
        [&, record = closing.record()](KvLanguageCode code, void *owner) {
            manager->RemoveListener(&owners[3]);
            manager->RemoveListener(&owners[2]);
            record(code, owner);
        },
        &owners[2]);
    manager->AddListener(last.record(), &owners[3]);
    manager->SetCurrentLanguageCode(KvLanguageCodeItalian);
    // closing has the call for the old code, Spanish, and misses the one for the new code because
    // it is gone by then; last gets neither.
    CHECK(closing.seen.size() == 1 && last.seen.empty());
    CHECK(first.seen.size() == 4);

    manager->RemoveListener(&owners[0]);
    manager->RemoveExtraListener(&owners[1]);
    manager->SetCurrentLanguageCode(KvLanguageCodeGerman);
    CHECK(first.seen.size() == 4);
    manager->AddListener(first.record(), &owners[0]);
    manager->RemoveAllListeners();
    manager->AddExtraListener(extra.record(), &owners[1]);
    manager->RemoveAllExtraListeners();
    // German is already set, but setting a code again still calls the listeners, as sameCodeAgain
    // shows. Had first survived RemoveAllListeners, it would stand at 6 instead of 4.
    manager->SetCurrentLanguageCode(KvLanguageCodeGerman);
    CHECK(first.seen.size() == 4 && extra.seen.empty());
    return 0;
}

KV_SCENARIO(cataloguesAndFallback)
{
    ScenarioApplication app;
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    const auto test = IKvLocalization::MallocLocalization(resourceFolder, "Test");
    const auto other = IKvLocalization::MallocLocalization(fileFolder, "Other");
    manager->AddLocalization(test);
    // Code 0 is in the list without an English file behind it, and 7 is missing because there is
    // no Chinese file.
    CHECK((manager->AvailableLanguageCodes()
        == Codes { KvLanguageCode(0), KvLanguageCode(1), KvLanguageCode(2), KvLanguageCode(3), KvLanguageCode(4),
            KvLanguageCode(5), KvLanguageCode(6) }));
    manager->AddLocalization(other);
    CHECK(manager->LocalizationCount() == 2 && manager->LocalizationAt(1) == other);
    // With two catalogues the valid indexes are 0 and 1. One step outside either end gives a null
    // pointer here, and RemoveLocalizationAt below leaves the list as it was.
    CHECK(!manager->LocalizationAt(-1) && !manager->LocalizationAt(2));
    manager->RemoveLocalizationAt(-1);
    manager->RemoveLocalizationAt(2);
    CHECK(manager->LocalizationCount() == 2);
    // The sorted union; names by their UTF-8 bytes.
    CHECK((manager->AvailableLanguageCodes()
        == Codes { KvLanguageCode(0), KvLanguageCode(1), KvLanguageCode(2), KvLanguageCode(3), KvLanguageCode(4),
            KvLanguageCode(5), KvLanguageCode(6) }));
    // Each language appears once although both catalogues offer French. The order isn't that of
    // the codes: "Deutsch", code 3, comes first, and "日本語", code 1, comes last, because its first
    // byte, 0xE6, is above that of the Latin initials.
    CHECK((manager->AvailableLanguageNames()
        == Names { "Deutsch", "English", "Español", "Français", "Italiano", "Português", "日本語" }));

    manager->SetCurrentLanguageCode(KvLanguageCodeFrench);
    CHECK(manager->Translate("Cancel", "Cancel") == "Annuler"); // the first catalogue's answer wins
    // The first catalogue has no entry: the next one is asked, and the fallback comes last.
    CHECK(manager->Translate("Skip this version", "Skip this version") == "Ignorer cette version");
    CHECK(manager->Translate("Nowhere", "Nowhere") == "Nowhere");
    CHECK(manager->TranslateInContext("Remind me later", "UpdateDialog", "Later") == "Me le rappeler plus tard");
    // The text exists, as found above without a context, but not in this one. A lookup in a
    // context doesn't fall back to the entry without one, so the caller's "Skip" is returned.
    CHECK(manager->TranslateInContext("Skip this version", "UpdateDialog", "Skip") == "Skip");
    // The later catalogue moves up to index 0. It needs no new switch: its French file has been
    // loaded since the change of language, so it answers at once.
    manager->RemoveLocalizationAt(0);
    CHECK(manager->LocalizationCount() == 1 && manager->LocalizationAt(0) == other);
    CHECK(manager->Translate("Cancel", "Cancel") == "Fermer");
    return 0;
}

// Catalogues are tested in this process, where each case makes its own. The manager is shared and
// keeps its state, so manager() starts a process for each scenario and judges it by its exit code
// and, in some rows, by the settings file left behind.
class tst_KvLocalization : public QObject
{
    Q_OBJECT

private slots:
    void namesAndCodes_data();
    void namesAndCodes();
    void catalogueFileNames_data();
    void catalogueFileNames();
    void availableLanguages_data();
    void availableLanguages();
    void loadAndTranslate_data();
    void loadAndTranslate();
    void codeWithoutFile();

    void manager_data();
    void manager();
};

void tst_KvLocalization::namesAndCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    const char *names[] = { "English", "日本語", "Français", "Deutsch", "Italiano", "Español", "Português", "中文" };
    for (int code = 0; code < 8; ++code)
        QTest::addRow("%d", code) << code << QString::fromUtf8(names[code]);
    QTest::newRow("8 has no name") << 8 << "English";
    QTest::newRow("-1 has no name") << -1 << "English";
}

void tst_KvLocalization::namesAndCodes()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(IKvLocalization::LanguageNameFromCode(KvLanguageCode(code))), name);
    // The way back is checked for the eight real codes only: 8 and -1 give "English", which leads
    // to 0 and not to where it started.
    if (code >= 0 && code < 8)
        QCOMPARE(int(IKvLocalization::LanguageCodeFromName(name.toStdString())), code);
    // Byte for byte: no case folding, no trimming.
    QCOMPARE(int(IKvLocalization::LanguageCodeFromName("deutsch")), 0);
    QCOMPARE(int(IKvLocalization::LanguageCodeFromName("Deutsch ")), 0);
    // An unknown or empty name gives 0, which is also the code of English, so a caller can't tell
    // a miss from a match.
    QCOMPARE(int(IKvLocalization::LanguageCodeFromName("")), 0);
}

void tst_KvLocalization::catalogueFileNames_data()
{
    QTest::addColumn<QString>("folder"); // "<dir>" stands for the temporary folder
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::newRow("empty module: no underscore") << "<dir>"
                                                 << ""
                                                 << "Español.qm" << 5;
    QTest::newRow("folder ending in /: one separator") << "<dir>/"
                                                       << "Test"
                                                       << "Deutsch_Test.qm" << 3;
    QTest::newRow("empty folder: the bare name") << ""
                                                 << "Test"
                                                 << "中文_Test.qm" << 7;
}

void tst_KvLocalization::catalogueFileNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, module);
    QFETCH(QString, file);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The French file is copied under the name of another language. Getting "Annuler" for code 5,
    // 3 or 7 therefore shows that the name alone selects the file.
    QVERIFY(QFile::copy(QString::fromStdString(fileFolder) + "/Français_Test.qm", dir.filePath(file)));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path())); // where a bare name is looked for
    const auto catalogue
        = IKvLocalization::MallocLocalization(folder.replace("<dir>", dir.path()).toStdString(), module.toStdString());
    const Codes codes = catalogue->AvailableLanguageCodes();
    catalogue->Load(KvLanguageCode(code));
    const std::string translated = catalogue->Translate("Cancel", "");
    // The results are collected first and compared after the folder is restored: a failing
    // QCOMPARE returns at once and would leave the process in a temporary folder that is about to
    // be deleted.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(codes, (Codes { KvLanguageCodeEnglish, KvLanguageCode(code) }));
    QCOMPARE(translated, std::string("Annuler")); // the file found is the file loaded
}

void tst_KvLocalization::availableLanguages_data()
{
    QTest::addColumn<bool>("withEnglish");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("the six files") << false << QList<int> { 0, 1, 2, 3, 4, 5, 6 }
                                   << QStringList { "English", "日本語", "Français", "Deutsch", "Italiano", "Español",
                                          "Português" };
    // Codes 8 to 10 have no name of their own and find the English file, as 0 does a second time.
    QTest::newRow("an English file added") << true << QList<int> { 0, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10 }
                                           << QStringList { "English", "English", "日本語", "Français", "Deutsch",
                                                  "Italiano", "Español", "Português", "English", "English", "English" };
}

void tst_KvLocalization::availableLanguages()
{
    QFETCH(bool, withEnglish);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : QDir(QString::fromStdString(fileFolder)).entryList({ "*_Test.qm" }))
        QVERIFY(QFile::copy(QString::fromStdString(fileFolder) + "/" + name, dir.filePath(name)));
    if (withEnglish)
        QVERIFY(QFile::copy(dir.filePath("Deutsch_Test.qm"), dir.filePath("English_Test.qm")));
    const auto catalogue = IKvLocalization::MallocLocalization(dir.path().toStdString(), "Test");
    QList<int> codes;
    for (KvLanguageCode code : catalogue->AvailableLanguageCodes())
        codes << int(code);
    // Names run parallel to the codes, repeats included: the second row has "English" five times,
    // for 0, 0, 8, 9 and 10. The manager's list differs, being sorted and without repeats.
    QStringList names;
    for (const std::string &name : catalogue->AvailableLanguageNames())
        names << QString::fromStdString(name);
    QTEST(codes, "codes");
    QTEST(names, "names");
}

void tst_KvLocalization::loadAndTranslate_data()
{
    QTest::addColumn<bool>("resource");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("disambiguation");
    QTest::addColumn<QString>("translation");
    QTest::newRow("file, French") << false << 2 << "Cancel"
                                  << ""
                                  << ""
                                  << "Annuler";
    QTest::newRow("resource, Japanese") << true << 1 << "Cancel"
                                        << ""
                                        << ""
                                        << "キャンセル";
    QTest::newRow("resource, Portuguese, in a context") << true << 6 << "Remind me later"
                                                        << "UpdateDialog"
                                                        << ""
                                                        << "Lembrar mais tarde";
    // Same text and language as the row above, without its context: an entry made in a context
    // isn't found by a lookup that names none.
    QTest::newRow("wrong context: nothing") << true << 6 << "Remind me later"
                                            << ""
                                            << ""
                                            << "";
    QTest::newRow("disambiguation picks the entry") << true << 3 << "Open"
                                                    << ""
                                                    << "adjective"
                                                    << "Geöffnet";
    QTest::newRow("text the file lacks: empty") << false << 5 << "Nowhere"
                                                << ""
                                                << ""
                                                << "";
    QTest::newRow("English: no file, nothing") << true << 0 << "Cancel"
                                               << ""
                                               << ""
                                               << "";
}

void tst_KvLocalization::loadAndTranslate()
{
    QFETCH(bool, resource);
    QFETCH(int, code);
    QFETCH(QString, source);
    QFETCH(QString, context);
    QFETCH(QString, disambiguation);
    const auto catalogue = IKvLocalization::MallocLocalization(resource ? resourceFolder : fileFolder, "Test");
    QCOMPARE(catalogue->Folder(), resource ? resourceFolder : fileFolder);
    // Creating a catalogue doesn't load a file. Whoever uses one without the manager has to call
    // Load first.
    QCOMPARE(catalogue->Translate("Cancel", ""), std::string()); // nothing before the first Load
    catalogue->Load(KvLanguageCode(code));
    QCOMPARE(int(catalogue->LanguageCode()), code);
    // The last argument of a catalogue's Translate is a disambiguation, while that of the
    // manager's is the fallback. A catalogue takes no fallback and reports a miss as an empty
    // string.
    const std::string answer = context.isEmpty()
        ? catalogue->Translate(source.toStdString(), disambiguation.toStdString())
        : catalogue->TranslateInContext(source.toStdString(), context.toStdString(), disambiguation.toStdString());
    QTEST(QString::fromStdString(answer), "translation");
}

void tst_KvLocalization::codeWithoutFile()
{
    const auto catalogue = IKvLocalization::MallocLocalization(resourceFolder, "Test");
    catalogue->Load(KvLanguageCodeFrench);
    QCOMPARE(catalogue->Translate("Cancel", ""), std::string("Annuler"));
    // Chinese has no file: the catalogue is emptied, and still reports the code.
    catalogue->SetLanguageName("中文");
    QCOMPARE(catalogue->LanguageCode(), KvLanguageCodeChinese);
    QCOMPARE(catalogue->LanguageName(), std::string("中文"));
    QCOMPARE(catalogue->Translate("Cancel", ""), std::string());
    catalogue->SetLanguageName("Klingon");
    QCOMPARE(catalogue->LanguageCode(), KvLanguageCodeEnglish);
}

void tst_KvLocalization::manager_data()
{
    QTest::addColumn<QStringList>("scenarios"); // run one after the other on one settings folder
    QTest::addColumn<QByteArray>("settings"); // the file they leave; empty: not looked at
    QTest::newRow("first run") << QStringList { "firstRun" } << QByteArray("{\n\t\"KvLocalizationCodeMgrKey\" : 0\n}");
    QTest::newRow("a switch, read back by the next run")
        << QStringList { "switchLanguage", "readBack" } << QByteArray("{\n\t\"KvLocalizationCodeMgrKey\" : 2\n}");
    QTest::newRow("the same code again") << QStringList { "sameCodeAgain" } << QByteArray();
    QTest::newRow("a code outside the table")
        << QStringList { "codeOutsideTheTable" } << QByteArray("{\n\t\"KvLocalizationCodeMgrKey\" : 12\n}");
    QTest::newRow("by name") << QStringList { "byName" } << QByteArray();
    QTest::newRow("listeners") << QStringList { "listeners" } << QByteArray();
    QTest::newRow("catalogues and the fallback") << QStringList { "cataloguesAndFallback" } << QByteArray();
}

void tst_KvLocalization::manager()
{
    QFETCH(QStringList, scenarios);
    QFETCH(QByteArray, settings);
    // Both folders are new for each row, so no row inherits a language from another, while the
    // scenarios within a row share them: readBack needs what switchLanguage saved.
    QTemporaryDir config, catalogues;
    QVERIFY(config.isValid() && catalogues.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // A folder of its own for a scenario that changes a file under the catalogue.
    QVERIFY(
        QFile::copy(QString::fromStdString(fileFolder) + "/Français_Test.qm", catalogues.filePath("Français_Test.qm")));
    for (const QString &scenario : scenarios) {
        const auto result = KvTest::runScenario(scenario, { catalogues.path() });
        // The first failure ends the row, so a later scenario never runs on settings from a failed
        // one. The message carries the error output of the process.
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(scenario + ": " + result.err));
    }
    // Read after the last process has exited, because the store may write as late as that. The
    // comparison is byte for byte, with the tab, the spaces around the colon and no final line
    // feed.
    if (!settings.isEmpty()) {
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), settings);
    }
}

KV_TEST_MAIN(tst_KvLocalization)
#include "tst_KvLocalization.moc"
