// The update service against the local server: the request line, the reading of every kind of reply,
// brands and endpoint settings (an empty one never contacted), and the automatic check's schedule as the
// server, the log and "configure.kvcfg" see it.
#include "KvServiceTestSupport.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <limits>

using namespace Mirtavel;

namespace
{
// The one captured group is the device id: exactly 64 lower-case hex digits. Both ends are
// anchored, so an extra parameter, another order or another HTTP version fails the match.
const QRegularExpression requestLine(
    "^GET /API/update_information/\\?device_id=([0-9a-f]{64})&product_id=P&version=4\\.0\\.0 HTTP/1\\.1$");

// Gives an empty array when the line does not match. Two unmatched lines would therefore compare
// equal, so a caller has to check the match or the length of 64 before comparing ids.
QByteArray deviceIdOf(const LocalHttpServer::Request &request)
{
    const auto match = requestLine.match(QString::fromLatin1(request.line));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// A member of "configure.kvcfg" as the file holds it now.
QJsonValue storedValue(const std::string &key)
{
    // Reads the file afresh rather than asking the store, so a test can tell a saved value from
    // one that is only set in memory. A file that cannot be opened, text that is not a JSON object
    // and a missing key all give Undefined, while a member stored as null gives Null.
    QFile file(KvServiceTest::settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue::Undefined;
    return QJsonDocument::fromJson(file.readAll()).object().value(QString::fromStdString(key));
}

// The time of the last answered check in the file; -1 when there is none.
qint64 storedStamp()
{
    // JSON numbers of every kind pass isDouble(), and toInteger() returns a 64-bit value without
    // rounding it through a double. The null that init() leaves behind is not a number, so it
    // reads as -1 like a missing member.
    const QJsonValue value = storedValue(KvLastCheckUpdateDateKey);
    return value.isDouble() ? value.toInteger() : -1;
}

// Sets (or, with an absent value, removes) a key of the store and writes the file.
void storeSetting(const std::string &key, const QVariant &value)
{
    // The variant's type picks the setter, so the caller's C++ type matters: a time has to arrive
    // as qint64 to reach SetInt64, since whatever is neither bool nor 64-bit goes through toInt().
    const auto settings = IKvAppSettings::Shared();
    // Clearing a key stores a JSON null under it. The saved file then holds the member as null,
    // which settings() looks for.
    if (!value.isValid())
        settings->GetJsonValue()->SetJsonValue(key, IKvJsonValue::JsonValueNull());
    else if (value.typeId() == QMetaType::Bool)
        settings->SetBool(value.toBool(), key);
    else if (value.typeId() == QMetaType::LongLong)
        settings->SetInt64(value.toLongLong(), key);
    else
        settings->SetInt(value.toInt(), key);
    // Without the save, storedStamp() and storedValue() would still see the previous file.
    settings->Save();
}

const QByteArray upToDate = "{\"code\":201}";

// The window that offers a new version, when it is on screen.
QWidget *offerWindow()
{
    // A closed window can stay in the list of top-level widgets until it is deleted, so the name
    // alone is not enough and visibility decides.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("KvUpdateInfoWndCtrWinClass") && w->isVisible())
            return w;
    }
    return nullptr;
}
} // namespace

// A second run's request: the device id it sends to the server named by the environment.
KV_SCENARIO(sendOneRequest)
{
    // The parent test takes exit code 0 as success and reads the request itself from its own
    // server's list.
    KvServiceTest::ScenarioApplication application;
    CHECK(KvServiceTest::answerFor(KvServiceTest::product()));
    return 0;
}

// A slot with a partner ending in _data runs once for each row, and init() runs before each of
// those runs. The update service and the settings store are shared by the whole process, so a case
// sees what earlier ones left unless init() or the case itself puts it back.
class tst_KvUpdatesService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requestLineAndDeviceId();
    void replies_data();
    void replies();
    void endpoints_data();
    void endpoints();
    void withoutProductMeta();
    void settings();
    void schedule_data();
    void schedule();
    void storedTimeOutOfRange_data();
    void storedTimeOutOfRange();
    void boundedCheck_data();
    void boundedCheck();
    void failedAnswerKeepsTheStamp();
    void newerVersionOpensTheWindowUnlessSkipped();
    void secondHandOverAbandonsTheFirstRequest();

private:
    // Replaced by init() before every run, so request counts and indices start from zero in each
    // case.
    std::unique_ptr<LocalHttpServer> m_server;
};

