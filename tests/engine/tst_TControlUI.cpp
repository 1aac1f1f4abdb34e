/*
 * Drives the scan controller through whole scans of trees in a temporary folder and checks its
 * signals, its state, the stored groups and the lines it logs. Controller, preferences, group
 * store and logger are shared by all tests, so init() empties the tree and the store and notes
 * where the log ends, and tests put back the scan method and the stage switches for folders and
 * similar pictures. A scan ends with onAllComplate, which arrives through the event loop, so a
 * test makes its spy, starts the scan and then waits.
 */
#include "LimitedWrites.h"
#include "SparseFiles.h"
#include "TLogger.h"
#include "TestTree.h"
#include "control/TControlUI.h"
#include "removal/TImageDeleteWorker.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class tst_TControlUI : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sandbox;
    QString tree;
    // Size of the log when the test began. The log is not emptied between tests, so newLogLines
    // reads from this byte on.
    qint64 logStart = 0;
    TControlUI *ctl = nullptr;

    QString logFile() const
    {
        const QStringList logs = QDir(sandbox.filePath("data/Log")).entryList({ "*.log" }, QDir::Files, QDir::Name);
        return logs.isEmpty() ? QString() : sandbox.filePath("data/Log/" + logs.constLast());
    }
    // Log lines written since the test began, without their time stamps.
    QStringList newLogLines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(logStart);
        QStringList lines;
        // Everything behind the first ]: is kept: [12:00:00.000]:[TControlUI]: text gives
        // [TControlUI]: text, later marks included.
        for (const QString &line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
            lines << line.section("]:", 1);
        return lines;
    }
    void write(const QString &name, const QByteArray &bytes) { writeFile(tree + "/" + name, bytes); }
    // Starts a scan and waits for its end; false when onAllComplate never came.
    bool scan(const QStringList &folders, QSignalSpy &done)
    {
        // done must have been made before this call. wait() needs a signal that comes after it has
        // begun, so it relies on the end being sent from the event loop and not from inside
        // startScan.
        ctl->startScan(folders);
        return done.wait(120000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        for (const char *name : { "home", "config", "data", "cache" })
            QDir().mkpath(sandbox.filePath(name));
        qputenv("HOME", QFile::encodeName(sandbox.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.filePath("cache")));
        ownRuntimeFolder(sandbox.filePath("runtime"));
        TLogger::instance().init(sandbox.filePath("data"));
        // With similar pictures and duplicate folders off, a scan consists of the walk and file
        // matching, which wholeScan relies on for its bar of 100.
        PxPreferences *preferences = PxPreferences::instance();
        preferences->generalPreferences->hasSimilar = false;
        preferences->selectionPreferences->scanDupDirectory = false;
        preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
        ctl = TControlUI::instance();
        QCOMPARE(TControlUI::instance(), ctl);
    }

    void init()
    {
        // Qt Test calls init() before each test and each row of a table, so every row finds an
        // empty tree and no groups.
        tree = sandbox.filePath("tree");
        QDir(tree).removeRecursively();
        QDir().mkpath(tree);
        TFileData::instance()->clear();
        logStart = QFileInfo(logFile()).size();
    }

    // Must run before any scan: nothing to stop, and the clock ticks only while a scan runs.
    void beforeAnyScan()
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QSignalSpy ticks(ctl, &TControlUI::onUpdateTimer);
        QVERIFY(ctl->stop());
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        ctl->updateTimer();
        QCOMPARE(ticks.size(), 0);
        // The status is set by hand to get one tick without a scan, then put back; otherwise the
        // tests after this would find a scan under way.
        ctl->threadStatus = TControlUI::Starting;
        ctl->updateTimer();
        ctl->threadStatus = TControlUI::Stoped;
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(ticks.constFirst().constFirst().toString(), QString("00:00:01"));
        QCoreApplication::processEvents();
        QCOMPARE(done.size(), 0);
    }

    // The daily log on a full disk: its writes fail from the first lines on, the scan runs to its end.
    void scanWithTheLogOnAFullDisk()
    {
        // This test runs in two processes. The parent writes two equal files and starts a child
        // with a write limit of 256. The child takes this branch, scans the parent's folder, named
        // in LV_TREE because its own sandbox is another one, and returns before it could start a
        // child itself.
        if (limitedwrites::inLimitedChild()) {
            const QString folder = qEnvironmentVariable("LV_TREE");
            QSignalSpy done(ctl, &TControlUI::onAllComplate);
            QVERIFY(scan({ folder }, done));
            QCOMPARE(TFileData::instance()->fileGroupCount(), 1);
            // Enough text to pass 256 bytes many times over, so a log that is still no larger
            // proves that the writes did fail.
            for (int i = 0; i < 1000; ++i)
                splog_d(QStringLiteral("a line the disk has no room for %1").arg(i));
            QVERIFY2(QFileInfo(logFile()).size() <= 256, "the log's writes were meant to fail");
            return;
        }
        write("a.bin", QByteArray(5000, 'a'));
        write("copy/a.bin", QByteArray(5000, 'a'));
        QProcessEnvironment environment;
        environment.insert("LV_TREE", tree);
        const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(256, environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
    }

    void wholeScan_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("sampled") << int(PxSelectionPreferences::scanContent);
        QTest::newRow("whole content") << int(PxSelectionPreferences::scanAllContent);
    }

    // Keys are taken during the walk as soon as a size is seen twice; the groups are those of matching.
    void wholeScan()
    {
        QFETCH(int, method);
        PxPreferences::instance()->selectionPreferences->scanMethod = PxSelectionPreferences::PxScanMethod(method);
        // x.bin and x copy.bin match, as do the two x small.bin added below. y.bin and z.bin share
        // the size 300 but not the content, so they must form no group.
        write("A/x.bin", QByteArray(20000, 'x'));
        write("A/y.bin", QByteArray(300, 'y'));
        write("B/x copy.bin", QByteArray(20000, 'x'));
        write("B/z.bin", QByteArray(300, 'z'));
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QSignalSpy found(ctl, &TControlUI::onDuplicateItemFound);
        QSignalSpy progress(ctl, &TControlUI::processChange);
        QSignalSpy count(ctl, &TControlUI::filesScaningChange);
        QSignalSpy clock(ctl, &TControlUI::onUpdateTimer);
        write("B/x small.bin", QByteArray(9000, 'x'));
        write("A/x small.bin", QByteArray(9000, 'x'));
        // A failed check returns from the function at once; the guard puts the scan method back
        // even then.
        const auto restore = qScopeGuard(
            [] { PxPreferences::instance()->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent; });
        QVERIFY(scan({ tree + "/A", tree + "/B" }, done));
        // Gives a second end signal time to arrive, which the next line would then count.
        QTest::qWait(200);
        QCOMPARE(done.size(), 1);
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        QCOMPARE(ctl->scannedFileCount(), 6);
        // The files of both folders, not those of the last one walked; the clock starts again at 0.
        QCOMPARE(count.constLast().constFirst().toInt(), 6);
        QCOMPARE(clock.constFirst().constFirst().toString(), QString("00:00:00"));

        QCOMPARE(TFileData::instance()->fileGroupCount(), 2);
        // Files in groups and their bytes: 2 * 20000 + 2 * 9000 = 58000 for 4 files.
        QCOMPARE(found.constLast(), (QList<QVariant> { 4, qint64(58000) }));
        // No folder stage and no similar images: the bar is file matching alone.
        QCOMPARE(progress.constLast().constFirst().toDouble(), 100.0);

        const QStringList lines = newLogLines();
        const QStringList expected {
            "^\\[TControlUI\\]: Common configuration information: \\[\\{.*\\}\\]\\.$",
            "^\\[TControlUI\\]: Duplication configuration information: \\[\\{.*\\}\\]\\.$",
            "^\\[TControlUI\\]: Similar configuration information: \\[\\{.*\\}\\]\\.$",
            "^\\[TControlUI\\]: Start Scan: \\[" + QRegularExpression::escape(tree + "/A;" + tree + "/B")
                + "\\]\\.\\.\\.$",
            "^\\[TControlUI\\]: Scan is complete, start matching duplicate files\\. Total number of files: \\[6\\]\\. "
            "This task takes:\\[\\d+\\.\\d{3}\\] seconds\\.$",
            "^\\[TControlUI\\]: All tasks are completed\\. This task takes:\\[\\d+\\.\\d{3}\\] seconds\\.$",
        };
        QStringList controllerLines = lines.filter("[TControlUI]");
        QCOMPARE(controllerLines.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(
                QRegularExpression(expected[i]).match(controllerLines[i]).hasMatch(), qPrintable(controllerLines[i]));
        // The blocks are logged in full, as the stages get them.
        const QString duplicate
            = QJsonDocument(PxPreferences::instance()->selectionPreferences->toJson()).toJson(QJsonDocument::Compact);
        QCOMPARE(controllerLines[1], "[TControlUI]: Duplication configuration information: [" + duplicate + "].");
    }

    void progressWeights_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("similar");
        QTest::addColumn<bool>("features");
        QTest::addColumn<int>("stage");
        QTest::addColumn<double>("bar"); // with that stage at 100 % and every other at 0
        QTest::newRow("files alone") << 5000 << false << false << false << 0 << 100.0;
        // 5000 files give the file stage 5 points of 100 and 20000 give it 15, the cap. The rest
        // goes to the other stages that are on, their shares scaled up to fill it: without
        // folders, loading gets 95 * 0.6 / 0.9 = 63.3.
        QTest::newRow("5000 files of all stages") << 5000 << true << true << true << 0 << 5.0;
        QTest::newRow("20000 files, capped") << 20000 << true << true << true << 0 << 15.0;
        QTest::newRow("loading without folders") << 5000 << false << true << true << 2 << 95.0 * 0.6 / 0.9;
        QTest::newRow("features off") << 5000 << true << true << false << 3 << 95.0 * 0.15 / 0.8;
        QTest::newRow("disabled stage") << 5000 << false << false << false << 1 << 0.0;
        QTest::newRow("no files, no stage") << 0 << false << false << false << 0 << 0.0;
    }

    void progressWeights()
    {
        QFETCH(int, files);
        QFETCH(bool, folders);
        QFETCH(bool, similar);
        QFETCH(bool, features);
        QFETCH(int, stage);
        QFETCH(double, bar);

        // An empty scan resets the controller's file list.
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QVERIFY(scan({}, done));

        PxPreferences *preferences = PxPreferences::instance();
        preferences->selectionPreferences->scanDupDirectory = folders;
        preferences->generalPreferences->hasSimilar = similar;
        preferences->generalPreferences->isAddFeatures = features;
        for (int i = 0; i < files; ++i)
            ctl->processFile(i % 97, QString("/nowhere/%1").arg(i), 0);
        // The end of a walk that was stopped: weights are set, nothing else starts.
        ctl->scanComplated();
        // Switched back before the next check, which could return early and leave them on for
        // later tests.
        preferences->selectionPreferences->scanDupDirectory = false;
        preferences->generalPreferences->hasSimilar = false;
        QCOMPARE(done.size(), 2);

        QSignalSpy progress(ctl, &TControlUI::processChange);
        ctl->duplicateProcess(stage, 100.0);
        QCOMPARE(progress.size(), 1);
        QVERIFY(qAbs(progress.constFirst().constFirst().toDouble() - bar) < 1e-9);
    }

    // A name that starts with U+FEFF is walked under its own bytes, grouped, and can be removed: a decoder that
    // dropped the mark would name another (or no) file.
    void byteOrderMarkNameEndToEnd()
    {
        const QString bom = QString(QChar(0xFEFF)) + "mark.dat";
        write(bom, QByteArray(20000, 'm'));
        write("plain.dat", QByteArray(20000, 'm'));
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QVERIFY(scan({ tree }, done));
        const GroupTables found = TFileData::instance()->snapshot();
        QCOMPARE(sortedGroups(found.fileGroups), QList<QStringList>({ { tree + "/plain.dat", tree + "/" + bom } }));
        // U+FEFF is EF BB BF in UTF-8. The bytes are spelled out so that the check on disk does
        // not depend on the decoding under test.
        const QByteArray onDisk = QFile::encodeName(tree) + "/\xef\xbb\xbfmark.dat";
        QCOMPARE(QFile::encodeName(tree + "/" + bom), onDisk);

        const QString key = found.fileGroups.constBegin().key();
        // The worker gets the snapshot and, for the key of the only group, the one path to remove;
        // the other file of the group must survive.
        TImageDeleteWorker worker(found, { { key, { tree + "/" + bom } } }, TFileDeleter::RemovePermanently, QString());
        worker.doDelete();
        QVERIFY(worker.failures().isEmpty());
        // access() takes the raw bytes and goes round Qt's name handling; a result other than 0
        // here means that the file is gone.
        QVERIFY(::access(onDisk.constData(), F_OK) != 0);
        QVERIFY(QFileInfo::exists(tree + "/plain.dat"));
    }

    // A stop during the walk: its end still arrives, matching never starts, the scan ends once.
    void stopDuringWalk()
    {
        // All 400 files have the same content, so matching, had it started, would have left a
        // group; the count of 0 below depends on this.
        for (int i = 0; i < 400; ++i)
            write(QString("d%1/f%2.txt").arg(i % 20).arg(i), "same");
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        bool stopped = false;
        // Stops from within the signal, while the walk is running. The flag ends the calls after
        // the first stop that succeeds, and the connection is cut below because the lambda holds a
        // reference to this local variable.
        const QMetaObject::Connection stopper = connect(ctl, &TControlUI::filesScaningChange, this, [&] {
            if (!stopped)
                stopped = ctl->stop();
        });
        QVERIFY(scan({ tree }, done));
        disconnect(stopper);
        QTest::qWait(100);
        QVERIFY(stopped);
        QCOMPARE(done.size(), 1);
        QCOMPARE(TFileData::instance()->fileGroupCount(), 0);
        const QStringList lines = newLogLines();
        QCOMPARE(lines.filter("The user clicks Stop during the scanning process").size(), 1);
        QCOMPARE(lines.filter("Scan is complete").size(), 0);
        QCOMPARE(lines.filter("All tasks are completed").size(), 1);
    }

    // A stop while a large file is hashed returns once the finder has returned; its files form no group.
    void stopDuringMatching()
    {
        if (!sparseFilesFree(tree))
            QSKIP("this file system cannot hold sparse files");
        for (const char *name : { "big1", "big2" }) {
            QFile file(tree + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sparse files of 4 GiB, 4294967296 bytes each, occupy almost no disk space but take
            // long to hash in full. Both read as zeros, so without the stop they would form a
            // group.
            QVERIFY(file.resize(qint64(4) << 30));
        }
        PxPreferences::instance()->selectionPreferences->scanMethod = PxSelectionPreferences::scanAllContent;
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        ctl->startScan({ tree });
        // Waits until matching has begun; the pause after it lets the hashing get under way, so
        // that the stop falls into it.
        QTRY_COMPARE_WITH_TIMEOUT(ctl->currentStage(), int(TControlUI::DuplicateFile), 60000);
        QTest::qWait(100);
        QVERIFY(ctl->stop());
        PxPreferences::instance()->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
        QVERIFY(done.wait(60000));
        QTest::qWait(100);
        QCOMPARE(done.size(), 1);
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        QCOMPARE(TFileData::instance()->fileGroupCount(), 0);
        const QStringList lines = newLogLines();
        QCOMPARE(lines.filter("The user clicks Stop during the matching process").size(), 1);
        QCOMPARE(lines.filter("All tasks are completed").size(), 1);
    }
};

// Runs the tests on a QCoreApplication, without a window system. The moc file is included because
// the class with Q_OBJECT is declared in a source file, not a header.
QTEST_GUILESS_MAIN(tst_TControlUI)
#include "tst_TControlUI.moc"
