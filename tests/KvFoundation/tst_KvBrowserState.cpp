// Browser names, browser states and their JSON form, the default browser from fake XDG folders, and
// browser processes: copied sleepers named like browsers, in a PID namespace of their own, so nothing
// outside can be seen or ended.
#include "KvFileTestSupport.h"
#include "KvProcessTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvBrowserState.h>
#include <Mirtavel/IKvCookieStock.h>
#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvProcessHelper.h>

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <sys/wait.h>

using namespace Mirtavel;
using KvTest::nativePath;

namespace
{
// Browsers by the executables their packages run, and bystanders that carry a browser's word or begin like
// one (the launch scripts' names among them, which exec the real executable and never run as themselves).
const char *const processNames[] = { "firefox-esr", "msedge", "brave", "unknown", "safari", "cooperative-sync",
    "chromecast-agent", "firefox-esr-updater", "brave-browser", "microsoft-edge", "msedge_crashpad" };

// Runs as the first process of a new PID namespace; returns the number of failed checks, each printed.
int browserProcesses(const std::string &folder, const std::string &sleeper)
{
    // A failed check is printed and counted but does not stop the run, so one run shows every
    // failure and still ends the processes it started.
    int failures = 0;
    auto check = [&failures](bool ok, const char *what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };
    using S = IKvBrowserState;
    const pid_t bystander = KvTest::spawnProcess({ sleeper, "1000" });
    // Holds only because the namespace starts without foreign processes; a browser of the person
    // running the test would break it.
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserNone, "no browser at first");
    check(!S::BrowserWasStarted(KvDownloadBrowserFirefox), "firefox not started yet");
    check(S::CloseBrowser(KvDownloadBrowserChrome)->Succeed(), "closing a browser that does not run");

