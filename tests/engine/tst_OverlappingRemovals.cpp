// Removals of one user started together, each a process of its own (the removal benchmark's children), on one
// tree whose contents have four copies each, in folders of different ages: two removals that keep different
// copies would, unchecked against each other, leave some contents with none. On a smaller tree than the
// benchmark's, so a sanitizer build runs it quickly; without the benchmarks it skips.
#include "RemovalLockFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace
{
struct BenchRun {
    QString output;
    int exitCode = -1;
    bool ended = false;
};

// 8 folders of 40 files: 80 contents in 4 copies; and 4 folder groups of 4 folders.
BenchRun runBench(const QString &dir, const QStringList &options)
{
    BenchRun run;
#ifdef LV_BENCH_OVERLAP
    QProcess bench;
    bench.setProcessChannelMode(QProcess::MergedChannels);
    bench.start(LV_BENCH_OVERLAP,
        options + QStringList { "--folders", "8", "--files", "40", "--folder-groups", "4", "--dir", dir });
    run.ended = bench.waitForFinished(300000) && bench.exitStatus() == QProcess::NormalExit;
    run.output = QString::fromLocal8Bit(bench.readAll());
    run.exitCode = bench.exitCode();
#else
    Q_UNUSED(dir)
    Q_UNUSED(options)
#endif
    return run;
}

// The first run's line of what is left: contents and folder groups without a copy, selected files left, items in
// the trash, captured in that order.
QRegularExpressionMatch leftLine(const BenchRun &bench)
{
    return QRegularExpression("contents without a copy (\\d+) of 80, folder groups (\\d+) of 4; selected left "
                              "(\\d+); in the trash (\\d+)")
        .match(bench.output);
}
} // namespace

class tst_OverlappingRemovals : public QObject
{
    Q_OBJECT

    bool m_ownLock = false;

private slots:
    void initTestCase()
    {
#ifndef LV_BENCH_OVERLAP
        QSKIP("needs the benchmarks (bench_overlap)");
#endif
        // The benchmark's removals, and the process that holds the lock as they start, share a lock of their own.
        m_ownLock = lockfixtures::ownRemovalLock();
    }

