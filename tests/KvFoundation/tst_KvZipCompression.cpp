/*
 * Checks a zlib compressor in two forms: in-memory calls that return a buffer or fill in an error
 * record, and file calls that report through progress and completion callbacks. Generated input
 * goes through compression, is inflated once by Qt as an independent judge, then by the code under
 * test, and must come back unchanged. Failure cases pin the exact error texts and what is left on
 * disk. The file tests share one temporary folder, so each picks names in it that suit its own
 * rows.
 */
#include "KvFileTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvZipCompression.h>

#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <mutex>
#include <unistd.h>

using namespace Mirtavel;
using KvTest::nativePath;

namespace
{
// Compresses badly enough to need many deflate blocks, yet is not all random.
QByteArray sample(int length)
{
    // Runs of 64 bytes alternate: letters at 0 to 63, the generator's top byte at 64 to 127, and
    // so on. The fixed seed makes each call repeatable, and a shorter sample is a prefix of a
    // longer one.
    QByteArray bytes(length, Qt::Uninitialized);
    quint32 state = 12345;
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i / 64) % 2 ? char(state >> 24) : char('a' + i % 26);
    }
    return bytes;
}

// An empty array still has a non-null constData(), so this gives a buffer of length 0, a different
// case from the null pointers in nullBuffers().
std::shared_ptr<const IKvData> dataOf(const QByteArray &bytes)
{
    return IKvData::MallocData(reinterpret_cast<const unsigned char *>(bytes.constData()), unsigned(bytes.size()));
}

// Dereferences data unchecked, so the caller must have a buffer. The bytes are copied, which lets
// callers pass the temporary result of a compression.
QByteArray bytesOf(const std::shared_ptr<const IKvData> &data)
{
    return QByteArray(reinterpret_cast<const char *>(data->Bytes()), int(data->Length()));
}

// qUncompress reads a zlib stream behind a four-byte size: an inflater that is not ours.
QByteArray inflatedByQt(const QByteArray &stream, int expected)
{
    // The size goes in big-endian order: 16385 is 0x4001, so the prefix is 00 00 40 01.
    QByteArray framed(4, '\0');
    framed[0] = char(expected >> 24);
    framed[1] = char(expected >> 16);
    framed[2] = char(expected >> 8);
    framed[3] = char(expected);
    return qUncompress(framed + stream);
}

using FileRun = KvTest::Outcome<IKvError>;
} // namespace

// Qt Test runs the private slots as tests, and a slot named with _data supplies the rows for the
// one without the suffix.
class tst_KvZipCompression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void storedBlocksAtLevelZero();
    void inflateFailures_data();
    void inflateFailures();
    void nullBuffers();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void missingInput();
    void emptyCallbacks();
    void inputIsOutput_data();
    void inputIsOutput();

private:
    // Lives as long as the test object, so files of earlier rows and tests are still there when
    // later ones run.
    QTemporaryDir m_dir;
};

void tst_KvZipCompression::initTestCase()
{
    // When this fails Qt Test runs none of the tests, so they can use m_dir without checking it.
    QVERIFY(m_dir.isValid());
}

void tst_KvZipCompression::roundTrip_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("header");
    // The second header byte carries a two-bit level class plus check bits that make the pair a
    // multiple of 31: 0x789C is 30876, or 31 * 996. Levels 0 and 1 fall in the same class, so the
    // header can't tell them apart; storedBlocksAtLevelZero() pins level 0 by its layout.
    const struct {
        int level;
        const char *header;
    } levels[] = { { IKvZipCompression::CLNoCompression, "\x78\x01" }, { IKvZipCompression::CLBestSpeed, "\x78\x01" },
        { IKvZipCompression::CLBestCompression, "\x78\xDA" }, { IKvZipCompression::CLDefCompression, "\x78\x9C" } };
    // 16384 and 16385 sit on either side of the chunk size that fileRoundTrip() counts progress
    // by.
    for (const int length : { 0, 1, 16384, 16385, 1 << 20 })
        for (const auto &level : levels)
            QTest::addRow("%d bytes, level %d", length, level.level)
                << length << level.level << QByteArray(level.header);
}

void tst_KvZipCompression::roundTrip()
{
    QFETCH(int, length);
    QFETCH(int, level);
    QFETCH(QByteArray, header);
    const QByteArray input = sample(length);
    std::shared_ptr<const IKvError> error;
    const auto packed = IKvZipCompression::CompressData(dataOf(input), level, &error);
    QVERIFY(packed);
    QVERIFY(!error); // left as it was
    const QByteArray stream = bytesOf(packed);
    QCOMPARE(stream.left(2), header);
    QCOMPARE(inflatedByQt(stream, length), input);
    const auto unpacked = IKvZipCompression::UncompressData(packed, &error);
    QVERIFY(unpacked);
    QCOMPARE(bytesOf(unpacked), input);
}

