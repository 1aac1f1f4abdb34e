/*
 * Drives the byte buffer behind IKvData through its factories, slices, growth, copying and file
 * transfer. QtTest runs the slots one by one, and all they share is the temporary folder, so each
 * builds its own buffers. Most checks compare ToString() with a std::string, whose stored length
 * lets zero bytes count. Two empty states are kept apart throughout: a zero-length buffer with
 * storage, which can grow, and one whose Bytes() is null, which cannot.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvData.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Mirtavel;

class tst_KvData : public QObject
{
    Q_OBJECT

private slots:
    void zeroLengthHasStorage();
    void nullBytesGiveZeros();
    void missingFileHasNoStorage();
    // Supplies the rows for subData(): QtTest pairs the two by the _data suffix and runs subData()
    // once per row.
    void subData_data();
    void subData();
    void toStringKeepsZeroBytes();
    void copyIsIndependent();
    void resizeToZeroCanGrowAgain();
    void appendToItself();
    void fileRoundTrip();
    void shortReadGivesOnlyTheBytesRead();
    void saveToFileErrors();

private:
    // Removed with its contents when the test object goes. The name "missing" must stay unused in
    // here, since one test relies on its absence.
    QTemporaryDir m_dir;
};

// Only changes the pointer type, nothing is copied. Callers pass the length themselves, so the
// closing zero of a literal is not counted.
static const unsigned char *bytesOf(const char *text)
{
    return reinterpret_cast<const unsigned char *>(text);
}

void tst_KvData::zeroLengthHasStorage()
{
    const auto data = IKvData::MallocData(0u);
    QVERIFY(data->Bytes());
    QCOMPARE(data->Length(), 0u);
    QVERIFY(data->Empty());
    data->Append(bytesOf("xyz"), 3);
    QCOMPARE(data->ToString(), std::string("xyz"));
    // A null source with a length and a valid source without one both leave the three bytes as
    // they are.
    data->Append(nullptr, 3);
    data->Append(bytesOf("q"), 0);
    QCOMPARE(data->Length(), 3u);
}

void tst_KvData::nullBytesGiveZeros()
{
    // Must exist before the call, because the message is written while the buffer is built. The
    // whole text is compared, so one extra line on stderr fails the test.
    KvTest::StderrCapture capture;
    const auto data = IKvData::MallocData(nullptr, 4);
    QCOMPARE(data->ToString(), std::string(4, '\0'));
    QCOMPARE(capture.text(),
        QByteArray("The log isn't initialize.\nIKvData construction function error input bytes is null\n"));
}

void tst_KvData::missingFileHasNoStorage()
{
    // A failed load still returns an object, so the calls below can be made on it without a null
    // check.
    const auto data = IKvData::MallocData(m_dir.filePath("missing").toStdString());
    QVERIFY(!data->Bytes());
    QCOMPARE(data->Length(), 0u);
    // Without storage neither call has an effect: asking for 3 and then 10 bytes leaves the length
    // at 0.
    data->Append(bytesOf("abc"), 3);
    data->Resize(10);
    QCOMPARE(data->Length(), 0u);
    QCOMPARE(data->ToString(), std::string());
    QVERIFY(!data->LeftData(1));
    // A folder is no file to read either.
    QVERIFY(!IKvData::MallocData(m_dir.path().toStdString())->Bytes());
}

void tst_KvData::subData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("part");
    // Offset 2 leaves three of five bytes, so the request for 10 is cut to "cde".
    QTest::newRow("cut short by the end") << QByteArray("abcde") << 2 << 10 << true << QByteArray("cde");
    // An offset equal to the length gives a null result, while zero bytes at a valid offset give
    // an empty buffer, as the last row shows.
    QTest::newRow("offset at the end") << QByteArray("abcde") << 5 << 1 << false << QByteArray();
    QTest::newRow("whole") << QByteArray("abc") << 0 << 3 << true << QByteArray("abc");
    QTest::newRow("zero length inside") << QByteArray("abc") << 1 << 0 << true << QByteArray();
}

void tst_KvData::subData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(bool, exists);
    const auto data = IKvData::MallocDataFromUTF8String(bytes.toStdString());
    // The columns are int, so rows must not be negative: the cast would turn -1 into a huge
    // offset.
    const auto part = data->SubData(unsigned(offset), unsigned(length));
    QCOMPARE(bool(part), exists);
    if (part)
        QTEST(QByteArray::fromStdString(part->ToString()), "part");

    const auto abc = IKvData::MallocDataFromUTF8String("abc");
    // RightData takes an offset, not a count: 1 skips the "a" and yields "bc". LeftData takes a
    // count and clips it, so 9 gives all three bytes.
    QCOMPARE(abc->RightData(1)->ToString(), std::string("bc"));
    QCOMPARE(abc->LeftData(2)->ToString(), std::string("ab"));
    QCOMPARE(abc->LeftData(9)->ToString(), std::string("abc"));
    QVERIFY(!IKvData::MallocData(0u)->LeftData(1));
    QVERIFY(!abc->RightData(4));
}

void tst_KvData::toStringKeepsZeroBytes()
{
    // The explicit 3 matters on both sides: measuring the literal as a C string would stop after
    // "a".
    const auto data = IKvData::MallocData(bytesOf("a\0b"), 3);
    QCOMPARE(data->ToString().size(), size_t(3));
    QCOMPARE(data->ToString(), std::string("a\0b", 3));
}

void tst_KvData::copyIsIndependent()
{
    const auto data = IKvData::MallocDataFromUTF8String("abc");
    const auto copy = data->Copy();
    copy->Bytes()[0] = 'x';
    QCOMPARE(data->ToString(), std::string("abc"));
    QCOMPARE(copy->ToString(), std::string("xbc"));
}

void tst_KvData::resizeToZeroCanGrowAgain()
{
    // Resize(0) keeps a zero-byte block, so the buffer is still one that can grow.
    const auto data = IKvData::MallocDataFromUTF8String("abc");
    data->Resize(0);
    QVERIFY(data->Bytes());
    QCOMPARE(data->Length(), 0u);
    data->Append(bytesOf("de"), 2);
    QCOMPARE(data->ToString(), std::string("de"));
    data->Resize(1);
    QCOMPARE(data->ToString(), std::string("d"));
}

void tst_KvData::appendToItself()
{
    const auto data = IKvData::MallocDataFromUTF8String("abc");
    // Source and destination are one block here. Growing may move it, so the old bytes must still
    // be readable when they are copied.
    data->Append(data);
    QCOMPARE(data->ToString(), std::string("abcabc"));
    // Same hazard with a pointer into the middle: offset 1 of "abcabc" gives "bc", appended at the
    // end.
    data->Append(data->Bytes() + 1, 2);
    QCOMPARE(data->ToString(), std::string("abcabcbc"));
}

void tst_KvData::fileRoundTrip()
{
    const std::string path = m_dir.filePath("blob").toStdString();
    // The zero and the newline would expose a save or load that treats the content as text.
    const auto data = IKvData::MallocData(bytesOf("x\0y\nz"), 5);
    QVERIFY(data->SaveToFile(path)->Succeed());
    const auto back = IKvData::MallocData(path);
    QCOMPARE(back->ToString(), std::string("x\0y\nz", 5));
    // Saving over the five-byte file must truncate it, otherwise old content would remain and the
    // size would not be 0.
    QVERIFY(IKvData::MallocData(0u)->SaveToFile(path)->Succeed());
    QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), 0);
    QVERIFY(IKvData::MallocData(path)->Bytes()); // an empty file is a buffer with storage
}

void tst_KvData::shortReadGivesOnlyTheBytesRead()
{
    // sysfs announces 4096 bytes for a file that holds a few: the size learned is not the content.
    const char *path = "/sys/kernel/uevent_seqnum";
    struct stat st;
    // A precondition of the test: where sysfs is absent or announces another size, it fails here
    // and is not skipped.
    QVERIFY2(::stat(path, &st) == 0 && st.st_size == 4096, "needs sysfs");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    KvTest::StderrCapture capture;
    const auto data = IKvData::MallocData(std::string(path));
    // Trimming drops the newline but not zero bytes, so a buffer padded up to the announced size
    // would still differ.
    QCOMPARE(QByteArray::fromStdString(data->ToString()).trimmed(), content.trimmed());
    QVERIFY(data->Length() < 100);
    QVERIFY(capture.text().contains("/sys/kernel/uevent_seqnum"));
}

void tst_KvData::saveToFileErrors()
{
    const auto data = IKvData::MallocDataFromUTF8String("abc");
    const auto missing = data->SaveToFile(m_dir.filePath("no/such/folder/f").toStdString());
    QCOMPARE(missing->Code(), -1);
    QCOMPARE(missing->Title(), std::string("Error"));
    QCOMPARE(missing->Function(), std::string("SaveToFile"));
    // Only the start is compared, which leaves the rest of the message free to change.
    QVERIFY(QString::fromStdString(missing->Text()).startsWith("Failed to create file "));
    // A write that fails after the open is a failure too, not a success.
    const auto full = data->SaveToFile("/dev/full");
    // On Linux /dev/full opens normally and then reports no space for each write. A buffered
    // writer may learn of that only on flush or close, so errors there count too.
    QCOMPARE(full->Code(), -1);
    QCOMPARE(full->Title(), std::string("Error"));
    QVERIFY(!full->Succeed());
}

// Builds a main() without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_KvData)
#include "tst_KvData.moc"
