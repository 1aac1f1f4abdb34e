// The update flow against the local server, clicked through as a user would: "No Internet" and Retry, a
// skipped version shown from the menu, skip and remind later, a failed and a cancelled download, numbered
// installer names, download addresses that are refused, a menu check that an automatic one replaces or
// that comes during a download, a build without an update server, a check that never answers, downloads
// that fail for a reason of their own, and the installer's verification: in this process with an install
// handler that declines, and end to end in child processes where a signed installer runs or OpenSSL is missing.
#include "KvUpdateWindowsSupport.h"
#include "PartialHttpReply.h"

#include <Mirtavel/IKvUpdatesService.h>

#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace Mirtavel;
using namespace KvUpdateTest;

namespace
{
const QString confirmation = QStringLiteral("The new version will be installed to complete the update.");

QString installerFile(const QString &name = QStringLiteral("QuorixLokvista.exe"))
{
    return installerFolder() + "/" + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The skipped version in "configure.kvcfg"; "" when none.
QString storedSkip()
{
    QFile file(KvServiceTest::settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll()).object().value(QString::fromStdString(KvSkipVersionKey)).toString();
}

void clearSkip()
{
    const auto settings = IKvAppSettings::Shared();
    settings->GetJsonValue()->SetJsonValue(KvSkipVersionKey, IKvJsonValue::JsonValueNull());
    settings->Save();
}

// A test build reads the publisher's key from the environment; any other build has only its own.
bool keyCanBeSet()
{
#ifdef KV_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

struct ScenarioWindowArguments {
    int argc = 1;
    char name[6] = "child";
    char *argv[2] = { name, nullptr };
};
} // namespace

// A run of the program that takes the update from the menu to the end, clicking as a user would. Its install
// handler answers later, as one that closes the main window first would. Exit code: 0 when the installer was
// started (the application's loop ended with 0), 3 when the verification box came and the program ran on.
KV_SCENARIO(installFromTheMenu)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ScenarioWindowArguments command;
    QApplication application(command.argc, command.argv);
    // No main window here: closing the last update window must not end the run.
    application.setQuitOnLastWindowClosed(false);
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(product(), false);
    service->SetInstallHandler(
        [](std::function<void(bool)> install) { QTimer::singleShot(50, [install] { install(true); }); });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [] {
        if (QWidget *offer = shown(infoWindow))
            click(offer, "pushButtonInstall");
        if (QWidget *box = shown(messageBox)) {
            if (labelText(box, "labelContent") == confirmation)
                click(box, "btn1");
            else if (labelText(box, "labelTitle") == "Update Not Verified") {
                std::printf("%s\n", qPrintable(labelText(box, "labelContent")));
                QCoreApplication::exit(3);
            } else
                QCoreApplication::exit(4);
        }
    });
    driver.start(20);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(9); });
    service->BeginUpdatesWnd(nullptr);
    return application.exec();
}

class tst_KvUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noInternetThenRetryAsksAgain();
    void skippedVersionStillShownFromTheMenu();
    void answers_data();
    void answers();
    void failedDownload();
    void numberedInstallerNames();
    void cancelDuringDownload();
    void automaticCheckReplacesTheMenuCheck_data();
    void automaticCheckReplacesTheMenuCheck();
    void menuCheckDuringDownload();
    void buildWithoutUpdateServer();
    void checkThatNeverAnswers();
    void refusedDownloadUrls_data();
    void refusedDownloadUrls();
    void verification_data();
    void verification();
    void installerStarts_data();
    void installerStarts();
    void installerShrinksWhileVerified();
    void verificationWithoutTheLibrary();
    void downloadFailuresByKind_data();
    void downloadFailuresByKind();

private:
    // The server offers 4.2.0 with this installer.
    void offerInstaller(const QByteArray &bytes);
    void offerFrom(const QString &url);
    // From the menu to the window that offers the version, then Install.
    bool install();

    TestSigner m_signer;
    TestSigner m_stranger;
    QTemporaryDir m_scratch;
    QString m_marker;
    std::unique_ptr<LocalHttpServer> m_server;
};

