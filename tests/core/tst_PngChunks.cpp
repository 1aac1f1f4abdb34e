// The PNG chunk filter on bytes: what it leaves out, what it refuses, that it works in place, and that it
// never reads past the end or breaks its contract, whatever the bytes.
#include "ImageFixtures.h"
#include "PngChunks.h"
#include "PngCleanContract.h"

#include <QTest>

#include <random>
#include <vector>

namespace
{
const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// A chunk whose CRC no longer matches its data.
QByteArray damaged(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x5a);
    return chunk;
}

QByteArray ihdr(quint32 width, quint32 height, int depth = 8, int colour = 2, int compression = 0, int interlace = 0)
{
    QByteArray data(13, '\0');
    qToBigEndian<quint32>(width, data.data());
    qToBigEndian<quint32>(height, data.data() + 4);
    data[8] = char(depth);
    data[9] = char(colour);
    data[10] = char(compression);
    data[12] = char(interlace);
    return fixtures::pngChunk("IHDR", data);
}

const QByteArray idat = fixtures::pngChunk("IDAT", QByteArray("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
const QByteArray iend = fixtures::pngChunk("IEND", QByteArray());
const QByteArray iccp = fixtures::pngChunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(QByteArray(132, 'p')).mid(4));
const QByteArray text = fixtures::pngChunk("tEXt", QByteArray("Comment\0hello", 13));
const QByteArray gama = fixtures::pngChunk("gAMA", QByteArray("\0\0\xb1\x8f", 4));

// The complete chunks of possibly broken bytes: where each starts and how long it is.
std::vector<std::pair<qsizetype, qsizetype>> chunkSpans(const QByteArray &bytes)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint64(bytes.size() - at - 12))
            break;
        spans.emplace_back(at, 12 + qsizetype(length));
        at += 12 + qsizetype(length);
    }
    return spans;
}

// The chunk at its place given a CRC that matches again.
void fixCrc(QByteArray &bytes, qsizetype at, qsizetype size)
{
    qToBigEndian<quint32>(fixtures::crc32Of(bytes.mid(at + 4, size - 8)), bytes.data() + at + size - 4);
}

// One edit of the kinds that reach past a CRC check, or break the layer outright.
void mutate(QByteArray &bytes, std::mt19937 &rng)
{
    const auto spans = chunkSpans(bytes);
    const auto pick = [&](qsizetype n) { return qsizetype(rng() % quint32(std::max<qsizetype>(n, 1))); };
    const quint32 edges[] = { 0, 1, 13, 1000000, 1000001, 8000001, 0x7fffffffu, 0x80000000u, 0xffffffffu };
    const char *types[]
        = { "tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "prVt", "gAMA", "CRIT", "a1b2", "IDAT", "IEND", "IHDR", "PLTE" };
    switch (rng() % 8) {
    case 0: // any byte
        if (!bytes.isEmpty())
            bytes[pick(bytes.size())] = char(rng());
        break;
    case 1: // a length at an edge
        if (!spans.empty())
            qToBigEndian<quint32>(
                edges[pick(std::size(edges))], bytes.data() + spans[pick(qsizetype(spans.size()))].first);
        break;
    case 2: // a byte of a chunk's type or data, its CRC made right again
        if (!spans.empty()) {
            const auto [at, size] = spans[pick(qsizetype(spans.size()))];
            bytes[at + 4 + pick(size - 8)] = char(rng());
            fixCrc(bytes, at, size);
        }
        break;
    case 3: // a chunk gone
        if (!spans.empty()) {
            const auto [at, size] = spans[pick(qsizetype(spans.size()))];
            bytes.remove(at, size);
        }
        break;
    case 4: // a chunk twice
        if (!spans.empty()) {
            const auto [at, size] = spans[pick(qsizetype(spans.size()))];
            bytes.insert(at, bytes.mid(at, size));
        }
        break;
    case 5: { // a chunk of some type with a right CRC, anywhere between chunks
        QByteArray data(pick(40), '\0');
        for (char &c : data)
            c = char(rng());
        const qsizetype at = spans.empty() ? bytes.size() : spans[pick(qsizetype(spans.size()))].first;
        bytes.insert(at, fixtures::pngChunk(types[pick(std::size(types))], data));
        break;
    }
    case 6: // cut short
        bytes.truncate(pick(bytes.size() + 1));
        break;
    default: // an IHDR field at an edge, its CRC made right
        if (!spans.empty() && spans.front().second == 25) {
            const qsizetype at = spans.front().first;
            if (rng() % 2)
                qToBigEndian<quint32>(edges[pick(std::size(edges))], bytes.data() + at + 8 + 4 * pick(2));
            else
                bytes[at + 16 + pick(5)] = char(rng() % 20);
            fixCrc(bytes, at, 25);
        }
        break;
    }
}
} // namespace