    // Kept by name so that each child can be reaped or ended later. Look up only names that went
    // through start: operator[] would add a missing one with pid 0.
    std::map<std::string, pid_t> pids;
    // Returns only when the process can be found under its name, or the wait has run out, which
    // counts as a failure labelled with that name. Without the wait the next check could run
    // before the new process is visible, and a "not started" check would pass for the wrong
    // reason.
    const auto start = [&](const char *name) {
        pids[name] = KvTest::spawnProcess({ folder + "/" + name, "1000" });
        check(KvTest::waitUntil([&] { return IKvProcessHelper::ExistProcess(name, true); }), name);
    };
    // "unknown" is also the text BrowserName gives for None, so a lookup that went by that name
    // alone would find this process and take None for a running browser.
    start("unknown");
    start("safari");
    check(!S::BrowserWasStarted(KvDownloadBrowserNone), "None is never started");
    check(!S::BrowserWasStarted(static_cast<KvDownloadBrowser>(9)), "a value outside the table is never started");
    check(!S::BrowserWasStarted(KvDownloadBrowserSafari), "Safari has no process here");
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserNone, "unknown and safari are no browsers");
    // Each of these would fool a search for a part of the name: "cooperative" contains "opera",
    // "chromecast" begins with "chrome", and "msedge_crashpad" begins with "msedge". Only a whole
    // executable name may count.
    start("cooperative-sync");
    start("chromecast-agent");
    start("firefox-esr-updater");
    start("brave-browser");
    start("microsoft-edge");
    start("msedge_crashpad");
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserNone, "a browser's word is no browser");
    // Closing must succeed without touching the bystanders. Whether it did shows at the end, where
    // each of them must still be there to be ended by SIGTERM.
    for (const auto browser : { KvDownloadBrowserOpera, KvDownloadBrowserChrome, KvDownloadBrowserFirefox,
             KvDownloadBrowserEdge, KvDownloadBrowserBrave }) {
        check(!S::BrowserWasStarted(browser), "a bystander is not the browser");
        check(S::CloseBrowser(browser)->Succeed(), "closing a browser that does not run, beside bystanders");
    }
    // Brave starts first and alone, so it is the answer now; once the other two run, the answer
    // must follow the fixed order of browsers and not the order of their start.
    start("brave");
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserBrave, "brave runs");
    start("msedge");
    start("firefox-esr");
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserEdge, "edge comes before firefox and brave");
    check(S::BrowserWasStarted(KvDownloadBrowserFirefox), "firefox-esr is firefox");
    check(!S::BrowserWasStarted(KvDownloadBrowserChrome), "chrome does not run");
    // Made while brave is alive, as BrowserIsRunning is expected to hold. With the cookies written
    // the state is settled, and so not pending, although the browser still runs.
    const auto brave = S::MallocBrowserState(true, KvDownloadBrowserBrave);
    check(brave->BrowserIsRunning() && brave->IsSettled() && !brave->IsPending(), "a running browser's state");

    // Neither ends a process named "unknown" or "safari", nor anything else.
    for (const int browser : { int(KvDownloadBrowserNone), 9, -1, int(KvDownloadBrowserSafari) }) {
        const auto closed = S::CloseBrowser(static_cast<KvDownloadBrowser>(browser));
        check(closed->Succeed() && closed->Function() == "CloseBrowser", "closing no browser succeeds");
    }
    const auto closed = S::CloseBrowser(KvDownloadBrowserEdge);
    check(closed->Succeed() && closed->Function() == "CloseBrowser", "edge closed");
    // Reaping yields the signal that ended the child, and also removes its zombie before the next
    // question about running browsers.
    check(WTERMSIG(KvTest::reap(pids["msedge"])) == SIGKILL, "msedge killed");
    check(IKvCookieStock::AnyBrowserWasStarted() == KvDownloadBrowserFirefox, "firefox next");
    check(S::CloseBrowser(KvDownloadBrowserFirefox)->Succeed(), "firefox closed");
    check(WTERMSIG(KvTest::reap(pids["firefox-esr"])) == SIGKILL, "firefox-esr killed");
    // CloseBrowser ends its target with SIGKILL, so a process it hit by mistake would not end by
    // SIGTERM here and would fail under its own name. Brave is in the list because nothing closed
    // it.
    for (const char *name : { "brave", "unknown", "safari", "cooperative-sync", "chromecast-agent",
             "firefox-esr-updater", "brave-browser", "microsoft-edge", "msedge_crashpad" })
        check(KvTest::endedBySigterm(pids[name]), name);
    check(KvTest::endedBySigterm(bystander), "the bystander was left alone");
    return failures;
}

// The fake XDG tree: every folder a variable names lies under one temporary folder.
const char *const xdgVariables[][2] = { { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" },
    { "XDG_CONFIG_DIRS", "etc1:etc2" }, { "XDG_DATA_HOME", "data" }, { "XDG_DATA_DIRS", "share1:share2" } };

// Builds the text of a mimeapps.list with one default: "https" and "opera.desktop" give the group
// line and then x-scheme-handler/https=opera.desktop. ids may hold several entries parted by
// semicolons.
QByteArray defaults(const char *type, const char *ids)
{
    return QByteArray("[Default Applications]\nx-scheme-handler/") + type + "=" + ids + "\n";
}
} // namespace

// Runs in a child process that processes() starts. The first argument is the folder with the
// copies named like browsers, the second the sleeper for the neutral bystander, which runIsolated
// passes on to the function.
KV_SCENARIO(browserProcesses)
{
    const std::string folder = nativePath(arguments.value(0));
    return KvTest::runIsolated(
        arguments.value(1), [&](const std::string &sleeper) { return browserProcesses(folder, sleeper); });
}

// The name tests and defaultBrowser take their cases from the _data function of the same name, and
// the state tests need no setup. Process checks stay out of this process altogether: processes()
// starts the scenario and judges it by its exit code and output.
class tst_KvBrowserState : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void fromName_data();
    void fromName();
    void placeholder();
    void statesAndJson();
    void errorCrossesJson();
    void notInstalledIsNeverExamined();
    void defaultBrowser_data();
    void defaultBrowser();
    void processes();
};