void tst_KvUpdateFlow::initTestCase()
{
    QVERIFY(m_signer.isValid() && m_stranger.isValid());
    qputenv("KV_UPDATE_PUBLIC_KEY", m_signer.publicKey());
    m_marker = m_scratch.filePath("installer-ran");
}

void tst_KvUpdateFlow::init()
{
    m_server = serveUpdates();
    QVERIFY(m_server->isListening());
    clearSkip();
}

void tst_KvUpdateFlow::cleanup()
{
    qunsetenv("KV_TEST_UPDATE_DEADLINE");
    qunsetenv("KV_TEST_INSTALLER_SHRINKS");
    IKvAppSettings::Shared()->GetJsonValue()->SetJsonValue(KvAutoUpdatePeriodKey, IKvJsonValue::JsonValueNull());
    m_server->release();
    closeAll();
    m_server.reset();
    QDir folder(installerFolder());
    for (const QString &name : folder.entryList({ "QuorixLokvista*.exe" }, QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFileInfo(folder.filePath(name)).isDir() ? QDir(folder.filePath(name)).removeRecursively()
                                                 : folder.remove(name);
    }
    QFile::remove(m_marker);
}

void tst_KvUpdateFlow::offerFrom(const QString &url)
{
    m_server->setRoute(KvServiceTest::updatePath, KvServiceTest::reply(offer(url)));
}

void tst_KvUpdateFlow::offerInstaller(const QByteArray &bytes)
{
    m_server->setBody(installerPath, bytes);
    offerFrom(m_server->url(installerPath));
}

bool tst_KvUpdateFlow::install()
{
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    return click(waitForWindow(infoWindow), "pushButtonInstall");
}

void tst_KvUpdateFlow::noInternetThenRetryAsksAgain()
{
    m_server->setRoute(KvServiceTest::updatePath, KvServiceTest::reply("{}", 500));
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), "Software Update");
    QCOMPARE(labelText(box, "labelTitle"), "No Internet");
    QCOMPARE(labelText(box, "labelContent"), "Cannot connect to update server.");
    QCOMPARE(button(box, "btn1")->text(), "Cancel");
    QCOMPARE(button(box, "btn2")->text(), "Retry");

    QVERIFY(click(box, "btn2"));
    QVERIFY(shown(progressWindow)); // busy again
    QVERIFY(m_server->waitForRequests(2));
    box = waitForWindow(messageBox);
    QVERIFY(box);
    QVERIFY(click(box, "btn1")); // Cancel
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(), 2);
    QVERIFY(!shown(messageBox));
    QVERIFY(!shown(progressWindow));
}

void tst_KvUpdateFlow::skippedVersionStillShownFromTheMenu()
{
    offerInstaller("installer");
    IKvAppSettings::Shared()->SetString("4.2.0", KvSkipVersionKey);
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QWidget *window = waitForWindow(infoWindow);
    QVERIFY(window);
    QVERIFY(labelText(window, "labelTitle2").startsWith("QuorixLokvista 4.2.0 "));
}

void tst_KvUpdateFlow::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("skipped");
    QTest::newRow("Skip This Version") << QByteArray("pushButtonSkip") << "4.2.0";
    QTest::newRow("Remind Me Later") << QByteArray("pushButtonCancel") << "";
}

void tst_KvUpdateFlow::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, skipped);
    offerInstaller("installer");
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QVERIFY(click(waitForWindow(infoWindow), answer.constData()));
    QVERIFY(!shown(infoWindow));
    QCOMPARE(storedSkip(), skipped); // in the file at once
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(), 1); // nothing downloaded
    QVERIFY(!shown(progressWindow));
    QVERIFY(!shown(messageBox));
}

void tst_KvUpdateFlow::failedDownload()
{
    // No connection: the "No Internet" box (a failure with a reason of its own has its own box, below).
    offerFrom(LocalHttpServer::refusedUrl(QString::fromLatin1(installerPath)));
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QVERIFY(!shown(progressWindow));
    QCOMPARE(labelText(box, "labelTitle"), "No Internet");
    QCOMPARE(labelText(box, "labelContent"), "Cannot connect to update server.");
    QCOMPARE(button(box, "btn1")->text(), "OK");
    QVERIFY(!button(box, "btn2")->isVisible()); // no Retry
    QCOMPARE(box->size(), QSize(470, 135));
}