void tst_KvUpdatesService::initTestCase()
{
    // A value inherited from the shell would give the brand an endpoint in the row "Zerpani with
    // only Quorix's set", which expects none.
    qunsetenv("KV_UPDATE_BASE_ZERPANI");
}

void tst_KvUpdatesService::init()
{
    // The new server is built before the assignment destroys the old one. Its address has to be
    // published again each time, because an endpoint set for the previous server no longer leads
    // anywhere.
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    KvServiceTest::useEndpoint(m_server->baseUrl());
    // The answer for cases that do not care about the reply. Those that do replace this route or
    // queue a response ahead of it.
    m_server->setRoute(KvServiceTest::updatePath, KvServiceTest::reply(upToDate));
    // Every case starts from the defaults: checks on, every day, never checked, nothing skipped.
    for (const std::string &key :
        { KvAutoUpdateEnableKey, KvAutoUpdatePeriodKey, KvLastCheckUpdateDateKey, KvSkipVersionKey })
        storeSetting(key, QVariant());
}

// Collects four requests on one server: one from this process, one from a second process, then two
// from processes that are told they have no machine id. The list keeps the order of arrival, so
// the positions 0 to 3 tell them apart.
void tst_KvUpdatesService::requestLineAndDeviceId()
{
    QVERIFY(KvServiceTest::answerFor(KvServiceTest::product()));
    QVERIFY(KvTest::runScenario("sendOneRequest").exitCode == 0);
    const auto requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    for (const auto &request : requests) {
        QVERIFY2(requestLine.match(QString::fromLatin1(request.line)).hasMatch(), request.line.constData());
        QCOMPARE(request.body, QByteArray());
    }
    const QByteArray id = deviceIdOf(requests[0]);
    QCOMPARE(deviceIdOf(requests[1]), id); // the same in a second run

    // Never the machine's id itself.
    const QByteArray machine = QSysInfo::machineUniqueId();
    // A byte array always contains the empty one, so on a system that reports no id the check
    // below would fail for no reason.
    if (!machine.isEmpty())
        QVERIFY(!requests[0].line.contains(machine));

    // A machine without an id: a random seed kept in the settings stands in, the same in every run.
    KV_NEEDS_TEST_HOOKS("a machine without an id is made with $KV_TEST_NO_MACHINE_ID");
    // Starts from the current environment because it carries the endpoint set by init(); an empty
    // one would leave the child without a server to ask.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_TEST_NO_MACHINE_ID", "1");
    QVERIFY(KvTest::runScenario("sendOneRequest", {}, environment).exitCode == 0);
    QVERIFY(KvTest::runScenario("sendOneRequest", {}, environment).exitCode == 0);
    const auto more = m_server->requests();
    // Two earlier requests plus these two runs, so entries 2 and 3 are the seeded ones.
    QCOMPARE(more.size(), 4);
    const QByteArray seeded = deviceIdOf(more[2]);
    // The length comes first: if neither line matched, both ids would be empty and the comparison
    // below would pass.
    QCOMPARE(seeded.size(), 64);
    QCOMPARE(deviceIdOf(more[3]), seeded);
    // Only a machine with an id made the first two requests from it. Without one, those runs used
    // the stored seed as well, and equal ids are then right.
    if (!machine.isEmpty())
        QVERIFY(seeded != id);
}