    void noContentLosesItsLastCopy_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("removals");
        QTest::newRow("newest and oldest in turn, for good") << "alternate"
                                                             << "forgood" << 6;
        QTest::newRow("newest and oldest in turn, to the trash") << "alternate"
                                                                 << "trash" << 4;
        QTest::newRow("two removals, newest and oldest") << "alternate"
                                                         << "forgood" << 2;
        QTest::newRow("one rule, for good") << "newest"
                                            << "forgood" << 4;
        QTest::newRow("one rule, to the trash") << "oldest"
                                                << "trash" << 4;
    }
    void noContentLosesItsLastCopy()
    {
        QFETCH(QString, rules);
        QFETCH(QString, method);
        QFETCH(int, removals);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const BenchRun bench
            = runBench(dir.path(), { "--removals", QString::number(removals), "--rules", rules, "--method", method });
        QVERIFY2(bench.ended, qPrintable(bench.output));
        const QRegularExpressionMatch run = leftLine(bench);
        QVERIFY2(run.hasMatch(), qPrintable(bench.output));
        QCOMPARE(run.captured(1).toInt(), 0);
        QCOMPARE(run.captured(2).toInt(), 0);
        if (rules != "alternate") {
            // Every selected file went: three of each content's four, three of each group's four folders, each
            // to the trash once.
            QCOMPARE(run.captured(3).toInt(), 0);
            QCOMPARE(run.captured(4).toInt(), method == "trash" ? 3 * (80 + 4) : 0);
        }
        QVERIFY2(bench.exitCode == 0, qPrintable(bench.output));
    }

    // Every removal of the user takes the one lock, whatever its environment says: without a runtime folder (su,
    // sudo -u, ssh, cron), with another one or one that is not private, with a folder or a link where a lock file
    // there would go, with every file lock failing. "waits": the two start while the benchmark holds the lock, and
    // each must wait for it, neither refused. "together": ten at once, newest and oldest in turn, keep a copy of
    // every content. "alone": one removal in that environment removes its whole selection. "refused": another
    // user's process holds the lock's name, and each removal removes nothing and says why once.
    void oneLockWhateverTheEnvironment_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("options");
        const QStringList others { "no-runtime", "other-runtime", "open-runtime", "folder-at-lock", "symlink-at-lock",
            "no-file-locks" };
        for (const QString &other : others) {
            QTest::addRow("%s: two wait for the lock", qPrintable(other))
                << "waits" << QStringList { "--removals", "2", "--odd-env", other, "--start-held" };
            QTest::addRow("%s: ten together", qPrintable(other))
                << "together" << QStringList { "--removals", "10", "--odd-env", other, "--runs", "2" };
        }
        for (const QString &other : others.mid(0, 3)) {
            QTest::addRow("%s: alone", qPrintable(other))
                << "alone" << QStringList { "--removals", "1", "--env", other, "--rules", "newest" };
        }
        QTest::newRow("another user holds the name")
            << "refused" << QStringList { "--removals", "2", "--other-user-holds", "--method", "trash" };
    }
    void oneLockWhateverTheEnvironment()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        if ((kind == "waits" || kind == "refused") && !m_ownLock)
            QSKIP(lockfixtures::lockSkipReason());
        if (kind == "refused" && ::geteuid() != 0)
            QSKIP("needs root, to hold the lock's name as another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const BenchRun bench = runBench(dir.path(), options);
        QVERIFY2(bench.ended && bench.exitCode == 0, qPrintable(bench.output));
        // Every run: the benchmark fails on a content or folder group left without a copy, and says so.
        QVERIFY2(bench.output.contains(QRegularExpression("bench_overlap: 0 of \\d+ runs failed")),
            qPrintable(bench.output));
        const QRegularExpressionMatch run = leftLine(bench);
        QVERIFY2(run.hasMatch(), qPrintable(bench.output));
        QCOMPARE(run.captured(1).toInt(), 0);
        QCOMPARE(run.captured(2).toInt(), 0);

        const int runs = options.contains("--runs") ? options.at(options.indexOf("--runs") + 1).toInt() : 1;
        const int removals = options.at(options.indexOf("--removals") + 1).toInt();
        int removed = 0;
        int refused = 0;
        int waited = 0;
        int children = 0;
        QRegularExpressionMatchIterator said
            = QRegularExpression("(?:newest|oldest) removed (\\d+), refused (\\d+) \\([^)]*\\)(, waited)?$",
                QRegularExpression::MultilineOption)
                  .globalMatch(bench.output);
        while (said.hasNext()) {
            const QRegularExpressionMatch child = said.next();
            ++children;
            removed += child.captured(1).toInt();
            refused += child.captured(2).toInt();
            waited += child.captured(3).isEmpty() ? 0 : 1;
        }
        QCOMPARE(children, removals * runs);
        const QStringList lockRefusals = bench.output.split('\n').filter(QRegularExpression("^\\s*lock refused: "));
        if (kind == "refused") {
            QCOMPARE(removed, 0);
            QCOMPARE(refused, 0); // said once for the run, not once per entry
            QCOMPARE(lockRefusals.size(), removals);
            for (const QString &line : lockRefusals)
                QVERIFY2(line.contains("held by a process of another user (user id 65534)"), qPrintable(line));
            QCOMPARE(run.captured(4).toInt(), 0);
            return;
        }
        QVERIFY2(lockRefusals.isEmpty(), qPrintable(bench.output));
        if (kind == "waits")
            QVERIFY2(waited == removals, qPrintable(bench.output));
        if (kind == "alone") {
            QCOMPARE(removed, 3 * (80 + 4));
            QCOMPARE(run.captured(3).toInt(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_OverlappingRemovals)
#include "tst_OverlappingRemovals.moc"