void tst_KvUpdateFlow::numberedInstallerNames()
{
    // Names that cannot be deleted: folders, each with a file in it.
    for (const char *name : { "QuorixLokvista.exe", "QuorixLokvista2.exe" })
        QVERIFY(QDir().mkpath(installerFile(QString::fromLatin1(name)) + "/in use"));
    offerInstaller("the installer's bytes");
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    // The confirmation: no heading, one button.
    QCOMPARE(box->size(), QSize(450, 110));
    QVERIFY(!box->findChild<QLabel *>("labelTitle")->isVisible());
    QCOMPARE(labelText(box, "labelContent"), confirmation);
    QCOMPARE(button(box, "btn1")->text(), "OK");
    QVERIFY(!button(box, "btn2")->isVisible());
    QCOMPARE(readAll(installerFile("QuorixLokvista3.exe")), "the installer's bytes");
    QVERIFY(QFileInfo(installerFile("QuorixLokvista.exe")).isDir());
    QVERIFY(QFileInfo(installerFile("QuorixLokvista2.exe")).isDir());
}

void tst_KvUpdateFlow::cancelDuringDownload()
{
    // 419 of 1000 bytes, then nothing: the bar stands at 41, the fraction dropped.
    PartialHttpReply partial(1000, 419);
    offerFrom(partial.url(QString::fromLatin1(installerPath)));
    QVERIFY(install());

    QWidget *progress = waitForWindow(progressWindow);
    QVERIFY(progress);
    const auto *bar = progress->findChild<QProgressBar *>("progressBar");
    QVERIFY2(
        LocalHttpServer::waitUntil([bar] { return bar->value() == 41; }), qPrintable(QString::number(bar->value())));
    QCOMPARE(progress->windowTitle(), "Software Update");
    QCOMPARE(labelText(progress, "title"), "Downloading updates...");
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(bar->isTextVisible());
    QCOMPARE(button(progress, "cancelBtn")->text(), "Cancel");

    QVERIFY(click(progress, "cancelBtn"));
    QVERIFY(!shown(progressWindow));
    QTest::qWait(200);
    QVERIFY(!shown(messageBox)); // a cancel answers nothing

    // Install again: a new download into the same file.
    offerInstaller("the whole installer");
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QCOMPARE(labelText(box, "labelContent"), confirmation);
    QCOMPARE(readAll(installerFile()), "the whole installer");
    QCOMPARE(partial.answered(), 1);
}

void tst_KvUpdateFlow::automaticCheckReplacesTheMenuCheck_data()
{
    QTest::addColumn<LocalHttpServer::Response>("second"); // the answer to the automatic check
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("retry");
    QTest::newRow("up to date") << KvServiceTest::reply("{\"code\":201}") << "You’re up-to-date!" << false;
    QTest::newRow("a failed check") << KvServiceTest::reply("{}", 500) << "No Internet" << true;
}

void tst_KvUpdateFlow::automaticCheckReplacesTheMenuCheck()
{
    QFETCH(LocalHttpServer::Response, second);
    QFETCH(QString, heading);
    QFETCH(bool, retry);
    // The menu's check waits for its answer when a language change hands the record over with a check due.
    m_server->queueResponse(KvServiceTest::updatePath, LocalHttpServer::heldResponse("{\"code\":201}"));
    m_server->queueResponse(KvServiceTest::updatePath, second);
    IKvAppSettings::Shared()->SetInt(0, KvAutoUpdatePeriodKey);
    const auto service = IKvUpdatesService::Shared();
    service->BeginUpdatesWnd(nullptr);
    QVERIFY(m_server->waitForRequests(1));
    QVERIFY(shown(progressWindow));
    service->SetProductMeta(product(), true);
    QVERIFY(m_server->waitForRequests(2));

    // The automatic check's answer is the menu's too: the busy window gives way to it.
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QVERIFY(waitUntilGone(progressWindow));
    QCOMPARE(labelText(box, "labelTitle"), heading);
    QCOMPARE(button(box, "btn2")->isVisible(), retry);
    m_server->release();
    QTest::qWait(200);
    QCOMPARE(m_server->requestCount(), 2);
    QVERIFY(!shown(progressWindow));
}