void tst_KvUpdatesService::replies_data()
{
    // Each row pairs an answer with the record it should produce. A record comes only from a good
    // HTTP status together with the number 201 or 400 as code; every other row expects null.
    // Members left out of a 400 answer become empty strings, or 0 for the year.
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<QString>("version"); // "" when the answer is null
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("publishYear"); // 0: no publish time
    using KvServiceTest::reply;
    const QByteArray full = "{\"code\":400,\"version\":\"4.2.0\",\"publish_time\":\"Tue Mar 12 10:00:00 2024\","
                            "\"update_content\":\"<ul><li>faster</li></ul>\","
                            "\"download_url\":\"https://example.invalid/Lokvista.exe\"}";
    // No status and no body at all: the caller still has to hear back once, with null.
    LocalHttpServer::Response reset;
    reset.reset = true;
    QTest::newRow("201: the product's own version") << reply(upToDate) << "4.0.0"
                                                    << ""
                                                    << "" << 0;
    QTest::newRow("400") << reply(full) << "4.2.0"
                         << "<ul><li>faster</li></ul>"
                         << "https://example.invalid/Lokvista.exe" << 2024;
    // The address is handed on as it came: "u" is no usable link, yet it is expected back
    // unchanged.
    QTest::newRow("400 without publish_time")
        << reply("{\"code\":400,\"version\":\"4.2.0\",\"download_url\":\"u\"}") << "4.2.0"
        << ""
        << "u" << 0;
    // An unreadable time costs only the time; the version is still reported.
    QTest::newRow("400 with a publish time no pattern reads")
        << reply("{\"code\":400,\"version\":\"4.2.0\",\"publish_time\":\"soon\"}") << "4.2.0"
        << ""
        << "" << 0;
    // The type of code counts, not its look: the string is refused, while 400.0 in the next row is
    // the same JSON number as 400.
    QTest::newRow("code as the string \"400\"") << reply("{\"code\":\"400\",\"version\":\"4.2.0\"}") << ""
                                                << ""
                                                << "" << 0;
    QTest::newRow("code as 400.0") << reply("{\"code\":400.0,\"version\":\"4.2.0\"}") << "4.2.0"
                                   << ""
                                   << "" << 0;
    QTest::newRow("code 500") << reply("{\"code\":500}") << ""
                              << ""
                              << "" << 0;
    QTest::newRow("no code") << reply("{\"version\":\"4.2.0\"}") << ""
                             << ""
                             << "" << 0;
    QTest::newRow("a JSON array") << reply("[{\"code\":201}]") << ""
                                  << ""
                                  << "" << 0;
    QTest::newRow("not JSON") << reply("<html>201</html>") << ""
                              << ""
                              << "" << 0;
    QTest::newRow("empty body") << reply("") << ""
                                << ""
                                << "" << 0;
    // The body alone would give a record, so this row shows that the HTTP status is checked as
    // well.
    QTest::newRow("HTTP 500 with a good body") << reply(upToDate, 500) << ""
                                               << ""
                                               << "" << 0;
    QTest::newRow("connection reset") << reset << ""
                                      << ""
                                      << "" << 0;
}

void tst_KvUpdatesService::replies()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(QString, version);
    QFETCH(QString, content);
    QFETCH(QString, url);
    QFETCH(int, publishYear);
    m_server->setRoute(KvServiceTest::updatePath, response);
    const auto service = IKvUpdatesService::Shared();
    // With false the record is only handed over and no automatic check starts, so the request made
    // below is the only one.
    service->SetProductMeta(KvServiceTest::product(), false);
    KvServiceTest::Versions versions;
    const auto started = service->GetLatestVersion(versions.callback());
    // Success here means only that the request was started. The rows that end in null pass this
    // line too; their failure arrives through the callback.
    QVERIFY(started->Succeed());
    QCOMPARE(QString::fromStdString(started->Function()), "GetLatestVersion");
    QVERIFY(versions.waitFor(1));
    // Leaves time for a second callback to show itself, since the count must still be one
    // afterwards.
    QTest::qWait(50);
    QCOMPARE(versions.list.size(), 1);
    const auto record = versions.list[0];
    if (version.isEmpty()) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    QCOMPARE(QString::fromStdString(record->GetVersion()), version);
    QCOMPARE(QString::fromStdString(record->GetUpdateContent()), content);
    QCOMPARE(QString::fromStdString(record->GetDownloadURL()), url);
    // A missing publish time is folded into 0, the value the rows use for none.
    QCOMPARE(record->GetPublishTime() ? record->GetPublishTime()->Year() : 0, publishYear);
    if (version == "4.0.0")
        QVERIFY(record->IsUpdateToDate("4.0.0"));
}

