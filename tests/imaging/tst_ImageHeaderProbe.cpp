/*
 * Checks what can be learned of a picture from its bytes before decoding: the format, the width
 * and height, whether a JPEG is progressive, and what memory its coefficients would take. The
 * helpers at the top and the shared fixtures build small headers, and the tests pass them to
 * probeImageHeader as a pointer and a length, or to probeImageFile through a RegularFile. A known
 * format with size 0 x 0 means that the header did not tell the size. The last test asks a
 * separate question, whether a JPEG's bytes run to its end marker.
 */
#include "ImageFixtures.h"
#include "ImageHeaderProbe.h"
#include "RegularFile.h"
#include "TestTree.h"

#include <QTest>
#include <QtEndian>

#include <limits>

Q_DECLARE_METATYPE(ImageHeader::Format)

namespace
{
// A TIFF whose first directory, at offset, gives width (a SHORT) and height (a LONG); padding fills the gap.
QByteArray tiff(bool little, quint32 width, quint32 height, int padding = 0)
{
    auto u16 = [little](quint16 v) {
        QByteArray b(2, '\0');
        little ? qToLittleEndian(v, b.data()) : qToBigEndian(v, b.data());
        return b;
    };
    auto u32 = [little](quint32 v) {
        QByteArray b(4, '\0');
        little ? qToLittleEndian(v, b.data()) : qToBigEndian(v, b.data());
        return b;
    };
    QByteArray out = little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
    // The directory follows the 8-byte header and the padding. Without padding its entry count is
    // at byte 8, the width entry at 10 and the height entry at 22; pixelsOfTheLargestClaim patches
    // bytes by these positions.
    out += u32(quint32(8 + padding));
    out += QByteArray(padding, 'p');
    out += u16(2);
    // A SHORT fills the first two bytes of the four-byte value field and two zero bytes fill the
    // rest, in either byte order. The width is cut to 16 bits here, so a larger one needs a
    // patched LONG.
    out += u16(256) + u16(3) + u32(1) + u16(quint16(width)) + u16(0);
    out += u16(257) + u16(4) + u32(1) + u32(height);
    return out + u32(0);
}

QByteArray webp(const char *chunk, const QByteArray &payload)
{
    // Both length fields stay zero, so the size has to be read from the payload, which begins at
    // byte 12 + 4 + 4 = 20.
    return QByteArray("RIFF\0\0\0\0WEBP", 12) + chunk + QByteArray(4, '\0') + payload;
}
} // namespace