void tst_KvUpdateFlow::menuCheckDuringDownload()
{
    PartialHttpReply partial(1000, 419);
    offerFrom(partial.url(QString::fromLatin1(installerPath)));
    QVERIFY(install());
    QWidget *progress = waitForWindow(progressWindow);
    QVERIFY(progress);
    const auto *bar = progress->findChild<QProgressBar *>("progressBar");
    QVERIFY(LocalHttpServer::waitUntil([bar] { return bar->value() == 41; }));

    // "Check for Updates" again: the download's window comes to the front as it was, and nothing is asked.
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QTest::qWait(300);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(shown(progressWindow), progress);
    QCOMPARE(labelText(progress, "title"), "Downloading updates...");
    QCOMPARE(bar->value(), 41);
    QVERIFY(button(progress, "cancelBtn")->isVisible());
    QVERIFY(!shown(messageBox));

    // Its Cancel still ends it, silently; a check afterwards asks the server again.
    QVERIFY(click(progress, "cancelBtn"));
    QVERIFY(!shown(progressWindow));
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QVERIFY(m_server->waitForRequests(2));
    QVERIFY(waitForWindow(infoWindow));
}

void tst_KvUpdateFlow::buildWithoutUpdateServer()
{
    KvServiceTest::useEndpoint(QString());
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QWidget *box = shown(messageBox); // at once: there is nothing to wait for
    QVERIFY(box);
    QVERIFY(!shown(progressWindow));
    QCOMPARE(box->windowTitle(), "Software Update");
    QVERIFY(!box->findChild<QLabel *>("labelTitle")->isVisible());
    QCOMPARE(labelText(box, "labelContent"), "Updates are not available in this build.");
    QCOMPARE(button(box, "btn1")->text(), "OK");
    QVERIFY(!button(box, "btn2")->isVisible()); // no Retry
    QVERIFY(click(box, "btn1"));
    QTest::qWait(100);
    QVERIFY(!shown(messageBox));
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_KvUpdateFlow::checkThatNeverAnswers()
{
    if (!keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) shortens the check's deadline");
    // The test build's deadline is a second in place of thirty; the server keeps the answer back for ever.
    qputenv("KV_TEST_UPDATE_DEADLINE", "1");
    m_server->setRoute(KvServiceTest::updatePath, LocalHttpServer::heldResponse("{\"code\":201}"));
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QVERIFY(shown(progressWindow));
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QVERIFY(!shown(progressWindow));
    QCOMPARE(labelText(box, "labelTitle"), "No Internet");
    QVERIFY(button(box, "btn2")->isVisible()); // a request that failed: Retry
}

void tst_KvUpdateFlow::refusedDownloadUrls_data()
{
    QTest::addColumn<QString>("url"); // PORT: the local server's
    QTest::newRow("a local file") << "file:///etc/hostname";
    QTest::newRow("a resource") << "qrc:/Language/Language/Deutsch_BaseService.qm";
    QTest::newRow("inline bytes") << "data:application/octet-stream;base64,IyEvYmluL3NoCg==";
    QTest::newRow("plain http by name") << "http://localhost:PORT/QuorixLokvista.exe";
    QTest::newRow("no address") << "";
}

void tst_KvUpdateFlow::refusedDownloadUrls()
{
    QFETCH(QString, url);
    m_server->setBody(installerPath, "installer");
    offerFrom(QString(url).replace("PORT", QString::number(m_server->port())));
    QVERIFY(install());
    QWidget *box = shown(messageBox);
    QVERIFY(box);
    QCOMPARE(labelText(box, "labelTitle"), "No Internet");
    QVERIFY(!button(box, "btn2")->isVisible());
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(), 1); // the check only
    QVERIFY(!QFileInfo::exists(installerFile()));
    QVERIFY(!shown(progressWindow));
}

