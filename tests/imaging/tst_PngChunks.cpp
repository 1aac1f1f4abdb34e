// The PNG chunk filter on bytes: what it leaves out, what it refuses, and that it never reads past the end.
#include "ImageFixtures.h"
#include "PngChunks.h"

#include <QTest>

#include <vector>

namespace
{
const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

// A chunk whose CRC no longer matches its data.
QByteArray damaged(QByteArray chunk)
{
    // The last byte of a chunk belongs to its CRC. XOR with a non-zero value always changes it,
    // and the chunk is taken by value, so the shared constants stay intact.
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x5a);
    return chunk;
}

const QByteArray idat = fixtures::pngChunk("IDAT", QByteArray("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
const QByteArray iend = fixtures::pngChunk("IEND", QByteArray());
// qCompress puts a four-byte length before the zlib stream; mid(4) drops it, as PNG stores the
// bare stream. The explicit length of 5 keeps both zero bytes after the name: its end and the
// compression method.
const QByteArray iccp = fixtures::pngChunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(QByteArray(132, 'p')).mid(4));
const QByteArray text = fixtures::pngChunk("tEXt", QByteArray("Comment\0hello", 13));
} // namespace

// A result is whole when the chunks check out up to IEND; then profiles and ancillary chunks with
// a wrong CRC are gone. Otherwise the input comes back byte for byte, profile included, so a
// caller can still hand it on.
class tst_PngChunks : public QObject
{
    Q_OBJECT

private slots:
    void cleaned_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QByteArray>("out"); // empty: the bytes as they came

        const QByteArray head = signature + fixtures::pngIhdr(1, 1);
        QTest::newRow("no profile") << head + text + idat + iend << true << QByteArray();
        QTest::newRow("profile left out") << head + iccp + idat + iend << true << head + idat + iend;
        QTest::newRow("every profile left out")
            << head + iccp + text + iccp + idat + iend << true << head + text + idat + iend;
        QTest::newRow("ancillary chunk with a wrong CRC left out")
            << head + iccp + damaged(text) + idat + iend << true << head + idat + iend;
        QTest::newRow("bytes after IEND kept")
            << head + iccp + idat + iend + "trailer" << true << head + idat + iend + "trailer";
        QTest::newRow("critical chunk with a wrong CRC") << head + iccp + damaged(idat) + iend << false << QByteArray();
        QTest::newRow("IHDR with a wrong CRC")
            << signature + damaged(fixtures::pngIhdr(1, 1)) + idat + iend << false << QByteArray();
        QTest::newRow("no IEND") << head + iccp + idat << false << QByteArray();
        QTest::newRow("no image data") << head + iccp + iend << false << QByteArray();
        QTest::newRow("IHDR not first") << signature + text + fixtures::pngIhdr(1, 1) + idat + iend << false
                                        << QByteArray();
        QByteArray huge = head + iccp + idat + iend;
        // head.size() is where the iCCP chunk begins, with its length. Adding 0xfffffff0 to a
        // position wraps round in 32 bits, so a bounds check done by such an addition would let
        // this length through.
        qToBigEndian<quint32>(0xfffffff0u, huge.data() + head.size());
        QTest::newRow("length past the end") << huge << false << QByteArray();
        QTest::newRow("text named .png") << QByteArray("hello, this is no picture\n") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        QTest::newRow("signature only") << signature << false << QByteArray();
        QTest::newRow("JPEG") << fixtures::encode(fixtures::pattern(8, 8), ".jpg") << false << QByteArray();
    }

    void cleaned()
    {
        QFETCH(QByteArray, in);
        QFETCH(bool, whole);
        QFETCH(QByteArray, out);
        const pngchunks::Cleaned result = pngchunks::cleaned(in);
        QCOMPARE(result.whole, whole);
        // An empty out stands for the input itself, both for a refused file and for one with
        // nothing to remove.
        QCOMPARE(result.bytes, out.isEmpty() ? in : out);
    }

    // Every prefix of a PNG with a profile, in a buffer of exactly its size (AddressSanitizer catches a read
    // past it): none is whole, and each comes back as it went in.
    void cutShortAnywhere()
    {
        const QByteArray png = fixtures::pngWithBadProfile(fixtures::pattern(24, 16));
        QVERIFY(pngchunks::cleaned(png).whole);
        for (qsizetype n = 0; n < png.size(); ++n) {
            const std::vector<char> exact(png.constData(), png.constData() + n);
            // fromRawData does not copy: prefix reads the vector's own memory, which ends at byte
            // n, so exact has to live as long as prefix is used.
            const QByteArray prefix = QByteArray::fromRawData(exact.data(), n);
            const pngchunks::Cleaned result = pngchunks::cleaned(prefix);
            QVERIFY2(!result.whole, qPrintable(QString::number(n)));
            QCOMPARE(result.bytes, prefix);
        }
    }

    // Without the profile the decoder gives the same pixels.
    void sameBytesWithoutTheProfile()
    {
        const cv::Mat picture = fixtures::pattern(40, 30);
        const QByteArray png = fixtures::pngWithBadProfile(picture);
        const pngchunks::Cleaned result = pngchunks::cleaned(png);
        QVERIFY(result.whole);
        QVERIFY(!result.bytes.contains("iCCP"));
        // Equality with the plain encoding shows that the profile chunk was cut out and no other
        // byte changed.
        QCOMPARE(result.bytes, fixtures::encode(picture, ".png"));
    }

    void storedSize_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QSize>("size");
        QTest::newRow("IHDR") << signature + fixtures::pngIhdr(4000, 3000) << QSize(4000, 3000);
        // The signature takes 8 bytes, the chunk's length and type 8 more and the two sides 8, so
        // the height ends at byte 24; 23 bytes lack its last one.
        QTest::newRow("IHDR cut short") << (signature + fixtures::pngIhdr(4000, 3000)).left(23) << QSize();
        QTest::newRow("width 0") << signature + fixtures::pngIhdr(0, 3000) << QSize();
        // 0x80000000 is 2^31, one more than the int in a QSize can hold; cast without a check it
        // would turn negative.
        QTest::newRow("height past 2^31 - 1") << signature + fixtures::pngIhdr(10, 0x80000000u) << QSize();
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