void tst_KvBrowserState::names_data()
{
    QTest::addColumn<int>("browser");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("parameter");
    // The position in the table is the enum value, from 0 for Chrome to 8 for None. A new browser
    // needs its entry at its own value, and the loop's bound has to grow with it.
    const char *const table[][2] = { { "chrome.exe", "chrome" }, { "msedge.exe", "edge" }, { "Safari.exe", "safari" },
        { "firefox.exe", "firefox" }, { "brave.exe", "brave" }, { "opera.exe", "opera" }, { "vivaldi.exe", "vivaldi" },
        { "chromium.exe", "chromium" }, { "unknown", "" } };
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%d", i) << i << table[i][0] << table[i][1];
    // Values on either side of the table must give the same answer as None instead of reading
    // outside it.
    QTest::newRow("9 outside") << 9 << "unknown"
                               << "";
    QTest::newRow("-1 outside") << -1 << "unknown"
                                << "";
}

void tst_KvBrowserState::names()
{
    QFETCH(int, browser);
    QFETCH(QString, executable);
    QFETCH(QString, parameter);
    const auto value = static_cast<KvDownloadBrowser>(browser);
    QCOMPARE(QString::fromStdString(IKvBrowserState::BrowserName(value)), executable);
    QCOMPARE(QString::fromStdString(IKvBrowserState::BrowserParamName(value)), parameter);
}

void tst_KvBrowserState::fromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("browser");
    QTest::newRow("msedge.exe") << "msedge.exe" << 1;
    // The name may stand anywhere in the text, so a full path works as well as a bare file name.
    QTest::newRow("a path ending in chrome.exe") << "C:/Program Files/Google/Chrome/Application/chrome.exe" << 0;
    // "chromium" does not contain "chrome", as the sixth letter differs, so it gets a value of its
    // own.
    QTest::newRow("chromium.exe") << "chromium.exe" << 7;
    // BrowserName gives this very text for Safari, yet it does not lead back to Safari: only the
    // lower-case word, some rows below, does.
    QTest::newRow("Safari.exe: letter case counts") << "Safari.exe" << 8;
    QTest::newRow("empty") << "" << 8;
    // Both words occur in the text. Brave has to be tried before chrome, or the answer would be 0.
    QTest::newRow("brave before chrome") << "brave-chrome" << 4;
    QTest::newRow("Google") << "Google Web" << 0;
    QTest::newRow("google-chrome.desktop") << "google-chrome.desktop" << 0;
    QTest::newRow("firefox-esr.desktop") << "firefox-esr.desktop" << 3;
    // "knowledge" ends in "edge", and the search does not ask for word boundaries. The row pins
    // this, so a stricter search would change an expected result.
    QTest::newRow("a part of a word") << "knowledge-base" << 1;
    QTest::newRow("opera") << "opera" << 5;
    QTest::newRow("safari") << "safari" << 2;
    QTest::newRow("vivaldi-stable") << "vivaldi-stable" << 6;
    QTest::newRow("epiphany") << "epiphany" << 8;
}

void tst_KvBrowserState::fromName()
{
    QFETCH(QString, name);
    QFETCH(int, browser);
    QCOMPARE(int(IKvBrowserState::BrowserFromName(name.toStdString())), browser);
}

