/*
 * Feeds batches of walked files, written as short texts, to SizeFiling and checks what it reports
 * and hands over. add() files a batch by size and tells the callback about files whose size has
 * turned up more than once; take() then returns the files with the groups of equal size and, if
 * asked, the pictures alone in theirs. Both take() and clear() leave the object empty for the next
 * scan. batchOf builds the input and runsText turns the groups back into text, so a table row
 * shows both.
 */
#include "matching/SizeFiling.h"

#include <QTest>

#include <algorithm>

namespace
{
// A batch written as "a:5 b:7 / c:5": files as name:size, chunks apart by "/"; a leading "-" files the batch with
// hinting off, as after a stop.
FoundFiles batchOf(QString text, bool *hinting)
{
    *hinting = !text.startsWith('-');
    if (!*hinting)
        text.remove(0, 1);
    FoundFiles found;
    for (const QString &part : text.split('/', Qt::SkipEmptyParts)) {
        FileChunkPointer chunk(new FileChunk);
        chunk->files->folder = "/walked/";
        for (const QString &file : part.split(' ', Qt::SkipEmptyParts)) {
            const QByteArray name = file.section(':', 0, 0).toUtf8();
            chunk->append(name.constData(), size_t(name.size()), file.section(':', 1).toLongLong(), 0);
        }
        found.add(chunk);
    }
    return found;
}

// The runs as "5: a c; 7: b d", by size, each run's files in the order given.
QString runsText(const SizeFiling::Filed &filed)
{
    QStringList runs;
    for (const DuplicateFileFinder::SizeRun &run : filed.runs.runs) {
        QStringList names;
        // A run is a slice: first and count mark a stretch of runs.files, whose entries are file
        // numbers to look up in files. A run with first 2 and count 3 covers entries 2, 3 and 4.
        for (quint32 i = 0; i < run.count; ++i)
            names << filed.files.file(filed.runs.files[run.first + i]).fileName();
        runs << QString::number(run.size) + ": " + names.join(' ');
    }
    // The order is that of texts, which agrees with the sizes only while they have equally many
    // digits: 10: would come before 5:.
    std::sort(runs.begin(), runs.end());
    return runs.join("; ");
}
} // namespace

class tst_SizeFiling : public QObject
{
    Q_OBJECT
private slots:
    void filing_data()
    {
        QTest::addColumn<QStringList>("batches");
        QTest::addColumn<bool>("lonePictures");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("lone");
        QTest::addColumn<QString>("hints"); // name:size, in the order told

        QTest::newRow("sizes all different") << QStringList { "a:1 b:2 / c:3" } << true << ""
                                             << ""
                                             << "";
        // a:5 alone tells nothing. c makes the size a repeated one, so a and c are told together;
        // d, in a further chunk, is told by itself. b stays alone in its size and is never told.
        QTest::newRow("a size's first file told with its second, across batches and chunks")
            << QStringList { "a:5 b:7", "c:5 / d:5" } << false << "5: a c d"
            << ""
            << "a:5 c:5 d:5";
        // a2 brings out a:1 and a2:1, then b2 brings out b:2 and b2:2, and a3 follows alone. The
        // hints come in order of discovery, while the runs are gathered by size.
        QTest::newRow("sizes interleaved keep their own files")
            << QStringList { "a:1 b:2 a2:1 b2:2 a3:1 c:3" } << false << "1: a a2 a3; 2: b b2"
            << ""
            << "a:1 a2:1 b:2 b2:2 a3:1";
        QTest::newRow("empty files are a size as any other") << QStringList { "e:0 f:0" } << false << "0: e f"
                                                             << ""
                                                             << "e:0 f:0";
        QTest::newRow("pictures alone in their size kept")
            << QStringList { "p.jpg:9 q.png:4 t.txt:3", "r.png:4" } << true << "4: q.png r.png"
            << "p.jpg"
            << "q.png:4 r.png:4";
        QTest::newRow("pictures alone in their size not wanted")
            << QStringList { "p.jpg:9 q.png:4 r.png:4" } << false << "4: q.png r.png"
            << ""
            << "q.png:4 r.png:4";
        // c joins the run of a and b, and d and e form one of their own, but with hinting off
        // neither causes a callback.
        QTest::newRow("batches after a stop filed, not told")
            << QStringList { "a:5 b:5", "-c:5 d:6 e:6" } << false << "5: a b c; 6: d e"
            << ""
            << "a:5 b:5";
    }

    void filing()
    {
        QFETCH(QStringList, batches);
        QFETCH(bool, lonePictures);
        QFETCH(QString, runs);
        QFETCH(QString, lone);
        QFETCH(QString, hints);

        QStringList told;
        SizeFiling filing(
            [&](const FilePath &file, qint64 size) { told << file.fileName() + ':' + QString::number(size); });
        quint32 files = 0;
        for (const QString &text : batches) {
            bool hinting = true;
            const FoundFiles batch = batchOf(text, &hinting);
            files += quint32(batch.count());
            filing.add(batch, hinting);
        }
        QCOMPARE(filing.count(), files);
        // Hints come during add(), so they are complete before take() is called.
        QCOMPARE(told.join(' '), hints);

        const SizeFiling::Filed filed = filing.take(lonePictures);
        QCOMPARE(filed.files.count(), files);
        QCOMPARE(runsText(filed), runs);
        QStringList lonely;
        for (const quint32 number : filed.runs.lonePictures)
            lonely << filed.files.file(number).fileName();
        QCOMPARE(lonely.join(' '), lone);
    }

    // The next scan's files are numbered from 0 and meet nothing of the last one: a size the last scan filed is new
    // again, whether its files were taken or dropped by a stop.
    void nextScanStartsEmpty()
    {
        QStringList told;
        SizeFiling filing([&](const FilePath &file, qint64) { told << file.fileName(); });
        bool hinting = true;
        filing.add(batchOf("a:5 b:5 c:6", &hinting), hinting);
        filing.take(false);
        filing.add(batchOf("d:6 e:7", &hinting), hinting);
        filing.clear();
        QCOMPARE(filing.count(), 0u);

        filing.add(FileChunk::ofPath("/walked/f", 5), true);
        // f has size 5, filed before take(), and g has size 7, filed before clear(). A remembered
        // size would make either one a second file and bring a hint or a run; told must hold only
        // the a and b of the first scan.
        filing.add(batchOf("g:7", &hinting), hinting);
        const SizeFiling::Filed filed = filing.take(false);
        QCOMPARE(told, QStringList({ "a", "b" }));
        QCOMPARE(filed.files.count(), 2u);
        QCOMPARE(filed.files.file(0).toString(), QString("/walked/f"));
        QCOMPARE(runsText(filed), QString());
    }
};

QTEST_GUILESS_MAIN(tst_SizeFiling)
#include "tst_SizeFiling.moc"