void tst_KvZipCompression::storedBlocksAtLevelZero()
{
    const QByteArray input = sample(1000);
    const QByteArray stream = bytesOf(IKvZipCompression::CompressData(dataOf(input), 0, nullptr));
    // Header, one final stored block (BFINAL 1, BTYPE 00) with LEN and NLEN, the bytes as they are, Adler-32.
    QCOMPARE(stream.size(), 2 + 5 + 1000 + 4);
    QCOMPARE(stream.at(2), '\x01');
    // 1000 is 0x03E8, stored low byte first as E8 03; NLEN is its complement, 0xFC17, stored as 17
    // FC.
    QCOMPARE(stream.mid(3, 4), QByteArray("\xE8\x03\x17\xFC", 4));
    QCOMPARE(stream.mid(7, 1000), input);
}

void tst_KvZipCompression::inflateFailures_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    const QByteArray stream = bytesOf(IKvZipCompression::CompressData(dataOf(sample(100000)), -1, nullptr));
    QTest::newRow("empty") << QByteArray("") << "Inflate error 0, ";
    // Ten bytes take away the four of the checksum and the last six of the deflate data. What
    // remains is valid as far as it goes, so the expected error has number 0 and no zlib text.
    QTest::newRow("truncated") << stream.left(stream.size() - 10) << "Inflate error 0, ";
    QTest::newRow("header only") << stream.left(2) << "Inflate error 0, ";
    // "he" is 0x6865, or 26725, which leaves 3 when divided by 31, so the header check fails
    // before any data is inflated.
    QTest::newRow("not zlib") << QByteArray("hello world") << "Inflate error -3, incorrect header check";
    QByteArray damaged = stream;
    // Flips one bit in the Adler-32 trailer only. The data inflates in full and just the final
    // comparison fails.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 1);
    QTest::newRow("bad checksum") << damaged << "Inflate error -3, incorrect data check";
}

void tst_KvZipCompression::inflateFailures()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    std::shared_ptr<const IKvError> error;
    QVERIFY(!IKvZipCompression::UncompressData(dataOf(input), &error));
    QVERIFY(error);
    QCOMPARE(error->Code(), KvErrFailure);
    QCOMPARE(error->Title(), std::string("Error"));
    QCOMPARE(QString::fromStdString(error->Text()), message);
    QCOMPARE(error->Function(), std::string("UnCompressStream"));
    QVERIFY(!IKvZipCompression::UncompressData(dataOf(input), nullptr)); // no record asked for
}

void tst_KvZipCompression::nullBuffers()
{
    std::shared_ptr<const IKvError> error;
    QVERIFY(!IKvZipCompression::CompressData(nullptr, -1, &error));
    QVERIFY(error && !error->Succeed());
    // Without the reset, the record from compression could satisfy the check on decompression.
    error.reset();
    QVERIFY(!IKvZipCompression::UncompressData(nullptr, &error));
    QVERIFY(error && !error->Succeed());
}

void tst_KvZipCompression::fileRoundTrip_data()
{
    QTest::addColumn<int>("length");
    // One report is expected for each full 16384 bytes and one for the remainder, even an empty
    // one. 32768 bytes give 50, 100, 100, so 100 comes twice; 40000 give 40.96, 81.92, 100, so
    // once.
    QTest::addColumn<int>("hundreds"); // how often 100 is reported
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("two chunks exactly") << 32768 << 2;
    QTest::newRow("a little more") << 40000 << 1;
    QTest::newRow("1 MiB") << (1 << 20) << 2;
}

