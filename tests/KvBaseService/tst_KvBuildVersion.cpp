// Version records as callers get them: from the update service's answers, served by the local server.
// Whether the running product is up to date, and the skipped version, kept across runs.
#include "KvServiceTestSupport.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvBuildVersion.h>

using namespace Mirtavel;

namespace
{
// The record of a server offering version.
std::shared_ptr<const IKvBuildVersion> offered(LocalHttpServer &server, const QString &version)
{
    // The version goes into the JSON unescaped, so it must hold no quote or backslash. Setting the
    // route again replaces the previous answer, and answerFor then makes a fresh request, so each
    // call yields a record of its own, or null when no answer came.
    server.setRoute(KvServiceTest::updatePath,
        KvServiceTest::reply(QStringLiteral("{\"code\":400,\"version\":\"%1\"}").arg(version).toUtf8()));
    return KvServiceTest::answerFor(KvServiceTest::product());
}
} // namespace

// In a second run: is the offered version (argument 1, from the server at argument 2) skipped?
KV_SCENARIO(isSkipped)
{
    KvServiceTest::ScenarioApplication application;
    // The child runs its own server and offers the version in argument 0 from there. What links it
    // to the first run is the settings folder, whose path it inherits through the environment.
    LocalHttpServer server;
    KvServiceTest::useEndpoint(server.baseUrl());
    const auto version = offered(server, arguments.value(0));
    CHECK(version);
    // The word on standard output is the scenario's result; the parent compares it after trimming
    // the newline.
    std::printf("%s\n", version->IsSkipped() ? "skipped" : "offered");
    return 0;
}

class tst_KvBuildVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isUpdateToDate_data();
    void isUpdateToDate();
    void skippedVersion();

private:
    // One server serves all tests here; offered() resets its route before each request, so no row
    // depends on the one before.
    LocalHttpServer m_server;
};

void tst_KvBuildVersion::initTestCase()
{
    QVERIFY(m_server.isListening());
    KvServiceTest::useEndpoint(m_server.baseUrl());
}

void tst_KvBuildVersion::isUpdateToDate_data()
{
    // "latest" is what the server offers and "current" is the running version given to
    // IsUpdateToDate, which is true when current is equal or newer. Row names read "current
    // against latest".
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("upToDate");
    QTest::newRow("the same text") << "4.0.0"
                                   << "4.0.0" << true;
    // Missing pieces count as 0, so 4.0 is 4.0.0.0.
    QTest::newRow("4.0 against 4.0.0") << "4.0.0"
                                       << "4.0" << true;
    QTest::newRow("4.0.0 against 4.0.1") << "4.0.1"
                                         << "4.0.0" << false;
    // The first differing piece decides: minor 1 beats minor 0, and the patch numbers 0 and 9 no
    // longer matter.
    QTest::newRow("4.1.0 against 4.0.9") << "4.0.9"
                                         << "4.1.0" << true;
    QTest::newRow("numbers, not text: 10.0.0 against 9.9.9") << "9.9.9"
                                                             << "10.0.0" << true;
    QTest::newRow("4.1.9 against 4.2.0") << "4.2.0"
                                         << "4.1.9" << false;
    QTest::newRow("4.2.0.1 against 4.2.0") << "4.2.0"
                                           << "4.2.0.1" << true;
    QTest::newRow("4.2.0 against 4.2.0.1") << "4.2.0.1"
                                           << "4.2.0" << false;
    QTest::newRow("an older record") << "3.9.9"
                                     << "4.0.0" << true;
    QTest::newRow("1..2 is 1.0.2") << "1..2"
                                   << "1.0.2" << true;
    QTest::newRow("1.0.1 against 1..2") << "1..2"
                                        << "1.0.1" << false;
    QTest::newRow("x.1 is 0.1") << "x.1"
                                << "0.1.0" << true;
    QTest::newRow("99999999999 is clamped, not wrapped") << "99999999999"
                                                         << "4.0.0" << false;
    // Both sides come to 2147483647 and compare equal. Without the clamp the offered number would
    // be larger and the result false.
    QTest::newRow("99999999999 against the largest") << "99999999999"
                                                     << "2147483647" << true;
    QTest::newRow("an empty version offered") << ""
                                              << "4.0.0" << true;
}

void tst_KvBuildVersion::isUpdateToDate()
{
    QFETCH(QString, latest);
    QFETCH(QString, current);
    QFETCH(bool, upToDate);
    const auto version = offered(m_server, latest);
    QVERIFY(version);
    // The record keeps the offered text as it came, "1..2" and not "1.0.2"; only the comparison
    // reads it as numbers.
    QCOMPARE(QString::fromStdString(version->GetVersion()), latest);
    QCOMPARE(version->IsUpdateToDate(current.toStdString()), upToDate);
}

void tst_KvBuildVersion::skippedVersion()
{
    const auto settings = IKvAppSettings::Shared();
    // This needs a settings folder without a stored skip, so it has to come before the first
    // SkipThisVersion below.
    QVERIFY(!settings->HasKey(KvSkipVersionKey));
    QCOMPARE(QString::fromStdString(KvSkipVersionKey), "KvSkipVersionKey");
    QVERIFY(!offered(m_server, "4.2.0")->IsSkipped());

    // The skip is made through one record and read through others from later requests, so it must
    // live in the settings and not in the record.
    offered(m_server, "4.2.0")->SkipThisVersion();
    QVERIFY(offered(m_server, "4.2.0")->IsSkipped()); // a new record of that version
    QVERIFY(!offered(m_server, "4.2.1")->IsSkipped());
    QVERIFY(!offered(m_server, "4.2.0.0")->IsSkipped()); // texts, not numbers

    // Saved at once: a second run reads it back.
    const auto second = KvTest::runScenario("isSkipped", { "4.2.0" });
    QVERIFY2(second.finished && second.exitCode == 0, second.err.constData());
    QCOMPARE(second.out.trimmed(), QByteArray("skipped"));
    QCOMPARE(KvTest::runScenario("isSkipped", { "4.2.1" }).out.trimmed(), QByteArray("offered"));

    // Skipping another version replaces it.
    offered(m_server, "4.3.0")->SkipThisVersion();
    // There is room for one skipped version under the key, so skipping 4.3.0 makes 4.2.0 an offer
    // again.
    QVERIFY(!offered(m_server, "4.2.0")->IsSkipped());
    QCOMPARE(KvTest::runScenario("isSkipped", { "4.3.0" }).out.trimmed(), QByteArray("skipped"));
}

// The macro sets the private settings folder before it dispatches, so both the tests and a
// scenario child start with the store in place.
KV_SERVICE_TEST_MAIN(tst_KvBuildVersion)
#include "tst_KvBuildVersion.moc"