void tst_KvUpdateFlow::verification_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<bool>("verified");
    const QByteArray body = recordingInstaller(m_marker);
    QTest::newRow("signed by the publisher") << m_signer.sign(body) << true;
    QTest::newRow("one byte changed") << m_signer.signWithOneByteChanged(body) << false;
    QTest::newRow("unsigned") << body << false;
    QTest::newRow("signed by someone else") << m_stranger.sign(body) << false;
    QTest::newRow("a trailer without a signature") << body + QByteArray(64, '\0') + "KVEDSIG1" << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_KvUpdateFlow::verification()
{
    if (!keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) takes the tests' publisher key");
    QFETCH(QByteArray, download);
    QFETCH(bool, verified);
    const QByteArray body = recordingInstaller(m_marker);
    // The handler is asked only about a file already verified: cut to its body and executable.
    int asked = 0;
    QByteArray seen;
    QFile::Permissions mode;
    IKvUpdatesService::Shared()->SetInstallHandler([&](std::function<void(bool)> install) {
        ++asked;
        seen = readAll(installerFile());
        mode = QFileInfo(installerFile()).permissions();
        install(false);
    });
    offerInstaller(download);
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QCOMPARE(labelText(box, "labelContent"), confirmation);
    QVERIFY(click(box, "btn1"));
    QVERIFY(LocalHttpServer::waitUntil([&] { return asked > 0 || shown(messageBox); }));
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_marker)); // nothing ran
    if (verified) {
        QCOMPARE(asked, 1);
        QCOMPARE(seen, body);
        QCOMPARE(mode,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                | QFile::ExeUser);
        QVERIFY(!shown(messageBox)); // the handler declined: the program runs on, silently
        return;
    }
    QCOMPARE(asked, 0);
    QVERIFY(!QFileInfo::exists(installerFile()));
    box = shown(messageBox);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), "Software Update");
    QCOMPARE(labelText(box, "labelTitle"), "Update Not Verified");
    QCOMPARE(labelText(box, "labelContent"),
        "The downloaded update failed verification and was deleted. Nothing was installed.");
    QVERIFY(!button(box, "btn2")->isVisible());
}

void tst_KvUpdateFlow::installerStarts_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<int>("exitCode");
    const QByteArray body = recordingInstaller(m_marker);
    QTest::newRow("signed") << m_signer.sign(body) << 0;
    QTest::newRow("one byte changed") << m_signer.signWithOneByteChanged(body) << 3;
    QTest::newRow("unsigned") << body << 3;
}

void tst_KvUpdateFlow::installerStarts()
{
    if (!keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) takes the tests' publisher key");
    QFETCH(QByteArray, download);
    QFETCH(int, exitCode);
    offerInstaller(download);
    const KvTest::ScenarioResult run = KvTest::runScenario("installFromTheMenu");
    QVERIFY2(run.finished, run.err.constData());
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        // It runs on its own after the program has gone: with no argument at all.
        QVERIFY(LocalHttpServer::waitUntil([this] { return QFileInfo::exists(m_marker) && readAll(m_marker).size(); }));
        QCOMPARE(readAll(m_marker), "0\n");
        return;
    }
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_marker));
    QVERIFY(!QFileInfo::exists(installerFile()));
}

void tst_KvUpdateFlow::installerShrinksWhileVerified()
{
    if (!keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) takes the tests' publisher key and cuts the file");
    // The test build cuts the file to half its size after its size is read, before its bytes are.
    qputenv("KV_TEST_INSTALLER_SHRINKS", "1");
    int asked = 0;
    IKvUpdatesService::Shared()->SetInstallHandler([&](std::function<void(bool)> install) {
        ++asked;
        install(false);
    });
    offerInstaller(m_signer.sign(recordingInstaller(m_marker) + QByteArray(64 * 1024, '#')));
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QCOMPARE(labelText(box, "labelContent"), confirmation);
    QVERIFY(click(box, "btn1"));
    QVERIFY(LocalHttpServer::waitUntil([] { return shown(messageBox) != nullptr; }));
    QCOMPARE(labelText(shown(messageBox), "labelTitle"), "Update Not Verified");
    QCOMPARE(asked, 0);
    QVERIFY(!QFileInfo::exists(installerFile()));
}