void tst_KvUpdatesService::endpoints_data()
{
    // The refused bases that are not empty still point at the local server's port, so one accepted
    // by mistake would turn up in its request count instead of failing silently elsewhere.
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("base"); // %1: the local server's port
    QTest::addColumn<bool>("contacted");
    QTest::newRow("Quorix") << "Quorix"
                            << "KV_UPDATE_BASE_QUORIX"
                            << "http://127.0.0.1:%1" << true;
    QTest::newRow("a trailing slash") << "Quorix"
                                      << "KV_UPDATE_BASE_QUORIX"
                                      << "http://127.0.0.1:%1/" << true;
    QTest::newRow("Zerpani, its own setting") << "Zerpani"
                                              << "KV_UPDATE_BASE_ZERPANI"
                                              << "http://127.0.0.1:%1" << true;
    // One brand's setting does not stand in for another's.
    QTest::newRow("Zerpani with only Quorix's set") << "Zerpani"
                                                    << "KV_UPDATE_BASE_QUORIX"
                                                    << "http://127.0.0.1:%1" << false;
    // Brand names are compared with their case: "quorix" finds no endpoint although the variable
    // for "Quorix" is set.
    QTest::newRow("the brand in lower case") << "quorix"
                                             << "KV_UPDATE_BASE_QUORIX"
                                             << "http://127.0.0.1:%1" << false;
    QTest::newRow("another brand") << "Other"
                                   << "KV_UPDATE_BASE_QUORIX"
                                   << "http://127.0.0.1:%1" << false;
    QTest::newRow("no brand") << ""
                              << "KV_UPDATE_BASE_QUORIX"
                              << "http://127.0.0.1:%1" << false;
    QTest::newRow("an empty setting") << "Quorix"
                                      << "KV_UPDATE_BASE_QUORIX"
                                      << "" << false;
    QTest::newRow("not http or https") << "Quorix"
                                       << "KV_UPDATE_BASE_QUORIX"
                                       << "ftp://127.0.0.1:%1" << false;
    QTest::newRow("a base with a path") << "Quorix"
                                        << "KV_UPDATE_BASE_QUORIX"
                                        << "http://127.0.0.1:%1/x" << false;
    QTest::newRow("a base with a query") << "Quorix"
                                         << "KV_UPDATE_BASE_QUORIX"
                                         << "http://127.0.0.1:%1?x=1" << false;
    QTest::newRow("a base with a user") << "Quorix"
                                        << "KV_UPDATE_BASE_QUORIX"
                                        << "http://u@127.0.0.1:%1" << false;
    QTest::newRow("plain http by name") << "Quorix"
                                        << "KV_UPDATE_BASE_QUORIX"
                                        << "http://localhost:%1" << false;
}

