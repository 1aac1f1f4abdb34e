// The update flow against the local server, clicked through as a user would: "No Internet" and Retry, a
// skipped version shown from the menu, skip and remind later, a failed and a cancelled download, numbered
// installer names, download addresses that are refused, and the installer's verification: in this process
// with an install handler that declines, and end to end in child processes where a signed installer runs.
#include "KvUpdateWindowsSupport.h"
#include "PartialHttpReply.h"

#include <Mirtavel/IKvUpdatesService.h>

#include <QDir>
#include <QTimer>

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
            else if (labelText(box, "labelTitle") == "Update Not Verified")
                QCoreApplication::exit(3);
            else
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
    void refusedDownloadUrls_data();
    void refusedDownloadUrls();
    void verification_data();
    void verification();
    void installerStarts_data();
    void installerStarts();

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
    offerFrom(m_server->url("/missing.exe"));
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

KV_SERVICE_TEST_MAIN(tst_KvUpdateFlow)
#include "tst_KvUpdateFlow.moc"