void tst_KvBrowserState::placeholder()
{
    const auto state = IKvBrowserState::MallocBrowserState(KvDownloadBrowserFirefox);
    // Empty and valid are separate questions: this state says nothing about cookies yet, but it
    // has a time, so it is valid.
    QVERIFY(state->IsEmpty());
    QVERIFY(state->IsValid());
    QCOMPARE(state->Browser(), KvDownloadBrowserFirefox);
    QVERIFY(!state->Error());
    // The time is taken when the state is made; a minute's tolerance covers a slow run.
    QVERIFY(std::abs(state->Timestamp() - std::time(nullptr)) < 60);
    const auto json = state->ToJson();
    // The whole list is compared, so a state without an error must not write a member for one
    // either.
    QCOMPARE(json->GetMemberNames(), (std::vector<std::string> { "m_browser", "m_cookieWrotten", "m_timestamp" }));
    QCOMPARE(json->GetValueInt("m_browser"), 3);
    QVERIFY(json->GetMember("m_cookieWrotten")->IsBool() && !json->GetValueBool("m_cookieWrotten"));
    QCOMPARE(json->GetValueInt64("m_timestamp"), state->Timestamp());
}

void tst_KvBrowserState::statesAndJson()
{
    const auto written = IKvBrowserState::MallocBrowserState(true, KvDownloadBrowserChrome);
    QVERIFY(written->IsCookieWrotten() && written->IsValid() && !written->IsEmpty() && !written->Error());
    QVERIFY(!written->IsPending());

    const auto back = IKvBrowserState::MallocBrowserState(std::shared_ptr<const IKvJsonValue>(written->ToJson()));
    QVERIFY(back->IsCookieWrotten() && back->IsValid() && !back->IsEmpty());
    QCOMPARE(back->Browser(), KvDownloadBrowserChrome);
    QCOMPARE(back->Timestamp(), written->Timestamp());

    // Only the time is changed, yet the state turns both invalid and empty, although its cookie
    // flag is still true.
    auto noTime = written->ToJson();
    noTime->SetInt64("m_timestamp", 0);
    const auto timeless = IKvBrowserState::MallocBrowserState(std::shared_ptr<const IKvJsonValue>(noTime));
    QVERIFY(!timeless->IsValid());
    QVERIFY(timeless->IsEmpty());

    // A null pointer is not read like JSON without a time: it gives browser None and time 0, but
    // counts as valid and not empty. Code that may pass null has to look at the browser as well.
    const auto nothing = IKvBrowserState::MallocBrowserState(std::shared_ptr<const IKvJsonValue>());
    QCOMPARE(nothing->Browser(), KvDownloadBrowserNone);
    QVERIFY(nothing->IsValid() && !nothing->IsEmpty());
    QCOMPARE(nothing->Timestamp(), 0);
}

void tst_KvBrowserState::errorCrossesJson()
{
    // As the cookie stock carries it: JSON text, then read back.
    const std::shared_ptr<const IKvError> error = KV_ERROR(42, "Helper failed", "cookie file %s locked", "Cookies");
    // An error alone makes a state non-empty, even though no cookies were written.
    const auto state = IKvBrowserState::MallocBrowserState(error, KvDownloadBrowserEdge);
    QVERIFY(!state->IsCookieWrotten() && !state->IsEmpty());
    // Goes through text and a fresh parse, so that the error must survive being written out and
    // not merely being shared between two objects.
    const auto json = IKvJsonReader::ReadJsonString(state->ToJson()->ToJsonString(), nullptr);
    QVERIFY(json);
    const auto back = IKvBrowserState::MallocBrowserState(std::shared_ptr<const IKvJsonValue>(json));
    QCOMPARE(back->Browser(), KvDownloadBrowserEdge);
    const auto copy = back->Error();
    QVERIFY(copy);
    QCOMPARE(copy->Code(), 42);
    QCOMPARE(copy->Title(), error->Title());
    QCOMPARE(copy->Text(), std::string("cookie file Cookies locked"));
    QCOMPARE(copy->FormatText(), error->FormatText());
    // Function, line and file have to name the place where the error arose, not the place where
    // the copy was built.
    QCOMPARE(copy->Function(), error->Function());
    QCOMPARE(copy->LineNumber(), error->LineNumber());
    QCOMPARE(copy->File(), error->File());
}