void tst_KvUpdatesService::endpoints()
{
    QFETCH(QString, brand);
    QFETCH(QString, variable);
    QFETCH(QString, base);
    QFETCH(bool, contacted);
    // Clears what init() may have set, so that the row's variable is the only endpoint in the
    // environment.
    qunsetenv("KV_UPDATE_BASE_QUORIX");
    KvServiceTest::useEndpoint(base.contains("%1") ? base.arg(m_server->port()) : base, qPrintable(variable));
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(KvServiceTest::product("4.0.0", brand.toStdString()), false);
    KvServiceTest::Versions versions;
    // A refused endpoint is not an error of the call: it succeeds and later delivers null, just
    // like a failed request.
    QVERIFY(service->GetLatestVersion(versions.callback())->Succeed());
    QCOMPARE(versions.list.size(), 0); // always later, from the event loop
    QVERIFY(versions.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(versions.list.size(), 1);
    QCOMPARE(bool(versions.list[0]), contacted);
    // The count is read after the callback and the extra wait, so a request sent in spite of the
    // null answer would be noticed.
    QCOMPARE(m_server->requestCount(), contacted ? 1 : 0);
    // For the base with a trailing slash this also proves that the slash is not doubled in the
    // path.
    if (contacted)
        QCOMPARE(m_server->requests()[0].path, KvServiceTest::updatePath);
    // Must not outlive its row: the one after "Zerpani, its own setting" expects that brand to
    // have no endpoint.
    qunsetenv("KV_UPDATE_BASE_ZERPANI");
}

void tst_KvUpdatesService::withoutProductMeta()
{
    const auto service = IKvUpdatesService::Shared();
    // Handing over null is allowed and clears the record an earlier case left in the shared
    // service.
    service->SetProductMeta(nullptr, false);
    QVERIFY(!service->GetProductMeta());
    KvServiceTest::Versions versions;
    const auto error = service->GetLatestVersion(versions.callback());
    // Here the failure is the returned error itself and the callback is never called, unlike a
    // failed request, where the call succeeds and the callback gets null.
    QCOMPARE(error->Code(), -1);
    QCOMPARE(QString::fromStdString(error->Title()), "Error");
    QCOMPARE(QString::fromStdString(error->Function()), "GetLatestVersion");
    QTest::qWait(100);
    QCOMPARE(versions.list.size(), 0);
    QCOMPARE(m_server->requestCount(), 0);

    // The automatic check stops after its start line.
    KvTest::StderrCapture capture;
    service->SetProductMeta(nullptr, true);
    QTest::qWait(100);
    QVERIFY(capture.text().contains("KvUpdatesService: Auto check update start....."));
    QVERIFY(!capture.text().contains("end!"));
}

void tst_KvUpdatesService::settings()
{
    const auto service = IKvUpdatesService::Shared();
    // init() has cleared both keys, so these are the defaults: switched on, with a period of one
    // day.
    QVERIFY(service->GetAutoUpdateEnable());
    QCOMPARE(service->GetAutoUpdatePeriod(), 1);
    service->SetAutoUpdateEnable(false);
    service->SetAutoUpdatePeriod(7);
    QVERIFY(!service->GetAutoUpdateEnable());
    QCOMPARE(service->GetAutoUpdatePeriod(), 7);
    const auto settings = IKvAppSettings::Shared();
    // The names are spelled out instead of using the constants, so a change to a stored key's name
    // fails here.
    QCOMPARE(settings->GetBool("KvAutoUpdateEnableKey"), false);
    QCOMPARE(settings->GetInt("KvAutoUpdatePeriodKey"), 7);
    // In memory only, until the store's next save.
    QVERIFY(storedValue(KvAutoUpdatePeriodKey).isNull());
    // The nulls are those saved by init(). isNull() is false for a member that is absent, so this
    // also shows that the file was readable and still holds the old state.
    QVERIFY(storedValue(KvAutoUpdateEnableKey).isNull());

    const auto meta = KvServiceTest::product();
    service->SetProductMeta(meta, false);
    // Compares pointers: the service gives back the very object it was handed.
    QCOMPARE(service->GetProductMeta(), meta);
    QCOMPARE(service, IKvUpdatesService::Shared());
}

void tst_KvUpdatesService::schedule_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("period");
    // Ages rather than fixed times, because the rows are built once, before the first of them
    // runs; schedule() subtracts the age from the clock at that moment.
    QTest::addColumn<QVariant>("lastCheckAgo"); // seconds before now; absent: never
    QTest::addColumn<bool>("asked");
    constexpr qint64 day = 86400;
    QTest::newRow("never checked") << true << 1 << QVariant() << true;
    // 6 * 86400 + 23 * 3600 is 601200 seconds, one hour short of the 604800 in seven days.
    QTest::newRow("period 7, 6 d 23 h ago") << true << 7 << QVariant(6 * day + 23 * 3600) << false;
    // Exactly 604800 seconds: the end of the period is already due.
    QTest::newRow("period 7, 7 d ago") << true << 7 << QVariant(7 * day) << true;
    // A negative age puts the stamp at now + 691200. If it were taken as a recent check, the next
    // one would wait out the 8 days ahead and then the period of 7.
    QTest::newRow("a stamp 8 days ahead") << true << 7 << QVariant(-8 * day) << true;
    // Period 0 makes every hand-over due, however fresh the stamp.
    QTest::newRow("period 0, checked just now") << true << 0 << QVariant(qint64(0)) << true;
    QTest::newRow("period 1, an hour ago") << true << 1 << QVariant(qint64(3600)) << false;
    // Never having checked would make it due, so this row shows that the switch comes first.
    QTest::newRow("switched off") << false << 1 << QVariant() << false;
}