void tst_KvUpdateFlow::verificationWithoutTheLibrary()
{
    if (!keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) takes the tests' publisher key and names another library");
    // A fresh process, so OpenSSL is looked for at this check: under a name that is not there.
    offerInstaller(m_signer.sign(recordingInstaller(m_marker)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_TEST_CRYPTO_LIBRARY", "libkv-no-such-crypto.so.3");
    const KvTest::ScenarioResult run = KvTest::runScenario("installFromTheMenu", {}, environment);
    QVERIFY2(run.finished, run.err.constData());
    QCOMPARE(run.exitCode, 3);
    const QString text = QString::fromUtf8(run.out).trimmed();
    QVERIFY2(text.startsWith(
                 "The library that checks the update's signature could not be loaded (libkv-no-such-crypto.so.3"),
        qPrintable(text));
    QVERIFY2(text.endsWith("). Nothing was installed."), qPrintable(text));
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_marker));
}

void tst_KvUpdateFlow::downloadFailuresByKind_data()
{
    QTest::addColumn<LocalHttpServer::Response>("installer");
    QTest::addColumn<QByteArray>("hook"); // "NAME=value" of a test build, or empty
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    LocalHttpServer::Response huge;
    huge.headers = { { "Content-Length", "4611686018427387904" } };
    huge.announceLength = false;
    huge.body = "MZ";
    huge.stallAfter = 2;
    QTest::newRow("not enough disk space") << huge << QByteArray() << "Download Failed"
                                           << "There is not enough free disk space for the update.";
    LocalHttpServer::Response cut;
    cut.generatedSize = 1000000;
    cut.closeAfter = 10;
    QTest::newRow("cut short") << cut << QByteArray() << "Download Failed"
                               << "The download of the update was cut short.";
    LocalHttpServer::Response drip;
    drip.body = QByteArray(100, 'd');
    drip.dripMs = 200;
    QTest::newRow("stalled") << drip << QByteArray("KV_TEST_DOWNLOAD_STALL=2") << "Download Failed"
                             << "The download of the update stalled.";
    LocalHttpServer::Response gone;
    gone.status = 404;
    gone.body = "not here";
    QTest::newRow("server status") << gone << QByteArray() << "Download Failed"
                                   << "The update server answered with status 404.";
    LocalHttpServer::Response reset;
    reset.reset = true;
    QTest::newRow("connection reset") << reset << QByteArray() << "No Internet"
                                      << "Cannot connect to update server.";
}

void tst_KvUpdateFlow::downloadFailuresByKind()
{
    QFETCH(LocalHttpServer::Response, installer);
    QFETCH(QByteArray, hook);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    if (!hook.isEmpty() && !keyCanBeSet())
        QSKIP("only a test build (KV_TEST_HOOKS) shortens a download's bounds");
    const KvTest::ScopedVariable variable(hook);
    m_server->setRoute(installerPath, installer);
    offerFrom(m_server->url(installerPath));
    QVERIFY(install());
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    QVERIFY(!shown(progressWindow));
    QCOMPARE(box->windowTitle(), "Software Update");
    QCOMPARE(labelText(box, "labelTitle"), heading);
    QCOMPARE(labelText(box, "labelContent"), text);
    QCOMPARE(button(box, "btn1")->text(), "OK");
    QVERIFY(!button(box, "btn2")->isVisible()); // no Retry
    // Nothing of the download stays beside the settings.
    QCOMPARE(
        QDir(installerFolder()).entryList({ "QuorixLokvista*", ".QuorixLokvista*" }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

KV_SERVICE_TEST_MAIN(tst_KvUpdateFlow)
#include "tst_KvUpdateFlow.moc"
