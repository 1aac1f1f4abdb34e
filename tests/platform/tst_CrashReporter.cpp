#include "CrashReporter.h"
#include "TestTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The local crash-reporter backend: message events as JSON lines in the database folder, nothing uploaded.
class tst_CrashReporter : public QObject
{
    Q_OBJECT

private:
    TestTree tree;

    QList<QJsonObject> events(const QString &database) const
    {
        QList<QJsonObject> out;
        for (const QByteArray &line : readFile(database + "/events.jsonl").split('\n')) {
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }

private slots:
    void cleanup() { CrashReporter::close(); }

    void eventsAreJsonLines()
    {
        const QString database = tree.path("sentrydb");
        CrashReporter::captureMessage(CrashReporter::Level::Info, "early", "before init");
        CrashReporter::Options options;
        options.databasePath = database;
        options.release = "4.0.0";
        QVERIFY(CrashReporter::init(options));
        QCOMPARE(CrashReporter::databasePath(), database);
        CrashReporter::setUser("user-1");
        CrashReporter::captureMessage(
            CrashReporter::Level::Warning, "Feature", "text", QJsonObject { { "k", "v" } }, QJsonObject { { "e", 1 } });
        CrashReporter::close();
        QVERIFY(!CrashReporter::isInitialised());
        QVERIFY(CrashReporter::databasePath().isEmpty());
        CrashReporter::captureMessage(CrashReporter::Level::Error, "late", "after close");

        const QList<QJsonObject> written = events(database);
        QCOMPARE(written.size(), 1);
        const QJsonObject &event = written.constFirst();
        QCOMPARE(event.value("level").toString(), "warning");
        QCOMPARE(event.value("logger").toString(), "Feature");
        QCOMPARE(event.value("message").toObject().value("formatted").toString(), "text");
        QCOMPARE(event.value("tags").toObject().value("k").toString(), "v");
        QCOMPARE(event.value("extra").toObject().value("e").toInt(), 1);
        QCOMPARE(event.value("release").toString(), "4.0.0");
        QCOMPARE(event.value("user").toObject().value("id").toString(), "user-1");
        QCOMPARE(event.value("event_id").toString().size(), 36);
    }

    void noDatabaseNoInit()
    {
        QVERIFY(!CrashReporter::init(CrashReporter::Options {}));
        QVERIFY(!CrashReporter::isInitialised());
    }
};

QTEST_GUILESS_MAIN(tst_CrashReporter)
#include "tst_CrashReporter.moc"