void tst_KvUpdatesService::schedule()
{
    QFETCH(bool, enabled);
    QFETCH(int, period);
    QFETCH(QVariant, lastCheckAgo);
    QFETCH(bool, asked);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    storeSetting(KvAutoUpdateEnableKey, enabled);
    storeSetting(KvAutoUpdatePeriodKey, period);
    storeSetting(
        KvLastCheckUpdateDateKey, lastCheckAgo.isValid() ? QVariant(now - lastCheckAgo.toLongLong()) : QVariant());
    // Read back from the file, so it is -1 in the rows that were never checked and can be compared
    // directly later.
    const qint64 before = storedStamp();

    KvTest::StderrCapture capture;
    IKvUpdatesService::Shared()->SetProductMeta(KvServiceTest::product(), true);
    // Fetches the captured text anew on each call, which the waiting below depends on.
    const auto log = [&] { return QString::fromUtf8(capture.text()); };
    QVERIFY(log().contains("KvUpdatesService: Current Version:4.0.0"));
    if (!asked) {
        // Gives a request that should not happen the time to reach the server before the count is
        // taken.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(log().contains(enabled ? "KvUpdatesService:Auto check update time has not arrived!"
                                       : "KvUpdatesService::Don't open auto check update"));
        QVERIFY(!log().contains("start"));
        // A check that was not made must not move the stamp, or frequent starts would push the
        // next check away again and again.
        QCOMPARE(storedStamp(), before);
        return;
    }
    // The end line is the last thing a check logs, so the request count and the order of the lines
    // can be judged after it.
    QVERIFY(LocalHttpServer::waitUntil([&] { return log().contains("KvUpdatesService: Auto check update end!"); }));
    QCOMPARE(m_server->requestCount(), 1);
    const QStringList lines
        = { "KvUpdatesService: Current Version:4.0.0", "KvUpdatesService: Auto check update start.....",
              "KvUpdatesService: Current Version is newest!", "KvUpdatesService: Auto check update end!" };
    qsizetype at = 0;
    for (const QString &line : lines) {
        // Each search starts where the previous line was found, so a line that appears only
        // earlier in the log gives -1 and fails.
        at = log().indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + " missing or out of order in:\n" + log()));
    }
    // The answered check's time is in the file at once.
    QVERIFY(qAbs(storedStamp() - QDateTime::currentSecsSinceEpoch()) <= 5);
}

void tst_KvUpdatesService::storedTimeOutOfRange_data()
{
    QTest::addColumn<qint64>("stamp");
    // Subtracting this from the present time does not fit into 64 bits, and neither does its
    // negation, as 2^63 is one more than the largest value. For the row one above it the negation
    // fits but the difference still does not, so each catches a different shortcut.
    QTest::newRow("the smallest int64") << std::numeric_limits<qint64>::min();
    QTest::newRow("the largest int64") << std::numeric_limits<qint64>::max();
    QTest::newRow("one above the smallest") << std::numeric_limits<qint64>::min() + 1;
}

