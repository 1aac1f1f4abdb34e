/*
 * Checks how files and bytes are summed per category, first for one group through the static
 * countGroup, then for whole sets through start and its statsReady report. initTestCase writes the
 * files once and the later tests only read them, so the expected totals follow from the sizes
 * written there. The last test deletes a chart straight after starting it and expects no report.
 */
#include "ResultsFixtures.h"
#include "SharedConstants.h"
#include "TPieChart.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace resultsfixtures;

using Totals = QMap<int, std::pair<int, qint64>>; // category -> files, bytes

class tst_TPieChart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
    // Keeps just the count and size of each category, as pairs that compare with ==, so one
    // QCOMPARE covers the whole map.
    static Totals totalsOf(const FileCategoryStatsMap &map)
    {
        Totals out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(it.key(), { it.value().count, it.value().totalSize });
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        writeBytes(at("p/a.jpg"), QByteArray(10, 'j'));
        writeBytes(at("p/b.jpg"), QByteArray(10, 'j'));
        writeBytes(at("p/c.jpg"), QByteArray(10, 'j'));
        writeBytes(at("s/x.png"), QByteArray(40, 'x'));
        writeBytes(at("s/y.png"), QByteArray(60, 'y'));
        for (int i = 0; i < 4; ++i) {
            writeBytes(at(QString("d1/f%1.txt").arg(i)), QByteArray(100, 'f'));
            writeBytes(at(QString("d2/f%1.txt").arg(i)), QByteArray(100, 'f'));
        }
        // Neither this file nor the one in sub may be counted: the folder row expects 800 bytes,
        // which is 4 x 100 taken for two folders.
        writeBytes(at("d1/.hidden"), QByteArray(500, 'h'));
        writeBytes(at("d1/sub/deep.txt"), QByteArray(700, 'd'));
        writeBytes(at("r/x.mp3_simlar_5"), QByteArray(30, 'r'));
        writeBytes(at("r/y.mp3_simlar_5"), QByteArray(30, 'r'));
        // A decoy: if the ending were cut off r/x.mp3_simlar_5 although that file exists, these
        // 999 bytes would be counted instead of its 30.
        writeBytes(at("r/x.mp3"), QByteArray(999, 'z'));
        writeBytes(at("q/a.ra"), QByteArray(7, 'q'));
        writeBytes(at("q/b.ra"), QByteArray(7, 'q'));
    }

    void countGroup_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<Totals>("totals");
        QTest::newRow("no entries") << QStringList() << Totals();
        QTest::newRow("three copies of a 10-byte jpg")
            << QStringList { at("p/a.jpg"), at("p/b.jpg"), at("p/c.jpg") } << Totals { { 1, { 3, 30 } } };
        // The first plain entry stands for the copies, so with p/gone.jpg missing, p/a.jpg adds
        // nothing although it exists. Of the similar entries s/x.png gives 40 bytes and the
        // missing s/gone.png none.
        QTest::newRow("first plain entry gone: its category with nothing, similar entries one by one")
            << QStringList { at("p/gone.jpg"), at("p/a.jpg"), at("s/x.png_simlar_90"), at("s/gone.png_simlar_80") }
            << Totals { { 1, { 1, 40 } } };
        QTest::newRow("folders: the first folder's plain files, once per folder")
            << QStringList { at("d1"), at("d2") } << Totals { { 6, { 8, 800 } } };
        QTest::newRow("all similar: each existing image once")
            << QStringList { at("s/x.png_simlar_90"), at("s/y.png_simlar_87") } << Totals { { 1, { 2, 100 } } };
        QTest::newRow("real files named like entries count as copies of themselves")
            << QStringList { at("r/x.mp3_simlar_5"), at("r/y.mp3_simlar_5") } << Totals { { 7, { 2, 60 } } };
        QTest::newRow("ra files take the lookup's category")
            << QStringList { at("q/a.ra"), at("q/b.ra") } << Totals { { fileCategoryOfSuffix("ra"), { 2, 14 } } };
    }

    void countGroup()
    {
        QFETCH(QStringList, entries);
        QFETCH(Totals, totals);
        const StatResult result = TPieChart::countGroup(entries);
        QCOMPARE(totalsOf(result.map), totals);
        int count = 0;
        qint64 size = 0;
        for (const auto &t : totals) {
            count += t.first;
            size += t.second;
        }
        QCOMPARE(result.count, count);
        QCOMPARE(result.totalSize, size);
    }

    void reportsOncePerStart()
    {
        TPieChart chart;
        QSignalSpy ready(&chart, &TPieChart::statsReady);
        chart.start({});
        // An empty start must report too, and later from the event loop: wait() counts only
        // signals that arrive after it is called.
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.first().at(0).value<FileCategoryStatsMap>().size(), 0);
        QCOMPARE(ready.first().at(1).toInt(), 0);
        QCOMPARE(ready.first().at(2).toLongLong(), 0);

        // A gives 2 files and 20 bytes, C 2 files and 100 bytes, both in category 1, hence 4 and
        // 120. B gives 8 and 800, so the whole is 12 files and 920 bytes.
        const QHash<QString, QList<QString>> groups { { "A", { at("p/a.jpg"), at("p/b.jpg") } },
            { "B", { at("d1"), at("d2") } }, { "C", { at("s/x.png_simlar_90"), at("s/y.png_simlar_87") } } };
        chart.start(groups);
        QTRY_COMPARE(ready.count(), 2);
        // QTRY_COMPARE returns as soon as the second report is in; this pause gives a surplus one,
        // such as a report per group, time to show up.
        QTest::qWait(50);
        QCOMPARE(ready.count(), 2);
        QCOMPARE(totalsOf(chart.lastResult), (Totals { { 1, { 4, 120 } }, { 6, { 8, 800 } } }));
        QCOMPARE(chart.lastCount, 12);
        QCOMPARE(chart.lastTotalSize, qint64(920));
        QCOMPARE(ready.last().at(1).toInt(), 12);
    }

    void nothingAfterDestruction()
    {
        QHash<QString, QList<QString>> groups;
        for (int i = 0; i < 200; ++i)
            groups.insert(QString::number(i), { at("d1"), at("d2"), at("p/a.jpg") });
        int reports = 0;
        auto *chart = new TPieChart;
        connect(chart, &TPieChart::statsReady, this, [&reports] { ++reports; });
        chart->start(groups);
        delete chart;
        // A report still on its way must get its chance to arrive before the count is checked, so
        // the posted events are delivered and the event loop runs once more.
        resultsfixtures::waitForPools();
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        QCOMPARE(reports, 0);
    }
};

QTEST_GUILESS_MAIN(tst_TPieChart)
#include "tst_TPieChart.moc"