void tst_KvZipCompression::fileRoundTrip()
{
    QFETCH(int, length);
    QFETCH(int, hundreds);
    const QByteArray input = sample(length);
    const QString source = m_dir.filePath("source"), packed = m_dir.filePath("packed"), back = m_dir.filePath("back");
    QVERIFY(KvTest::writeFile(source, input));
    // The output exists beforehand, so the run has to replace a file, not just create one.
    QVERIFY(KvTest::writeFile(packed, "old contents, longer than an empty stream"));

    FileRun compress;
    IKvZipCompression::CompressLargeFile(
        nativePath(source), nativePath(packed), 6, compress.onProgress(), compress.onCompletion());
    auto outcome = compress.outcome();
    QVERIFY(outcome);
    QVERIFY2(outcome->Succeed(), outcome->FormatText().c_str());
    // The comparison is exact, so a value merely close to 100 would not count.
    QCOMPARE(compress.progress.count(100.0f), hundreds);
    QCOMPARE(compress.progress.size(), length / 16384 + 1);
    QVERIFY(std::is_sorted(compress.progress.begin(), compress.progress.end()));
    // The file must hold a plain zlib stream, the same format the in-memory calls produce.
    QCOMPARE(inflatedByQt(KvTest::readFile(packed), length), input);

    FileRun uncompress;
    IKvZipCompression::UnCompressLargeFile(
        nativePath(packed), nativePath(back), uncompress.onProgress(), uncompress.onCompletion());
    outcome = uncompress.outcome();
    QVERIFY(outcome);
    QVERIFY2(outcome->Succeed(), outcome->FormatText().c_str());
    QCOMPARE(KvTest::readFile(back), input);
    QCOMPARE(uncompress.progress.last(), 100.0f);
}

void tst_KvZipCompression::missingInput()
{
    const QString output = m_dir.filePath("from-nothing");
    QVERIFY(KvTest::writeFile(output, "old"));
    FileRun run;
    const std::string missing = nativePath(m_dir.filePath("no-such-file"));
    IKvZipCompression::CompressLargeFile(missing, nativePath(output), -1, run.onProgress(), run.onCompletion());
    const auto outcome = run.outcome();
    QVERIFY(outcome);
    QCOMPARE(outcome->Text(), "Can't open input file " + missing + ".");
    QCOMPARE(outcome->Function(), std::string("operator ()"));
    // The failure comes before any progress, so completion is the only callback expected to carry
    // news.
    QVERIFY(run.progress.isEmpty());
    QVERIFY(QFileInfo::exists(output));
    // The old three bytes are gone: the output is expected to be emptied even though the input
    // can't be opened.
    QCOMPARE(QFileInfo(output).size(), 0);
}

void tst_KvZipCompression::emptyCallbacks()
{
    const QByteArray input = sample(100000);
    const QString packed = m_dir.filePath("quiet.z"), back = m_dir.filePath("quiet");
    // Packed in memory and unpacked from a file, which also shows that the two forms read each
    // other's streams.
    QVERIFY(KvTest::writeFile(packed, bytesOf(IKvZipCompression::CompressData(dataOf(input), -1, nullptr))));
    IKvZipCompression::UnCompressLargeFile(nativePath(packed), nativePath(back), {}, {});
    // Nothing reports the end: wait for the whole output to be there.
    QTRY_COMPARE_WITH_TIMEOUT(KvTest::readFile(back), input, 60000);
}

void tst_KvZipCompression::inputIsOutput_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("same path") << "same";
    QTest::newRow("link to the input") << "symlink";
    QTest::newRow("second name of the input") << "hardlink";
}

void tst_KvZipCompression::inputIsOutput()
{
    QFETCH(QString, how);
    const QByteArray input = sample(50000);
    // The row's name is part of the file name, so no row meets a link or file left by another.
    const QString file = m_dir.filePath("precious-" + how);
    QVERIFY(KvTest::writeFile(file, input));
    QString output = file;
    if (how == "symlink") {
        output = file + ".link";
        QVERIFY(QFile::link(file, output));
    } else if (how == "hardlink") {
        output = file + ".hard";
        // A hard link has no target to resolve: both names are equal entries for one inode, so
        // comparing paths, even resolved ones, can't show that they are the same file.
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(output).constData()), 0);
    }
    // The input is not a zlib stream, yet decompression too must fail on opening the output, so
    // the refusal has to come before inflating.
    for (const bool compress : { true, false }) {
        FileRun run;
        if (compress)
            IKvZipCompression::CompressLargeFile(
                nativePath(file), nativePath(output), -1, run.onProgress(), run.onCompletion());
        else
            IKvZipCompression::UnCompressLargeFile(
                nativePath(file), nativePath(output), run.onProgress(), run.onCompletion());
        const auto outcome = run.outcome();
        QVERIFY(outcome);
        QCOMPARE(outcome->Text(), "Can't open output file " + nativePath(output) + ".");
        // Checked after each direction, since opening the output for writing with truncation would
        // have emptied the input.
        QCOMPARE(KvTest::readFile(file), input);
    }
}

KV_TEST_MAIN(tst_KvZipCompression)
#include "tst_KvZipCompression.moc"