void tst_KvBrowserState::notInstalledIsNeverExamined()
{
    // Two browsers, None and a value outside the table: all get the same non-null record, whose
    // code is the end-of-stream one, so the answer does not depend on the browser.
    for (const int browser : { 0, 3, 8, 11 }) {
        const auto record = IKvBrowserState::BrowserHasInstalled(static_cast<KvDownloadBrowser>(browser));
        QCOMPARE(record->Code(), KvErrorCodeEOF);
        QCOMPARE(record->Title(), std::string("EOF"));
        QCOMPARE(record->Text(), std::string("Reach the EOF of stream"));
        QCOMPARE(record->Function(), std::string("BrowserHasInstalled"));
        QVERIFY(record->ReachEOF());
    }
}

void tst_KvBrowserState::defaultBrowser_data()
{
    // files: path under the fake tree, then its text, in turn.
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<int>("browser");
    // No browser's word occurs in this id, so the rows that use it can only be answered from the
    // Exec line of the desktop file.
    const QByteArray webApp = "org.example.Web.desktop";
    QTest::newRow("nothing") << "" << QList<QByteArray> {} << 8;
    // The semicolon at the end closes the last entry and must not count as an entry of its own.
    QTest::newRow("https, by desktop id")
        << "" << QList<QByteArray> { "config/mimeapps.list", defaults("https", "firefox-esr.desktop;") } << 3;
    QTest::newRow("google-chrome.desktop")
        << "" << QList<QByteArray> { "config/mimeapps.list", defaults("https", "google-chrome.desktop") } << 0;
    QTest::newRow("http when no list names https")
        << "" << QList<QByteArray> { "config/mimeapps.list", defaults("http", "chromium.desktop") } << 7;
    // All lists are searched for https before any is searched for http. The https entry lies in
    // the last folder of all and still wins.
    QTest::newRow("https in a later folder beats http in an earlier")
        << ""
        << QList<QByteArray> { "config/mimeapps.list", defaults("http", "chromium.desktop"),
               "share2/applications/mimeapps.list", defaults("https", "firefox.desktop") }
        << 3;
    // The first entry is a single blank and the second has a blank in front. Opera is the first
    // real entry, so firefox behind it is not reached.
    QTest::newRow("empty entries skipped")
        << "" << QList<QByteArray> { "etc1/mimeapps.list", defaults("https", " ; opera.desktop;firefox.desktop") } << 5;
    QTest::newRow("other groups are no defaults")
        << ""
        << QList<QByteArray> { "config/mimeapps.list", "[Added Associations]\nx-scheme-handler/https=brave.desktop\n" }
        << 8;
    QTest::newRow("Exec of the desktop file")
        << ""
        << QList<QByteArray> { "config/mimeapps.list", defaults("https", webApp), "data/applications/" + webApp,
               "[Desktop Entry]\nName=Web\nExec=/opt/vivaldi/vivaldi-stable %U\n" }
        << 6;
    // Two traps in one file. The Exec of the action group comes first and would give firefox (3).
    // The quoted path has a blank in it: cut there, "/opt/Brave" holds no lower-case "brave" and
    // would give 8.
    QTest::newRow("Exec quoted, in a data folder")
        << ""
        << QList<QByteArray> { "config/mimeapps.list", defaults("https", webApp), "share2/applications/" + webApp,
               "[Desktop Action new]\nExec=firefox\n[Desktop Entry]\nExec=\"/opt/Brave Browser/brave\" --new %u\n" }
        << 4;
    QTest::newRow("Exec of no known browser")
        << ""
        << QList<QByteArray> { "config/mimeapps.list", defaults("https", webApp), "data/applications/" + webApp,
               "[Desktop Entry]\nExec=epiphany %U\n" }
        << 8;
    // The desktop names are tried in turn. There is no list for X-Cinnamon, so the one for GNOME,
    // whose file name is in lower case, comes before the general list in the same folder.
    QTest::newRow("desktop-specific list first")
        << "X-Cinnamon:GNOME"
        << QList<QByteArray> { "config/mimeapps.list", defaults("https", "firefox.desktop"),
               "config/gnome-mimeapps.list", defaults("https", "brave-browser.desktop") }
        << 4;
    // This row and the three after it write the losing list first, each time with firefox. Code
    // that took the first file written would answer 3. Together they fix the order: config home,
    // config dirs, data home, data dirs.
    QTest::newRow("config home before config dirs")
        << ""
        << QList<QByteArray> { "etc1/mimeapps.list", defaults("https", "firefox.desktop"), "config/mimeapps.list",
               defaults("https", "opera.desktop") }
        << 5;
    QTest::newRow("config dirs in their order")
        << ""
        << QList<QByteArray> { "etc2/mimeapps.list", defaults("https", "firefox.desktop"), "etc1/mimeapps.list",
               defaults("https", "microsoft-edge.desktop") }
        << 1;
    QTest::newRow("config dirs before data home")
        << ""
        << QList<QByteArray> { "data/applications/mimeapps.list", defaults("https", "firefox.desktop"),
               "etc2/mimeapps.list", defaults("https", "microsoft-edge.desktop") }
        << 1;
    QTest::newRow("data home before data dirs")
        << ""
        << QList<QByteArray> { "share1/applications/mimeapps.list", defaults("https", "firefox.desktop"),
               "data/applications/mimeapps.list", defaults("https", "vivaldi-stable.desktop") }
        << 6;
}

