/*
 * Encodes and decodes raw byte views and shared data buffers, and checks both the results and what
 * the decoder prints to stderr. The rows of encode_data run through encode in both directions; the
 * rows of refused_data hold text the decoder must reject, together with the bytes and the log line
 * it still gives. The longer round trip takes Qt's own encoder as an independent reference. No
 * test leaves state behind, so their order does not matter.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvBase64Codec.h>

#include <QtTest>

using namespace Mirtavel;

class tst_KvBase64Codec : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void roundTripAllBytes();
    void refused_data();
    void refused();
    void bufferForms();
};

void tst_KvBase64Codec::encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("YWJj");
    QTest::newRow("ab, one pad") << QByteArray("ab") << QByteArray("YWI=");
    QTest::newRow("a, two pads") << QByteArray("a") << QByteArray("YQ==");
    // The bits 11111011 11111111 10111111 regroup to the six-bit values 62, 63, 62, 63, the two
    // last signs of the alphabet.
    QTest::newRow("high bits, + and /") << QByteArray("\xfb\xff\xbf") << QByteArray("+/+/");
    QTest::newRow("zero bytes") << QByteArray(4, '\0') << QByteArray("AAAAAA==");
}

void tst_KvBase64Codec::encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    const std::string encoded = IKvBase64Codec::Encode(std::string_view(bytes.constData(), size_t(bytes.size())));
    QCOMPARE(QByteArray::fromStdString(encoded), text);
    KvTest::StderrCapture capture;
    QCOMPARE(QByteArray::fromStdString(IKvBase64Codec::Decode(encoded)), bytes);
    QCOMPARE(capture.text(), QByteArray());
}

void tst_KvBase64Codec::roundTripAllBytes()
{
    QByteArray bytes;
    // 7 and 256 share no factor, so every 256 steps in a row meet each byte value once.
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 7 % 256));
    // Divided by 3 these lengths leave 2, 0 and 1, so the encoded text ends in one pad, none and
    // two.
    for (int length : { 998, 999, 1000 }) {
        const QByteArray part = bytes.left(length);
        const std::string encoded = IKvBase64Codec::Encode(std::string_view(part.constData(), size_t(part.size())));
        QCOMPARE(QByteArray::fromStdString(encoded), part.toBase64());
        QCOMPARE(QByteArray::fromStdString(IKvBase64Codec::Decode(encoded)), part);
    }
}

void tst_KvBase64Codec::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<QByteArray>("line");
    // Five characters fail the length check before anything is decoded, so not even the valid
    // group YWJj gives bytes.
    QTest::newRow("length not a multiple of 4") << QByteArray(
        "YWJjZ") << QByteArray() << QByteArray("Invalid base64 encoded data - Size not divisible by 4 (YWJjZ)\n");
    QTest::newRow("three pads") << QByteArray("YWJjY===") << QByteArray()
                                << QByteArray(
                                       "Invalid base64 encoded data - Found more than 2 padding signs (YWJjY===)\n");
    // Eight characters without a pad make room for six bytes; the first group fills three, and the
    // bad sign leaves the other three as they were.
    QTest::newRow("space in the second group: the rest stays dots") << QByteArray(
        "YWJjZ Vm") << QByteArray("abc...") << QByteArray("Invalid base64 encoded data - Invalid character\n");
    QTest::newRow("line break is no exception") << QByteArray("YWJj\nWJj") << QByteArray("abc...")
                                                << QByteArray("Invalid base64 encoded data - Invalid character\n");
    QTest::newRow("bad character in the padded last group") << QByteArray(
        "YWJj*Q==") << QByteArray("abc.") << QByteArray("Invalid base64 encoded data - Invalid character\n");
}

void tst_KvBase64Codec::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    KvTest::StderrCapture capture;
    const std::string decoded = IKvBase64Codec::Decode(std::string_view(text.constData(), size_t(text.size())));
    // QTEST fetches the column "decoded" by itself, hence no QFETCH for it above.
    QTEST(QByteArray::fromStdString(decoded), "decoded");
    // One fatal line, behind the notice that no log file is set up.
    QCOMPARE(capture.text(), "The log isn't initialize.\n" + line);
}

void tst_KvBase64Codec::bufferForms()
{
    const auto encoded
        = IKvBase64Codec::Encode(std::shared_ptr<const IKvData>(IKvData::MallocDataFromUTF8String("ab")));
    QVERIFY(encoded);
    // YWI= stands for two bytes; a terminating zero taken into the buffer would give YWIA.
    QCOMPARE(encoded->ToString(), std::string("YWI="));
    const auto decoded = IKvBase64Codec::Decode(encoded);
    QCOMPARE(decoded->ToString(), std::string("ab"));
    const auto empty = IKvBase64Codec::Encode(std::shared_ptr<const IKvData>(IKvData::MallocData(0u)));
    QVERIFY(empty);
    QCOMPARE(empty->Length(), 0u);
}

QTEST_GUILESS_MAIN(tst_KvBase64Codec)
#include "tst_KvBase64Codec.moc"