// Picture sizes read from bytes alone, before any decoder sees them.
class tst_ImageHeaderProbe : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ImageHeader::Format>("format");
        QTest::addColumn<QSize>("size"); // 0 x 0: not told
        QTest::addColumn<bool>("progressive");

        QTest::newRow("baseline JPEG") << fixtures::jpegClaiming(4000, 3000) << ImageHeader::Jpeg << QSize(4000, 3000)
                                       << false;
        QTest::newRow("progressive JPEG")
            << fixtures::jpegClaiming(20000, 20000, true) << ImageHeader::Jpeg << QSize(20000, 20000) << true;
        QTest::newRow("JPEG cut before its frame")
            << fixtures::jpegClaiming(40, 30).left(20) << ImageHeader::Jpeg << QSize() << false;
        QTest::newRow("PNG") << fixtures::pngBomb(30000, 20) << ImageHeader::Png << QSize(30000, 20) << false;
        QTest::newRow("GIF") << QByteArray("GIF89a\x10\x01\x20\x00", 10) << ImageHeader::Gif << QSize(272, 32) << false;
        QByteArray bmp(26, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        qToLittleEndian<qint32>(640, bmp.data() + 18);
        qToLittleEndian<qint32>(-480, bmp.data() + 22); // top-down rows
        QTest::newRow("BMP, top-down") << bmp << ImageHeader::Bmp << QSize(640, 480) << false;
        QByteArray vp8(10, '\0');
        qToLittleEndian<quint16>(800, vp8.data() + 6);
        qToLittleEndian<quint16>(600, vp8.data() + 8);
        QTest::newRow("WebP, lossy") << webp("VP8 ", vp8) << ImageHeader::Webp << QSize(800, 600) << false;
        QByteArray vp8l(10, '\0');
        // Lossless WebP packs both sides, each less one, into 14 bits apiece behind a signature
        // byte: 799 in the low bits and 599 above them give 800 x 600.
        qToLittleEndian<quint32>((799u) | (599u << 14), vp8l.data() + 1);
        QTest::newRow("WebP, lossless") << webp("VP8L", vp8l) << ImageHeader::Webp << QSize(800, 600) << false;
        QByteArray vp8x(10, '\0');
        vp8x[4] = char(0x7F); // 16,000 - 1 = 0x3E7F
        vp8x[5] = char(0x3E);
        vp8x[7] = char(0x0F);
        QTest::newRow("WebP, extended") << webp("VP8X", vp8x) << ImageHeader::Webp << QSize(16000, 16) << false;
        QTest::newRow("TIFF, little-endian")
            << tiff(true, 300, 70000) << ImageHeader::Tiff << QSize(300, 70000) << false;
        QTest::newRow("TIFF, big-endian") << tiff(false, 300, 200) << ImageHeader::Tiff << QSize(300, 200) << false;
        QTest::newRow("HDR") << QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 12000 +X 9000\n")
                             << ImageHeader::Hdr << QSize(9000, 12000) << false;
        QTest::newRow("HDR, columns first")
            << QByteArray("#?RGBE\n\n+X 20 -Y 10\n") << ImageHeader::Hdr << QSize(20, 10) << false;
        QTest::newRow("HDR without its size line")
            << QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n") << ImageHeader::Hdr << QSize() << false;
        QTest::newRow("HDR with a bad size line")
            << QByteArray("#?RADIANCE\n\n-Y ten +X 20\n") << ImageHeader::Hdr << QSize() << false;
        QTest::newRow("PPM, through Qt") << QByteArray("P6\n7 5\n255\n") + QByteArray(105, 'x') << ImageHeader::Other
                                         << QSize(7, 5) << false;
        QTest::newRow("text") << QByteArray("just some words") << ImageHeader::Unknown << QSize() << false;
        QTest::newRow("nothing") << QByteArray() << ImageHeader::Unknown << QSize() << false;
    }
    void sizes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ImageHeader::Format, format);
        QFETCH(QSize, size);
        QFETCH(bool, progressive);
        const ImageHeader header
            = probeImageHeader(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()));
        QCOMPARE(header.format, format);
        // QSize() is -1 x -1, while the probe leaves both sides at 0 when it has no size, so the
        // invalid size is turned into 0 x 0 first.
        QCOMPARE(QSize(int(header.width), int(header.height)), size.isValid() ? size : QSize(0, 0));
        QCOMPARE(header.progressive, progressive);
    }

    // A TIFF may claim 2^32 - 1 pixels a side (both LONG): the pixel count saturates rather than overflow.
    void pixelsOfTheLargestClaim()
    {
        QByteArray bytes = tiff(true, 1, 0xffffffffu);
        // Byte 12 is the type of the width entry and byte 18 its value. The square of 2^32 - 1 is
        // about 1.8 * 10^19, twice what a qint64 holds, so pixels() has to stop at the maximum.
        qToLittleEndian<quint16>(4, bytes.data() + 12); // the width's type: LONG
        qToLittleEndian<quint32>(0xffffffffu, bytes.data() + 18);
        const ImageHeader header
            = probeImageHeader(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()));
        QCOMPARE(header.width, qint64(0xffffffffu));
        QCOMPARE(header.height, qint64(0xffffffffu));
        QCOMPARE(header.pixels(), std::numeric_limits<qint64>::max());
    }

    // The coefficients a progressive decode keeps, by the components' sampling.
    void coefficientBytes()
    {
        const QByteArray huge = fixtures::jpegClaiming(20000, 20000, true); // 4:2:0
        const ImageHeader progressive
            = probeImageHeader(reinterpret_cast<const uchar *>(huge.constData()), size_t(huge.size()));
        QCOMPARE(progressive.components, 3);
        // At 4:2:0 the luma has 20000 / 8 = 2500 blocks a side and the two chroma parts 1250. That
        // makes 9,375,000 blocks of 64 two-byte coefficients, 1,200,000,000 bytes.
        QCOMPARE(progressive.coefficientBytes(), qint64(2500 * 2500 + 2 * 1250 * 1250) * 128);
        QVERIFY(progressive.coefficientBytes() > ImageHeader::budgetBytes());

        // The copy keeps its progressive flag, without which the result would be 0 as for the
        // baseline JPEG below. With 1 x 1 sampling, 17 pixels need three blocks and 8 need one: 3
        // components * 3 * 1 * 128 = 1152 bytes.
        ImageHeader full = progressive;
        full.components = 3;
        for (int c = 0; c < 3; ++c)
            full.samplingH[c] = full.samplingV[c] = 1;
        full.width = 17; // three blocks wide, one of them partly used
        full.height = 8;
        QCOMPARE(full.coefficientBytes(), qint64(3 * 3 * 1 * 128));

        const QByteArray baseline = fixtures::jpegClaiming(20000, 20000);
        QCOMPARE(probeImageHeader(reinterpret_cast<const uchar *>(baseline.constData()), size_t(baseline.size()))
                     .coefficientBytes(),
            qint64(0));
    }

    // A TIFF may keep its directory far behind the picture data, beyond the head a probe reads first.
    void tiffDirectoryBehindTheData()
    {
        TestTree tree;
        // The padding is 3 MiB, so the directory starts at byte 3,145,736 and the probe must
        // follow the offset into the file instead of giving up at the end of its first read.
        const QString path = tree.write("far.tif", tiff(true, 640, 480, 3 << 20));
        const RegularFile file(path);
        const ImageHeader header = probeImageFile(file);
        QCOMPARE(header.format, ImageHeader::Tiff);
        QCOMPARE(QSize(int(header.width), int(header.height)), QSize(640, 480));
    }

    // A JPEG cut short ends inside its coded data, without the end marker a decoder reading from memory needs;
    // whatever follows the end marker, and an embedded thumbnail's own end marker, change nothing.
    void jpegReachesItsEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        const QByteArray whole = fixtures::encode(fixtures::pattern(160, 120, 3), ".jpg");
        const QByteArray progressive
            = fixtures::encode(fixtures::pattern(160, 120, 3), ".jpg", { cv::IMWRITE_JPEG_PROGRESSIVE, 1 });
        const qsizetype scan = whole.indexOf("\xff\xda");
        // An APP1 segment holding a small JPEG of its own, end marker included, right after the start marker.
        const QByteArray thumb = fixtures::encode(fixtures::pattern(16, 12, 4), ".jpg");
        // The segment length is big-endian and counts its own two bytes, hence size + 2. It has to
        // stay below 65536, which a 16 x 12 thumbnail does.
        const QByteArray app1
            = QByteArray("\xff\xe1", 2) + char((thumb.size() + 2) >> 8) + char((thumb.size() + 2) & 0xff) + thumb;
        const QByteArray withThumb = whole.left(2) + app1 + whole.mid(2);
        QTest::newRow("whole") << whole << true;
        QTest::newRow("progressive, whole") << progressive << true;
        QTest::newRow("data after the end marker") << whole + QByteArray(70000, 'm') << true;
        QTest::newRow("cut in its coded data") << whole.left(whole.size() * 3 / 5) << false;
        QTest::newRow("progressive, cut between scans") << progressive.left(progressive.size() / 2) << false;
        QTest::newRow("cut right after the scan header") << whole.left(scan + 20) << false;
        // Taking 40 bytes off the end removes the outer end marker and leaves the thumbnail's, so
        // a plain search for FF D9 would report a whole picture.
        QTest::newRow("cut, a thumbnail's end marker inside") << withThumb.left(withThumb.size() - 40) << false;
        QTest::newRow("with that thumbnail, whole") << withThumb << true;
        QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n\x1a\n") << false;
    }
    void jpegReachesItsEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        // The leading :: picks the function under test; without it the name would mean this slot
        // itself.
        QCOMPARE(
            ::jpegReachesItsEnd(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size())), complete);
    }
};

QTEST_GUILESS_MAIN(tst_ImageHeaderProbe)
#include "tst_ImageHeaderProbe.moc"
