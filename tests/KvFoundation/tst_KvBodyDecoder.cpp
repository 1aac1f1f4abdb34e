// An encoded body decodes the same however the server splits it: the body decoder is fed here directly, piece by
// piece (the test builds its source, as nothing of it is exported), for the downloads and fetches that share it.
#include "HTTP/KvBodyDecoder.h"

#include "EncodedBodies.h"

#include <QTest>

using namespace Mirtavel;

class tst_KvBodyDecoder : public QObject
{
    Q_OBJECT
private slots:
    void splitBodies_data();
    void splitBodies();
    void oneRawByteIsNoBody();
    void rawBodyWithAZlibHead_data();
    void rawBodyWithAZlibHead();
};

namespace
{
// The sizes of the pieces the body arrives in; the last piece takes what is left.
using Pieces = QList<int>;

// Feeds body to decoder in pieces (empty: one byte at a time): 0, or the first result that is not.
int feed(KvBodyDecoder &decoder, const QByteArray &body, const Pieces &pieces, QByteArray *decoded, std::string *damage)
{
    const KvBodyDecoder::Sink sink = [decoded](const char *bytes, size_t length) {
        decoded->append(bytes, qsizetype(length));
        return 0;
    };
    for (qsizetype at = 0, piece = 0; at < body.size(); ++piece) {
        const qsizetype size
            = pieces.isEmpty() ? 1 : std::min<qsizetype>(pieces.value(piece, 1 << 30), body.size() - at);
        if (const int result = decoder.Feed(body.constData() + at, size_t(size), sink, damage))
            return result;
        at += size;
    }
    return 0;
}

// A raw deflate body of two stored blocks whose first byte (not final, stored, padding bits 01111) and first
// length byte read as the zlib header 78 01. Read as zlib, it fails at once on its stored block's lengths.
QByteArray rawWithZlibHead(const QByteArray &plain)
{
    Q_ASSERT(plain.size() == 0x0101); // the length's low byte is the header's second
    return QByteArray("\x78\x01\x01\xfe\xfe", 5) + plain + QByteArray("\x01\x00\x00\xff\xff", 5);
}
} // namespace

void tst_KvBodyDecoder::splitBodies_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("windowBits");
    QTest::addColumn<Pieces>("pieces"); // empty: one byte at a time
    const struct {
        const char *name;
        const char *encoding;
        int windowBits;
    } bodies[] = { { "raw deflate", "deflate", -MAX_WBITS }, { "zlib-wrapped deflate", "deflate", MAX_WBITS },
        { "gzip", "gzip", 16 + MAX_WBITS } };
    const struct {
        const char *name;
        Pieces pieces;
    } splits[] = { { "whole", { 1 << 30 } }, { "one byte, then the rest", { 1, 1 << 30 } },
        { "two bytes, then the rest", { 2, 1 << 30 } }, { "one byte, one byte, the rest", { 1, 1, 1 << 30 } },
        { "one byte at a time", {} } };
    for (const auto &body : bodies) {
        for (const auto &split : splits)
            QTest::addRow("%s, %s", body.name, split.name)
                << QByteArray(body.encoding) << body.windowBits << split.pieces;
    }
}

void tst_KvBodyDecoder::splitBodies()
{
    QFETCH(QByteArray, encoding);
    QFETCH(int, windowBits);
    QFETCH(Pieces, pieces);
    const QByteArray plain = halfCompressible().left(8192);
    const QByteArray body = compressed(plain, windowBits);
    QVERIFY(!body.isEmpty());
    const auto decoder = KvBodyDecoder::ForEncoding(encoding.toStdString());
    QVERIFY(decoder);
    QByteArray decoded;
    std::string damage;
    QCOMPARE(feed(*decoder, body, pieces, &decoded, &damage), 0);
    QVERIFY2(damage.empty(), damage.c_str());
    QVERIFY(decoder->Ended());
    QCOMPARE(decoded, plain);
}

// A raw body can start with two bytes that form a zlib header: read as zlib it fails before it gives a byte,
// and is read again as raw, whole, however it is split. A zlib body damaged at the same place, which neither
// reading decodes, is still refused with the zlib reading's damage.
void tst_KvBodyDecoder::rawBodyWithAZlibHead_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QByteArray>("plain"); // empty: refused
    QTest::addColumn<QByteArray>("damage");
    const QByteArray plain = halfCompressible().left(0x0101);
    const QByteArray raw = rawWithZlibHead(plain);
    QTest::newRow("raw, whole") << raw << Pieces { 1 << 30 } << plain << QByteArray();
    QTest::newRow("raw, the head alone, then the rest") << raw << Pieces { 2, 1 << 30 } << plain << QByteArray();
    QTest::newRow("raw, one byte at a time") << raw << Pieces {} << plain << QByteArray();
    QTest::newRow("zlib, damaged in its first block") // a final block of the reserved type
        << QByteArray("\x78\x01\x07\x00\x00\x00\x00", 7) << Pieces { 1 << 30 } << QByteArray()
        << QByteArray("The body's encoding is damaged: invalid block type");
}

void tst_KvBodyDecoder::rawBodyWithAZlibHead()
{
    QFETCH(QByteArray, body);
    QFETCH(Pieces, pieces);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, damage);
    const auto decoder = KvBodyDecoder::ForEncoding("deflate");
    QByteArray decoded;
    std::string text;
    const int result = feed(*decoder, body, pieces, &decoded, &text);
    if (!plain.isEmpty()) {
        QCOMPARE(result, 0);
        QVERIFY2(text.empty(), text.c_str());
        QVERIFY(decoder->Ended());
        QCOMPARE(decoded, plain);
        return;
    }
    QCOMPARE(result, -1);
    QVERIFY2(QByteArray::fromStdString(text).startsWith(damage), text.c_str());
    QVERIFY(!decoder->Ended());
}

// A body of one byte can be no stream at all: the byte held for the second that never comes is never an empty
// body that ended well.
void tst_KvBodyDecoder::oneRawByteIsNoBody()
{
    const QByteArray raw = compressed("x", -MAX_WBITS);
    QVERIFY(raw.size() > 1);
    const auto decoder = KvBodyDecoder::ForEncoding("deflate");
    std::string damage;
    QByteArray decoded;
    QCOMPARE(decoder->Feed(
                 raw.constData(), 1,
                 [&decoded](const char *bytes, size_t length) {
                     decoded.append(bytes, qsizetype(length));
                     return 0;
                 },
                 &damage),
        0);
    QVERIFY(!decoder->Ended());
    QVERIFY(decoded.isEmpty());
}

QTEST_GUILESS_MAIN(tst_KvBodyDecoder)
#include "tst_KvBodyDecoder.moc"