class tst_PngChunks : public QObject
{
    Q_OBJECT

private slots:
    void clean_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QByteArray>("out"); // empty: the bytes as they came
        QTest::addColumn<int>("dropped");

        const QByteArray head = signature + ihdr(1, 1);
        const QByteArray tail = idat + iend;
        QTest::newRow("nothing to drop") << head + gama + tail << true << QByteArray() << 0;
        QTest::newRow("profile left out") << head + iccp + tail << true << head + tail << 1;
        QTest::newRow("text and suggested palettes left out")
            << head + text + fixtures::pngChunk("zTXt", QByteArray("c\0\0x", 4)) + gama
                + fixtures::pngChunk("iTXt", QByteArray("c\0\0\0\0\0x", 7))
                + fixtures::pngChunk("sPLT", QByteArray("p\0\x08", 3)) + tail
            << true << head + gama + tail << 4;
        QTest::newRow("ancillary chunk with a wrong CRC left out")
            << head + iccp + damaged(gama) + tail << true << head + tail << 2;
        const QByteArray atLimit = fixtures::pngChunk("prVt", QByteArray(int(pngchunks::maxChunkData), '\0'));
        QTest::newRow("private chunk at libpng's limit kept") << head + atLimit + tail << true << QByteArray() << 0;
        QTest::newRow("private chunk past libpng's limit left out")
            << head + fixtures::pngChunk("prVt", QByteArray(int(pngchunks::maxChunkData) + 1, '\0')) + tail << true
            << head + tail << 1;
        QTest::newRow("bytes after IEND kept")
            << head + iccp + tail + "trailer" << true << head + tail + "trailer" << 1;
        QTest::newRow("largest picture libpng reads")
            << signature + ihdr(pngchunks::maxSide, pngchunks::maxSide) + tail << true << QByteArray() << 0;

        QTest::newRow("critical chunk with a wrong CRC")
            << head + iccp + damaged(idat) + iend << false << QByteArray() << 0;
        QTest::newRow("IHDR with a wrong CRC") << signature + damaged(ihdr(1, 1)) + tail << false << QByteArray() << 0;
        QTest::newRow("no IEND") << head + iccp + idat << false << QByteArray() << 0;
        QTest::newRow("no image data") << head + iccp + iend << false << QByteArray() << 0;
        QTest::newRow("IHDR not first") << signature + text + ihdr(1, 1) + tail << false << QByteArray() << 0;
        QTest::newRow("critical chunk libpng does not know")
            << head + fixtures::pngChunk("CRIT", "x") + tail << false << QByteArray() << 0;
        QTest::newRow("chunk type that is no word")
            << head + fixtures::pngChunk("a1b2", "x") + tail << false << QByteArray() << 0;
        QTest::newRow("palette past libpng's limit")
            << head + fixtures::pngChunk("PLTE", QByteArray(int(pngchunks::maxChunkData) + 1, '\0')) + tail << false
            << QByteArray() << 0;
        QByteArray huge = head + iccp + tail;
        qToBigEndian<quint32>(0xfffffff0u, huge.data() + head.size());
        QTest::newRow("length past the end") << huge << false << QByteArray() << 0;

        // Heads libpng refuses, with every chunk's CRC right.
        QTest::newRow("width 0") << signature + ihdr(0, 10) + tail << false << QByteArray() << 0;
        QTest::newRow("height 1,000,001") << signature + ihdr(10, 1000001) + tail << false << QByteArray() << 0;
        QTest::newRow("width 2^31 - 1") << signature + ihdr(0x7fffffffu, 10) + tail << false << QByteArray() << 0;
        QTest::newRow("height 0xffffffff") << signature + ihdr(10, 0xffffffffu) + tail << false << QByteArray() << 0;
        QTest::newRow("depth 3") << signature + ihdr(1, 1, 3, 0) + tail << false << QByteArray() << 0;
        QTest::newRow("16-bit palette") << signature + ihdr(1, 1, 16, 3) + tail << false << QByteArray() << 0;
        QTest::newRow("4-bit RGB") << signature + ihdr(1, 1, 4, 2) + tail << false << QByteArray() << 0;
        QTest::newRow("colour type 5") << signature + ihdr(1, 1, 8, 5) + tail << false << QByteArray() << 0;
        QTest::newRow("compression method 1") << signature + ihdr(1, 1, 8, 2, 1) + tail << false << QByteArray() << 0;
        QTest::newRow("interlace method 2") << signature + ihdr(1, 1, 8, 2, 0, 2) + tail << false << QByteArray() << 0;