void tst_KvUpdatesService::storedTimeOutOfRange()
{
    // A stored time nobody could have written is as far from now as can be: the check is due.
    QFETCH(qint64, stamp);
    storeSetting(KvAutoUpdatePeriodKey, 7);
    storeSetting(KvLastCheckUpdateDateKey, stamp);
    KvTest::StderrCapture capture;
    IKvUpdatesService::Shared()->SetProductMeta(KvServiceTest::product(), true);
    QVERIFY(LocalHttpServer::waitUntil([&] { return capture.text().contains("Auto check update end!"); }));
    QCOMPARE(m_server->requestCount(), 1);
    // The extreme value has been replaced by the present time, so it disturbs the schedule only
    // once.
    QVERIFY(qAbs(storedStamp() - QDateTime::currentSecsSinceEpoch()) <= 5);
}

void tst_KvUpdatesService::boundedCheck_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<QString>("logged");
    // The test build's deadline in seconds, in place of thirty: short only where the answer never comes, so
    // a loaded machine still gets a megabyte across before it.
    QTest::addColumn<int>("deadline");
    // A real answer padded with spaces: valid JSON, whatever its size.
    LocalHttpServer::Response huge = KvServiceTest::reply(upToDate + QByteArray(1024 * 1024, ' '));
    // Without an announced length the size becomes known only while the bytes arrive, so the limit
    // has to hold during reading too.
    huge.announceLength = false;
    QTest::newRow("1 MiB and more, no length") << huge << "The reply is larger than 1048576 bytes" << 15;
    // The JSON text is 12 bytes long, so this body has 1048588 bytes, 12 over the limit.
    QTest::newRow("1 MiB and more, announced") << KvServiceTest::reply(upToDate + QByteArray(1024 * 1024, ' '))
                                               << "The reply is larger than 1048576 bytes" << 15;
    // 12 bytes of JSON and 1048564 spaces make 1048576: the limit itself is still accepted.
    QTest::newRow("1 MiB exactly") << KvServiceTest::reply(upToDate + QByteArray(1024 * 1024 - upToDate.size(), ' '))
                                   << "" << 15;
    // The server holds this answer back until release(), so only the deadline can end the request.
    QTest::newRow("an answer that never comes")
        << LocalHttpServer::heldResponse(upToDate) << "No answer within 1 seconds" << 1;
}

