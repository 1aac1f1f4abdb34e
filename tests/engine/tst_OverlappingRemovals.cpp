// Removals started together, each a process of its own (the removal benchmark's children), of one user or of two,
// on one tree whose contents have four copies each, in folders of different ages: two removals that keep
// different copies would, unchecked against each other, leave some contents with none. On a smaller tree than
// the benchmark's, so a sanitizer build runs it quickly; without the benchmarks it skips.
#include "RemovalLockFixtures.h"

#include <QFile>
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
    return QRegularExpression("contents without a copy (\\d+) of \\d+, folder groups (\\d+) of \\d+; selected left "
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

    // Every removal on the computer takes the one lock, whatever its environment says and whoever runs it: without
    // a runtime folder (su, sudo -u, ssh, cron), with another one or one that is not private, with a folder or a
    // link where a lock file there would go, with every file lock failing. "waits": the two start while the
    // benchmark holds the lock, and each must wait for it, neither refused. "together": ten at once, newest and
    // oldest in turn, keep a copy of every content. "alone": one removal in that environment removes its whole
    // selection. "held": another user's process holds the lock's name, as a removal or as something that is none;
    // each removal waits, is told what holds it and whose it is, and goes on once it goes. "turns": root and
    // another user (as with sudo or pkexec beside the user's own window) remove one tree, which both may change,
    // with opposite rules, three times, and no content loses its last copy. "own trees": each of the two removes a
    // tree of its own; both finish. Both start while the benchmark holds the lock, so each waits for the other
    // user's hold whatever the machine's speed, and then the two take turns.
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
        const QStringList held { "answering", "silent", "unlistening", "full" };
        for (const QString &mode : held) {
            QTest::addRow("another user holds the name: %s", qPrintable(mode))
                << "held" << QStringList { "--removals", "2", "--other-user-holds", mode, "--method", "trash" };
        }
        const QString nobody = QString::number(testchild::nobody);
        QTest::newRow("root and another user, one tree, opposite rules")
            << "turns"
            << QStringList { "--removals", "2", "--odd-user", nobody, "--method", "forgood", "--runs", "3",
                   "--start-held" };
        QTest::newRow("root and another user, each a tree of its own")
            << "own trees"
            << QStringList { "--removals", "2", "--odd-user", nobody, "--own-trees", "--rules", "newest", "--method",
                   "forgood", "--start-held" };
    }
    void oneLockWhateverTheEnvironment()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        const bool otherUser = kind == "held" || kind == "turns" || kind == "own trees";
        if ((kind == "waits" || otherUser) && !m_ownLock)
            QSKIP(lockfixtures::lockSkipReason());
        if (otherUser && ::geteuid() != 0)
            QSKIP("needs root, to run a process as another user");
        // Another user's removals reach the tree through every folder above it: below /tmp, not the sandbox's
        // private temporary folder.
        QTemporaryDir dir(otherUser ? QStringLiteral("/tmp/lokvista-overlap-XXXXXX") : QString());
        QVERIFY(dir.isValid());
        if (otherUser)
            QVERIFY(QFile::setPermissions(dir.path(),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther));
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
        QVERIFY2(lockRefusals.isEmpty(), qPrintable(bench.output));
        if (kind == "waits" || kind == "held")
            QVERIFY2(waited == removals, qPrintable(bench.output));
        if (kind == "held") {
            // Each was told what holds the name and whose it is, before it took the lock.
            const QString mode = options.at(options.indexOf("--other-user-holds") + 1);
            const QString told = mode == "answering" ? "a removal, user id 65534, process [1-9]"
                : mode == "silent"      ? "not a removal \\(it does not answer\\), user id 65534, process [1-9]"
                : mode == "unlistening" ? "not a removal \\(it does not listen\\), user id 65534"
                                        : "not a removal \\(its queue is full\\), user id 65534";
            QCOMPARE(bench.output.count(QRegularExpression("held by: " + told)), removals);
        }
        // Each user's removal waits for the other user's hold, every run.
        if (kind == "turns" || kind == "own trees")
            QVERIFY2(waited == removals * runs, qPrintable(bench.output));
        if (kind == "alone") {
            QCOMPARE(removed, 3 * (80 + 4));
            QCOMPARE(run.captured(3).toInt(), 0);
        }
        if (kind == "own trees") {
            QCOMPARE(removed, removals * 3 * (80 + 4));
            QCOMPARE(run.captured(3).toInt(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_OverlappingRemovals)
#include "tst_OverlappingRemovals.moc"
