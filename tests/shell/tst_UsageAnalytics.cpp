// The daily usage event against the local HTTP server: the request and its exact body, the client id,
// one event a day, failures that store nothing and never log the secret, and endpoints that send nothing.
#include "MainWindowFixtures.h"
#include "SettingsTestSupport.h"

#include "LocalHttpServer.h"
#include "SharedConstants.h"
#include "Startup.h"
#include "TLogger.h"
#include "UsageAnalytics.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace mainwindowfixtures;

// Sends the daily usage event to an HTTP server held by the test object and checks three traces:
// the requests that arrived, the settings stored under appBrand and appDisplayName, and the log
// text added since the test began. Before each test init() empties the two settings keys, restores
// a 204 answer and marks the log's end, so the tests don't depend on each other's order. The
// endpoint reaches the sender through three environment variables, which a test may replace after
// init(). The answer is handled in the event loop, so results are polled for, while silence is
// checked after a fixed wait.
class tst_UsageAnalytics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartSendsOnce();
    void storedIdWithBraces();
    void failuresStoreNothing_data();
    void failuresStoreNothing();
    void storesTheDateOfTheRequest();
    void noUsableEndpoint_data();
    void noUsableEndpoint();
    void sentAtWindowStart();

private:
    void useEndpoint(const QString &collectUrl);
    QString log() const;
    // The log's lines added since the test began.
    QString newLog() const { return log().mid(m_logStart); }

    SettingsTest::PrivateConfig m_config;
    QuietKeepAwake m_keepAwake;
    QTemporaryDir m_files;
    LocalHttpServer m_server;
    // Counted in characters of the decoded text, not in bytes of the files, as newLog() cuts the
    // same decoded string.
    int m_logStart = 0;
};

namespace
{
const QString measurementId = QStringLiteral("G-TEST0LV123");
// Letters and digits only, like the id with its hyphen: the expected request target can hold both
// without percent-encoding, and the log can be searched for the secret as it stands.
const QString apiSecret = QStringLiteral("s3cr3tS3cr3tS3cr3tS3cr");

QString stored(const QString &key)
{
    return QSettings(appBrand, appDisplayName).value(key).toString();
}

void setStored(const QString &key, const QString &value)
{
    QSettings(appBrand, appDisplayName).setValue(key, value);
}

// Tells a missing key from an empty value, which stored() returns alike as an empty string.
bool isStored(const QString &key)
{
    return QSettings(appBrand, appDisplayName).contains(key);
}

// Compared byte for byte, so the key order, the indentation by four spaces and the final line
// break all count.
QByteArray expectedBody(const QString &clientId)
{
    return QStringLiteral("{\n"
                          "    \"client_id\": \"%1\",\n"
                          "    \"events\": [\n"
                          "        {\n"
                          "            \"name\": \"run_success\",\n"
                          "            \"params\": {\n"
                          "                \"installer_version\": \"4.0.0\",\n"
                          "                \"product_name\": \"Quorix Lokvista\"\n"
                          "            }\n"
                          "        }\n"
                          "    ]\n"
                          "}\n")
        .arg(clientId)
        .toUtf8();
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}
} // namespace

void tst_UsageAnalytics::initTestCase()
{
    // Comes first: when it fails, QtTest runs none of the tests, and init() never touches the
    // settings.
    QVERIFY(m_config.setUp());
    QVERIFY(m_files.isValid());
    QVERIFY(m_server.isListening());
    setKeepAwakeOverride(&m_keepAwake);
    TLogger::instance().init(m_files.filePath("logs"));
}

void tst_UsageAnalytics::init()
{
    QSettings settings(appBrand, appDisplayName);
    // Without a stored id and date the next send counts as a first start; a date left by an
    // earlier test would stop it as already sent today.
    settings.remove("ClientID");
    settings.remove("LastRunSuccessDate");
    m_server.clearRequests();
    m_server.setBody("/mp/collect", QByteArray(), 204);
    useEndpoint(m_server.url("/mp/collect"));
    m_logStart = log().size();
}

void tst_UsageAnalytics::cleanup()
{
    for (const char *name : { "LV_ANALYTICS_COLLECT_URL", "LV_ANALYTICS_MEASUREMENT_ID", "LV_ANALYTICS_API_SECRET" })
        qunsetenv(name);
}

void tst_UsageAnalytics::useEndpoint(const QString &collectUrl)
{
    qputenv("LV_ANALYTICS_COLLECT_URL", collectUrl.toUtf8());
    qputenv("LV_ANALYTICS_MEASUREMENT_ID", measurementId.toUtf8());
    qputenv("LV_ANALYTICS_API_SECRET", apiSecret.toUtf8());
}

// Files are joined in name order. m_logStart stays a valid cut only while new text lands behind
// the old, so a later file's name must sort after the earlier ones.
QString tst_UsageAnalytics::log() const
{
    QString all;
    const QDir folder(m_files.filePath("logs/Log"));
    for (const QFileInfo &file : folder.entryInfoList({ "log_*.log" }, QDir::Files, QDir::Name))
        all += QString::fromUtf8(SettingsTest::readFile(file.filePath()));
    return all;
}

