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
};

namespace
{
// The sizes of the pieces the body arrives in; the last piece takes what is left.
using Pieces = QList<int>;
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
    const KvBodyDecoder::Sink sink = [&decoded](const char *bytes, size_t length) {
        decoded.append(bytes, qsizetype(length));
        return 0;
    };
    std::string damage;
    for (qsizetype at = 0, piece = 0; at < body.size(); ++piece) {
        const qsizetype size
            = pieces.isEmpty() ? 1 : std::min<qsizetype>(pieces.value(piece, 1 << 30), body.size() - at);
        QCOMPARE(decoder->Feed(body.constData() + at, size_t(size), sink, &damage), 0);
        QVERIFY2(damage.empty(), damage.c_str());
        at += size;
    }
    QVERIFY(decoder->Ended());
    QCOMPARE(decoded, plain);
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