void tst_KvUpdatesService::boundedCheck()
{
#ifndef KV_TEST_HOOKS
    QSKIP("only a test build (KV_TEST_HOOKS) shortens the check's deadline");
#endif
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(QString, logged);
    QFETCH(int, deadline);
    qputenv("KV_TEST_UPDATE_DEADLINE", QByteArray::number(deadline));
    // A failing check returns from the function at once; the guard still removes the variable, so
    // the short deadline does not reach later cases.
    const auto restore = qScopeGuard([] { qunsetenv("KV_TEST_UPDATE_DEADLINE"); });
    m_server->setRoute(KvServiceTest::updatePath, response);
    KvTest::StderrCapture capture;
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(KvServiceTest::product(), false);
    KvServiceTest::Versions versions;
    QVERIFY(service->GetLatestVersion(versions.callback())->Succeed());
    QVERIFY(versions.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(versions.list.size(), 1);
    // The expected log text doubles as the expected result: an empty one marks the row whose
    // answer is accepted.
    QCOMPARE(bool(versions.list[0]), logged.isEmpty());
    if (!logged.isEmpty())
        QVERIFY2(capture.text().contains(logged.toUtf8()), capture.text().constData());
    m_server->release();
}

void tst_KvUpdatesService::failedAnswerKeepsTheStamp()
{
    m_server->setRoute(KvServiceTest::updatePath, KvServiceTest::reply("{}", 500));
    storeSetting(KvAutoUpdatePeriodKey, 1);
    // 172800 seconds ago is twice the period of one day, so the check is due.
    storeSetting(KvLastCheckUpdateDateKey, QDateTime::currentSecsSinceEpoch() - 2 * 86400);
    const qint64 before = storedStamp();
    KvTest::StderrCapture capture;
    IKvUpdatesService::Shared()->SetProductMeta(KvServiceTest::product(), true);
    QVERIFY(LocalHttpServer::waitUntil([&] { return capture.text().contains("Auto check update end!"); }));
    QVERIFY(capture.text().contains("KvUpdatesService: Net work Access Faild! Don't Get The latest version"));
    // Had the failure been stamped, the age would now be close to 0 of 86400 seconds and the
    // hand-over below would send nothing.
    QCOMPARE(storedStamp(), before);
    // So the next hand-over asks again.
    IKvUpdatesService::Shared()->SetProductMeta(KvServiceTest::product(), true);
    QVERIFY(m_server->waitForRequests(2));
}

void tst_KvUpdatesService::newerVersionOpensTheWindowUnlessSkipped()
{
    m_server->setRoute(
        KvServiceTest::updatePath, KvServiceTest::reply("{\"code\":400,\"version\":\"4.2.0\",\"download_url\":\"u\"}"));
    // The order matters: a skipped version is remembered in the settings, so the pass that expects
    // the window has to come first.
    for (const bool skipped : { false, true }) {
        if (skipped)
            KvServiceTest::answerFor(KvServiceTest::product())->SkipThisVersion();
        // The pass before stamped its answer and the default period is one day, so without this
        // the second pass would not check at all.
        storeSetting(KvLastCheckUpdateDateKey, QVariant());
        KvTest::StderrCapture capture;
        IKvUpdatesService::Shared()->SetProductMeta(KvServiceTest::product(), true);
        QVERIFY(LocalHttpServer::waitUntil([&] { return capture.text().contains("Auto check update end!"); }));
        const QString log = QString::fromUtf8(capture.text());
        QVERIFY(log.contains("KvUpdatesService: Has new version:4.2.0"));
        QCOMPARE(log.contains("KvUpdatesService: IS skip this new version!"), skipped);
        QCOMPARE(offerWindow() != nullptr, !skipped);
        // The stamp was cleared above and reads as -1 then, so a positive one comes from this
        // pass.
        QVERIFY(storedStamp() > 0); // an answer, though no window
        // Left open, the first pass's window would be found in the second, which expects none.
        if (QWidget *window = offerWindow())
            window->close();
    }
}

void tst_KvUpdatesService::secondHandOverAbandonsTheFirstRequest()
{
    // A language change hands the record over again while the first check still waits for its answer.
    m_server->queueResponse(KvServiceTest::updatePath, LocalHttpServer::heldResponse(upToDate));
    // Makes both hand-overs due whatever the stamp says.
    storeSetting(KvAutoUpdatePeriodKey, 0);
    KvTest::StderrCapture capture;
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(KvServiceTest::product(), true);
    // The first request has to be at the server before the second is sent, so that it is the one
    // to take the held answer. The second then gets the route set by init().
    QVERIFY(m_server->waitForRequests(1));
    service->SetProductMeta(KvServiceTest::product(), true);
    // This end line can only be the second check's, as the first answer is still held.
    QVERIFY(LocalHttpServer::waitUntil([&] { return capture.text().contains("Auto check update end!"); }));
    QCOMPARE(m_server->requestCount(), 2);
    // Only now may the first answer go out: if the abandoned request were still listened to, a
    // second end line would follow. Waiting for both connections to close gives it every chance to
    // appear.
    m_server->release();
    QVERIFY(LocalHttpServer::waitUntil([&] { return m_server->closedConnections() == 2; }));
    QTest::qWait(100);
    QCOMPARE(capture.text().count("KvUpdatesService: Auto check update start....."), 2);
    // Two starts and one end: an abandoned check finishes without logging.
    QCOMPARE(capture.text().count("KvUpdatesService: Auto check update end!"), 1);
}

KV_SERVICE_TEST_MAIN(tst_KvUpdatesService)
#include "tst_KvUpdatesService.moc"