void tst_UsageAnalytics::firstStartSendsOnce()
{
    send_ga4_run_log();
    QVERIFY(m_server.waitForRequests(1));
    // The server has the request before the sender has its answer, and the date is stored only
    // after a success, so it needs a wait of its own.
    QVERIFY(LocalHttpServer::waitUntil([] { return stored("LastRunSuccessDate") == today(); }));

    const QString clientId = stored("ClientID");
    QVERIFY2(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(clientId).hasMatch(),
        qPrintable(clientId));
    const LocalHttpServer::Request request = m_server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target,
        QStringLiteral("/mp/collect?measurement_id=%1&api_secret=%2").arg(measurementId, apiSecret).toUtf8());
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.body, expectedBody(clientId));
    QVERIFY(newLog().contains(
        QStringLiteral("send_ga4_run_log:: run_success event sent successfully. clientId:[%1]").arg(clientId)));

    // A second start that day sends nothing.
    send_ga4_run_log();
    // A request that must not come can't be waited for; the loop runs for 200 ms so that a stray
    // one could still arrive and raise the count to 2.
    QTest::qWait(200);
    QCOMPARE(m_server.requestCount(), 1);
    QVERIFY(newLog().contains(QStringLiteral("send_ga4_run_log:: Already sent today. clientId: %1").arg(clientId)));
    QCOMPARE(stored("ClientID"), clientId);
}

void tst_UsageAnalytics::storedIdWithBraces()
{
    const QString braced = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    setStored("ClientID", braced);
    send_ga4_run_log();
    QVERIFY(m_server.waitForRequests(1));
    QCOMPARE(m_server.requests().constFirst().body, expectedBody("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    QVERIFY(LocalHttpServer::waitUntil([] { return isStored("LastRunSuccessDate"); }));
    // The braces are dropped for the event only; the stored id keeps its form.
    QCOMPARE(stored("ClientID"), braced);
}

void tst_UsageAnalytics::failuresStoreNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("500") << "500";
    QTest::newRow("404") << "404";
    QTest::newRow("connection refused") << "refused";
}

void tst_UsageAnalytics::failuresStoreNothing()
{
    QFETCH(QString, kind);
    // An old date lets the event go out, and finding it unchanged afterwards shows that a failure
    // neither overwrites nor removes it.
    setStored("LastRunSuccessDate", "2001-02-03");
    if (kind == "refused")
        useEndpoint(LocalHttpServer::refusedUrl("/mp/collect"));
    else
        m_server.setBody("/mp/collect", "error", kind.toInt());

    send_ga4_run_log();
    // A failure leaves no trace in the settings, so the log line is the sign that the attempt is
    // over.
    QVERIFY(LocalHttpServer::waitUntil([this] { return newLog().contains("run_success event sent failed"); }));
    QCOMPARE(stored("LastRunSuccessDate"), QStringLiteral("2001-02-03"));
    const QString lines = newLog();
    QVERIFY2(!lines.contains(apiSecret), qPrintable(lines));
    QVERIFY2(lines.contains("/mp/collect"), qPrintable(lines));
    QVERIFY(!lines.contains("sent successfully"));
}

void tst_UsageAnalytics::storesTheDateOfTheRequest()
{
    // The answer may come after midnight: the day stored is the one the event was sent for.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    sendRunLog(yesterday);
    // Until something is stored, the empty string parses to an invalid date, which never equals
    // yesterday, and the poll goes on.
    QVERIFY(LocalHttpServer::waitUntil(
        [&] { return QDate::fromString(stored("LastRunSuccessDate"), Qt::ISODate) == yesterday; }));
}

void tst_UsageAnalytics::noUsableEndpoint_data()
{
    QTest::addColumn<QString>("collect");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("secret");
    const QString local = QStringLiteral("LOCAL");
    // Each row spoils one value and keeps the other two usable, so the refusal can only come from
    // that one.
    QTest::newRow("no address") << QString() << measurementId << apiSecret;
    QTest::newRow("no measurement id") << local << QString() << apiSecret;
    QTest::newRow("no secret") << local << measurementId << QString();
    QTest::newRow("plain http to another host") << "http://192.0.2.1/mp/collect" << measurementId << apiSecret;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/mp/collect" << measurementId << apiSecret;
}

void tst_UsageAnalytics::noUsableEndpoint()
{
    QFETCH(QString, collect);
    QFETCH(QString, id);
    QFETCH(QString, secret);
    qputenv("LV_ANALYTICS_COLLECT_URL", (collect == "LOCAL" ? m_server.url("/mp/collect") : collect).toUtf8());
    qputenv("LV_ANALYTICS_MEASUREMENT_ID", id.toUtf8());
    qputenv("LV_ANALYTICS_API_SECRET", secret.toUtf8());

    send_ga4_run_log();
    QTest::qWait(200);
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(!isStored("LastRunSuccessDate"));
    const QString lines = newLog();
    // The server would not see a request sent to another host, so for those rows this line is the
    // proof that the event was held back.
    QCOMPARE(lines.count("send_ga4_run_log:: not sent"), 1);
    // Every string contains the empty one, so the check would fail in the row without a secret.
    if (!secret.isEmpty())
        QVERIFY(!lines.contains(secret));
}

void tst_UsageAnalytics::sentAtWindowStart()
{
    Startup::installSavedLanguage(*qApp);
    {
        MainWindow window(QStringList { "QuorixLokvista" });
        // Nothing is sent while the window is being built: the event waits for the loop.
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY(LocalHttpServer::waitUntil([] { return stored("LastRunSuccessDate") == today(); }));
    }
    // Counted once the window is destroyed, so a second event sent on closing would show too.
    QCOMPARE(m_server.requestCount(), 1);
}

QTEST_MAIN(tst_UsageAnalytics)
#include "tst_UsageAnalytics.moc"