        QTest::newRow("text named .png") << QByteArray("hello, this is no picture\n") << false << QByteArray() << 0;
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
        QTest::newRow("signature only") << signature << false << QByteArray() << 0;
        QTest::newRow("JPEG") << fixtures::encode(fixtures::pattern(8, 8), ".jpg") << false << QByteArray() << 0;
    }

    void clean()
    {
        QFETCH(QByteArray, in);
        QFETCH(bool, whole);
        QFETCH(QByteArray, out);
        QFETCH(int, dropped);
        QByteArray bytes = in;
        const pngchunks::Cleaned result = pngchunks::clean(bytes);
        QCOMPARE(result.whole, whole);
        QCOMPARE(result.dropped, dropped);
        QCOMPARE(bytes, out.isEmpty() ? in : out);
    }

    // A reader's buffer is cleaned where it lies: no second copy of the file, however much goes.
    void cleansInPlace()
    {
        const cv::Mat picture = fixtures::pattern(40, 30);
        QByteArray png = fixtures::pngWithBadProfile(picture);
        png.insert(33, text.repeated(2000));
        const char *data = png.constData();
        const pngchunks::Cleaned result = pngchunks::clean(png);
        QVERIFY(result.whole);
        QCOMPARE(result.dropped, 2001);
        QCOMPARE(png.constData(), data);
        QCOMPARE(png, fixtures::encode(picture, ".png"));
    }

    // Every prefix of a PNG with a profile, in a buffer of exactly its size (AddressSanitizer catches a read
    // past it): none is whole, and each comes back as it went in.
    void cutShortAnywhere()
    {
        const QByteArray png = fixtures::pngWithBadProfile(fixtures::pattern(24, 16));
        QByteArray copy = png;
        QVERIFY(pngchunks::clean(copy).whole);
        for (qsizetype n = 0; n < png.size(); ++n) {
            const std::vector<char> exact(png.constData(), png.constData() + n);
            QByteArray prefix = QByteArray::fromRawData(exact.data(), n);
            const pngchunks::Cleaned result = pngchunks::clean(prefix);
            QVERIFY2(!result.whole, qPrintable(QString::number(n)));
            QCOMPARE(prefix, png.left(n));
        }
    }

    // Without the profile the decoder gives the same pixels.
    void sameBytesWithoutTheProfile()
    {
        const cv::Mat picture = fixtures::pattern(40, 30);
        QByteArray png = fixtures::pngWithBadProfile(picture);
        QVERIFY(pngchunks::clean(png).whole);
        QVERIFY(!png.contains("iCCP"));
        QCOMPARE(png, fixtures::encode(picture, ".png"));
    }

    // Seeded edits of real files (lengths and IHDR fields at their edges, chunks with right CRCs added, gone,
    // doubled or changed, cuts): the contract holds for each. The fuzzer (fuzz_PngChunks) checks the same
    // contract on bytes of its own making.
    void mutatedFilesKeepTheContract()
    {
        QByteArray withText = fixtures::encode(fixtures::pattern(20, 12, 2), ".png");
        withText.insert(33, text + gama + text);
        const QList<QByteArray> seeds { fixtures::pngWithBadProfile(fixtures::pattern(24, 16)), withText,
            signature + ihdr(3, 2, 1, 0, 0, 1) + idat + iend + "tail" };
        std::mt19937 rng(55);
        int whole = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray bytes = seeds.at(int(rng() % seeds.size()));
            for (int edits = 1 + int(rng() % 3); edits > 0; --edits)
                mutate(bytes, rng);
            const QString broken = pngcontract::broken(bytes);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("edit %1: %2").arg(i).arg(broken)));
            QByteArray copy(bytes.constData(), bytes.size());
            whole += pngchunks::clean(copy).whole ? 1 : 0;
        }
        // The edits reach both answers, not one alone.
        QVERIFY2(whole > 2000 && whole < 18000, qPrintable(QString::number(whole)));
    }

    void storedSize_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QSize>("size");
        QTest::newRow("IHDR") << signature + ihdr(4000, 3000) << QSize(4000, 3000);
        QTest::newRow("IHDR cut short") << (signature + ihdr(4000, 3000)).left(23) << QSize();
        QTest::newRow("width 0") << signature + ihdr(0, 3000) << QSize();
        QTest::newRow("1,000,000 a side") << signature + ihdr(1000000, 1000000) << QSize(1000000, 1000000);
        QTest::newRow("width 1,000,001") << signature + ihdr(1000001, 10) << QSize();
        QTest::newRow("height past 2^31 - 1") << signature + ihdr(10, 0x80000000u) << QSize();
        QTest::newRow("other chunk first") << signature + text << QSize();
        QTest::newRow("not PNG") << QByteArray(40, 'x') << QSize();
    }

    void storedSize()
    {
        QFETCH(QByteArray, head);
        QFETCH(QSize, size);
        QCOMPARE(pngchunks::storedSize(head), size);
    }
};

QTEST_GUILESS_MAIN(tst_PngChunks)
#include "tst_PngChunks.moc"
