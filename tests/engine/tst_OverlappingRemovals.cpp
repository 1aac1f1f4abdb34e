// Removals of one user started together, each a process of its own (the removal benchmark's children), on one
// tree whose contents have four copies each, in folders of different ages: two removals that keep different
// copies would, unchecked against each other, leave some contents with none. On a smaller tree than the
// benchmark's, so a sanitizer build runs it quickly; without the benchmarks it skips.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class tst_OverlappingRemovals : public QObject
{
    Q_OBJECT

private slots:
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
#ifndef LV_BENCH_OVERLAP
        QSKIP("needs the benchmarks (bench_overlap)");
#else
        QFETCH(QString, rules);
        QFETCH(QString, method);
        QFETCH(int, removals);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 8 folders of 40 files: 80 contents in 4 copies; and 4 folder groups of 4 folders.
        QProcess bench;
        bench.setProcessChannelMode(QProcess::MergedChannels);
        bench.start(LV_BENCH_OVERLAP,
            { "--removals", QString::number(removals), "--rules", rules, "--method", method, "--folders", "8",
                "--files", "40", "--folder-groups", "4", "--dir", dir.path() });
        QVERIFY(bench.waitForFinished(300000));
        const QString out = QString::fromLocal8Bit(bench.readAll());
        QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
        const QRegularExpressionMatch run = QRegularExpression("contents without a copy (\\d+) of 80, folder groups "
                                                               "(\\d+) of 4; selected left (\\d+); in the trash (\\d+)")
                                                .match(out);
        QVERIFY2(run.hasMatch(), qPrintable(out));
        QCOMPARE(run.captured(1).toInt(), 0);
        QCOMPARE(run.captured(2).toInt(), 0);
        if (rules != "alternate") {
            // Every selected file went: three of each content's four, three of each group's four folders, each
            // to the trash once.
            QCOMPARE(run.captured(3).toInt(), 0);
            QCOMPARE(run.captured(4).toInt(), method == "trash" ? 3 * (80 + 4) : 0);
        }
        QVERIFY2(bench.exitCode() == 0, qPrintable(out));
#endif
    }
};

QTEST_GUILESS_MAIN(tst_OverlappingRemovals)
#include "tst_OverlappingRemovals.moc"