void tst_KvBrowserState::defaultBrowser()
{
    QFETCH(QString, desktop);
    QFETCH(QList<QByteArray>, files);
    QFETCH(int, browser);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    for (const auto &variable : xdgVariables) {
        QStringList folders;
        // A value such as "etc1:etc2" is split first, so that each part becomes a path below the
        // temporary folder, and is then joined again in the same order.
        for (const QString &folder : QString(variable[1]).split(':'))
            folders << tree.filePath(folder);
        // The variables stay set after the row, but every row sets them all again for its own
        // tree, so no row sees the files of the one before.
        qputenv(variable[0], QFile::encodeName(folders.join(':')));
    }
    // Set even when empty, so that the desktop the test runs on cannot bring in a list of its own.
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    // The entries go in pairs, path at i and text at i + 1; the bound keeps a path without a text
    // from reading past the list.
    for (int i = 0; i + 1 < files.size(); i += 2)
        QVERIFY(KvTest::writeFile(tree.filePath(QString::fromUtf8(files[i])), files[i + 1]));
    QCOMPARE(int(IKvBrowserState::DefaultBrowser()), browser);
}

void tst_KvBrowserState::processes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char *name : processNames)
        QVERIFY(!KvTest::copySleeper(folder.path(), name).isEmpty());
    // The neutral bystander needs a name that no other process is likely to carry, unlike the
    // copies above, whose names are the point.
    const QString sleeper = KvTest::copySleeper(folder.path(), KvTest::uniqueSleeperName());
    const auto result = KvTest::runScenario("browserProcesses", { folder.path(), sleeper });
    // Exit code 77 means that the scenario could not run here, and its output says why. This has
    // to come before the check for 0, or such a system would report a failure.
    if (result.finished && result.exitCode == 77)
        QSKIP(result.out.constData());
    QVERIFY2(result.finished && result.exitCode == 0, (result.out + result.err).constData());
    // The process that started the scenario must have reaped its children, too.
    QCOMPARE(KvTest::zombiesOf(::getpid()), 0);
}

// This executable serves both as the test and as the child that runs a scenario, so its main has
// to handle the two ways of being started.
KV_TEST_MAIN(tst_KvBrowserState)
#include "tst_KvBrowserState.moc"
