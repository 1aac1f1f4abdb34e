// Storage objects on real files in a temporary folder: the refusals of each mode, short reads, seeking
// and truncating, and failures of the system reported as failures (/dev/full, a folder, a file too
// large for one buffer, a buffer that cannot be had).
#include "KvFileTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvStorage.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// Gives "<null>" when no data object came back, so a refused read (null) and a read at the end of
// the file (an empty buffer) compare differently.
QByteArray bytesOf(const std::shared_ptr<IKvData> &data)
{
    // Built from pointer and length, so zero bytes are kept; restTooLargeForOneBuffer compares
    // seven of them.
    return data ? QByteArray(reinterpret_cast<const char *>(data->Bytes()), int(data->Length())) : QByteArray("<null>");
}

// Everything a test compares of a record, in one string.
QString describe(const std::shared_ptr<const IKvError> &error)
{
    if (!error)
        return QStringLiteral("<null>");
    // A write refused by a read object becomes "1003 Write data error: Current Mode is can not
    // write (checkCanWriteData)". The three strings go in with one call, so a percent sign inside
    // one of them is not taken for a place marker.
    return QStringLiteral("%1 %2: %3 (%4)")
        .arg(error->Code())
        .arg(QString::fromStdString(error->Title()), QString::fromStdString(error->Text()),
            QString::fromStdString(error->Function()));
}
} // namespace

// Runs in a process of its own, started by bufferThatCannotBeHad: the lowered limit holds for the
// whole process, and an ordinary process cannot raise its hard limit again.
KV_SCENARIO(bufferCannotBeHad)
{
    // Room for everything but the buffer asked for.
    long pages = 0;
    // The first field of statm is the size of the address space in pages, the same quantity that
    // RLIMIT_AS limits. If it cannot be read, pages stays 0 and the scenario gives up below.
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    struct rlimit limit;
    // The limit is the present size plus 512 MiB. With 10,000 pages of 4096 bytes that is
    // 40,960,000 + 536,870,912 = 577,830,912 bytes. The factors are widened to rlim_t before they
    // are multiplied.
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
    // Without the limit the large buffer might be granted and the result would mean nothing, so
    // the scenario leaves with a code that the test does not accept.
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    const auto storage = IKvStorage::MallocStorage(arguments.value(0).toStdString(), IKvStorage::StorageRead);
    std::shared_ptr<const IKvError> error;
    // 3 GiB, six times the room left, yet still a length that 32 bits can hold. The file has only
    // three bytes, so the expected failure shows that the buffer is sized by the request and not
    // by the file.
    const auto data = storage->ReadData(0xC0000000u, &error);
    std::printf("%s|%s", data ? "data" : "null", describe(error).toUtf8().constData());
    return 0;
}

class tst_KvStorage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusals_data();
    void refusals();
    void shortReadKeepsWhatWasRead();
    void seekSizeAndTruncate();
    void readWriteRoundTrip();
    void systemFailuresAreReported_data();
    void systemFailuresAreReported();
    void restTooLargeForOneBuffer();
    void bufferThatCannotBeHad();

private:
    // Replacing the object deletes the folder of the previous row with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before every test function and every data row, so no row sees files left by
// another.
void tst_KvStorage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The mode column is cast to StorageMode in refusals(): 0 is the read object, 1 the write object,
// 2 the one that may do both, and 7 is no mode at all.
void tst_KvStorage::refusals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record");
    // Only the title differs between operations on an invalid object. Records are compared whole,
    // including the name of the reporting function, so a change of any part must be made here too.
    const QString invalid = "1001 %1: This Storage Object is Invalid (checkValidWithErrorTtitle)";
    // Validity is checked before the mode: writing through a read object on a missing file gives
    // 1001, while the same call with the file present gives 1003 further down.
    QTest::newRow("missing file: read") << 0 << false << "read" << invalid.arg("Read data error");
    QTest::newRow("missing file: write") << 0 << false << "write" << invalid.arg("Write data error");
    QTest::newRow("missing file: seek") << 0 << false << "seek" << invalid.arg("Seek file error");
    QTest::newRow("missing file: truncate") << 0 << false << "truncate" << invalid.arg("Truncated file error");
    // The file exists here, so the mode alone makes the object invalid.
    QTest::newRow("unknown mode") << 7 << true << "read" << invalid.arg("Read data error");
    QTest::newRow("write object: read") << 1 << true << "read"
                                        << "1002 Read data error: Current Mode can't read (checkCanReadData)";
    QTest::newRow("write object: seek") << 1 << true << "seek"
                                        << "1012 Seek file error: Current Mode is can not Seek (checkCanSeek)";
    QTest::newRow("write object: truncate")
        << 1 << true << "truncate"
        << "1010 Truncated file error: Current Mode is can't truncated (checkCanTruncated)";
    QTest::newRow("read object: write") << 0 << true << "write"
                                        << "1003 Write data error: Current Mode is can not write (checkCanWriteData)";
    QTest::newRow("read object: truncate")
        << 0 << true << "truncate"
        << "1010 Truncated file error: Current Mode is can't truncated (checkCanTruncated)";
    // This mode allows writing, so the call gets past the checks for validity and mode and reaches
    // the one for the data.
    QTest::newRow("no buffer to write") << 2 << true << "null buffer"
                                        << "1008 Write data error: Data empty (WriteData)";
    QTest::newRow("no bytes to write") << 2 << true << "null bytes"
                                       << "1008 Write data error: Data empty (WriteData)";
}

void tst_KvStorage::refusals()
{
    QFETCH(int, mode);
    QFETCH(bool, exists);
    QFETCH(QString, operation);
    const QString path = m_dir->filePath("f.bin");
    if (exists)
        QVERIFY(KvTest::writeFile(path, "0123456789"));
    const auto storage = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageMode(mode));
    // The formula holds because the rows without a file all use mode 0. A read-write object
    // creates its missing file and is valid, so such a row would need another expectation.
    QCOMPARE(storage->IsValid(), exists && mode != 7);
    std::shared_ptr<const IKvError> error;
    // A read hands its record out through the pointer, while the other operations return it. The
    // casts on the null pointers choose between the overload for a data object and the one for
    // bytes with a length.
    if (operation == "read")
        QVERIFY(!storage->ReadData(4, &error));
    else if (operation == "write")
        error = storage->WriteData("ab", 2);
    else if (operation == "seek")
        error = storage->Seek(3);
    else if (operation == "truncate")
        error = storage->Truncated(3);
    else if (operation == "null buffer")
        error = storage->WriteData(static_cast<const IKvData *>(nullptr));
    else
        error = storage->WriteData(static_cast<const char *>(nullptr), 4);
    QTEST(describe(error), "record");
    // A refusal changes nothing: the file is as it was.
    if (exists && mode != 1) {
        // Rows with a write object are left out, so they prove the record and nothing about the
        // content.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("0123456789"));
    }
}

void tst_KvStorage::shortReadKeepsWhatWasRead()
{
    const QString path = m_dir->filePath("thirty.bin");
    QVERIFY(KvTest::writeFile(path, QByteArray(30, 'x')));
    const auto storage = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageRead);
    // Starts with a recognisable record instead of null: code 5 must still be there after both
    // reads, which shows that a short read does not touch the caller's error.
    std::shared_ptr<const IKvError> untouched = KV_ERROR(5, "marker", "%s", "kept");
    // Has to exist before the reads, since their warnings go to stderr.
    KvTest::StderrCapture capture;
    QCOMPARE(bytesOf(storage->ReadData(100, &untouched)), QByteArray(30, 'x'));
    QCOMPARE(storage->Position(), 30u);
    // At the end of the file: no refusal, an empty buffer and the warning again.
    QCOMPARE(bytesOf(storage->ReadData(10, &untouched)), QByteArray());
    QCOMPARE(untouched->Code(), 5);
    // One warning for each read, with the bytes got and the bytes asked for: 30 of 100, then 0 of
    // 10. The line about the log precedes each because no log is set up here.
    QCOMPARE(capture.text(),
        "The log isn't initialize.\nWarring:KvStorage:ReadSize(30) < size(100)\n"
        "The log isn't initialize.\nWarring:KvStorage:ReadSize(0) < size(10)\n");
}

void tst_KvStorage::seekSizeAndTruncate()
{
    const QString path = m_dir->filePath("hundred.bin");
    QByteArray hundred;
    // Byte i is the letter i % 26, which lets the expected texts be worked out: 95 % 26 = 17 is
    // 'r', so bytes 95 to 99 are "rstuv", and bytes 98 and 99 are "uv".
    for (int i = 0; i < 100; ++i)
        hundred += char('a' + i % 26);
    QVERIFY(KvTest::writeFile(path, hundred));

    const auto reader = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageRead);
    // Success is a record with code 0, not a null pointer, even when the target of 1000 lies
    // beyond the end.
    QCOMPARE(describe(reader->Seek(1000)), "0 Succeed: Operation was succeed (Seek)");
    QCOMPARE(reader->Position(), 100u); // stops at the end
    // Five bytes are asked for at 98 but only two are left. The position given wins over the
    // current one, which is at the end.
    QCOMPARE(bytesOf(reader->ReadData(uint64_t(98), 5, nullptr)), QByteArray("uv"));
    QCOMPARE(bytesOf(reader->ReadDataToEnd(uint64_t(95), nullptr)), QByteArray("rstuv"));
    QCOMPARE(reader->FileSize(), 100u);
    QCOMPARE(reader->Position(), 100u);
    reader->SeekToEnd();
    QCOMPARE(reader->Position(), 100u);

    const auto both = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageReadWrite);
    // Moves away from the start first; otherwise the position of 0 after truncating would prove
    // nothing.
    both->Seek(50);
    QCOMPARE(describe(both->Truncated(10)), "0 Succeed: Operation was succeed (Truncated)");
    QCOMPARE(both->Position(), 0u);
    QCOMPARE(both->FileSize(), 10u);
    // Asks the file system while the storage object is still open, so the new size has to be on
    // the file itself and not just in the object.
    QCOMPARE(QFile(path).size(), 10);

    // A write object is left at the end by measuring it.
    const QString written = m_dir->filePath("written.bin");
    const auto writer = IKvStorage::MallocStorage(written.toStdString(), IKvStorage::StorageWrite);
    QCOMPARE(describe(writer->WriteData("abcdef", 6)), "0 Succeed: Operation was succeed (WriteData)");
    QCOMPARE(writer->Position(), 6u);
    QCOMPARE(writer->FileSize(), 6u);

    const QString fresh = m_dir->filePath("fresh.bin");
    // Read-write mode creates a missing file, whereas a read object on a missing file is invalid.
    const auto created = IKvStorage::MallocStorage(fresh.toStdString(), IKvStorage::StorageReadWrite);
    QVERIFY(created->IsValid() && QFile::exists(fresh));
    QCOMPARE(created->FileSize(), 0u);
}

void tst_KvStorage::readWriteRoundTrip()
{
    const QString path = m_dir->filePath("round.bin");
    const auto storage = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageReadWrite);
    const std::shared_ptr<const IKvData> buffer = IKvData::MallocDataFromUTF8String("Grüße");
    QVERIFY(storage->WriteData(buffer)->Succeed());
    // Same bytes through the raw pointer overload. It continues where the first write stopped, so
    // the text stands twice in the file.
    QVERIFY(storage->WriteData(buffer.get())->Succeed());
    QCOMPARE(storage->Position(), 2 * uint64_t(buffer->Length()));
    storage->Seek(0);
    QCOMPARE(bytesOf(storage->ReadDataToEnd(nullptr)), QByteArray("GrüßeGrüße"));
    storage->Seek(2);
    // The "ü" is the two bytes C3 BC at offsets 2 and 3. Writing one byte at 2 replaces C3 and
    // leaves BC, hence "GrX\xbc" below.
    QVERIFY(storage->WriteData("X", 1)->Succeed()); // in place, one position for both
    QCOMPARE(bytesOf(storage->ReadData(uint64_t(0), 4, nullptr)), QByteArray("GrX\xbc"));
}

// Failures of the system carry code -1 and the system's own text, unlike the refusals with their
// codes from 1001 up. Each path can be opened, and the failure comes with the operation.
void tst_KvStorage::systemFailuresAreReported_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record");
    QTest::newRow("write to a full device") << "/dev/full" << 1 << "write"
                                            << "-1 Write data error: No space left on device (WriteData)";
    QTest::newRow("resize a device") << "/dev/full" << 2 << "truncate"
                                     << "-1 Truncated file error: Invalid argument (Truncated)";
    QTest::newRow("read a folder") << "<folder>" << 0 << "read"
                                   << "-1 Read data error: Is a directory (ReadData)";
}

void tst_KvStorage::systemFailuresAreReported()
{
    QFETCH(QString, path);
    QFETCH(int, mode);
    QFETCH(QString, operation);
    // The table is filled before init() has made the folder for the row, so it can hold only a
    // marker that is replaced here.
    if (path == "<folder>")
        path = m_dir->path();
    const auto storage = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageMode(mode));
    QVERIFY(storage->IsValid());
    std::shared_ptr<const IKvError> error;
    // The temporary string lives until the end of the statement, which covers the call.
    if (operation == "write")
        error = storage->WriteData(std::string(8192, 'x').c_str(), 8192);
    else if (operation == "truncate")
        error = storage->Truncated(10);
    else
        QVERIFY(!storage->ReadData(10, &error));
    QTEST(describe(error), "record");
}

void tst_KvStorage::restTooLargeForOneBuffer()
{
    // A buffer's length is 32 bits; a count cut to 32 bits would hand out 1 GiB of a 5 GiB rest as if it
    // were all of it.
    const QString path = m_dir->filePath("sparse.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Enlarged without writing, so on file systems with sparse files it takes hardly any disk
    // space. The size is 5,368,709,127 bytes; cut to 32 bits it would be 1,073,741,831.
    QVERIFY(file.resize((qint64(5) << 30) + 7));
    file.close();
    const auto storage = IKvStorage::MallocStorage(path.toStdString(), IKvStorage::StorageRead);
    std::shared_ptr<const IKvError> error;
    QVERIFY(!storage->ReadDataToEnd(&error));
    QCOMPARE(describe(error),
        "-1 Read data error: The rest of the file (5368709127 bytes) does not fit in one buffer (ReadDataToEnd)");
    // The refusal comes before anything is read, so the caller can still read the file in pieces
    // from where it was.
    QCOMPARE(storage->Position(), 0u);
    // What counts is the rest and not the file size: from 5 GiB on, seven bytes are left and fit.
    // Unwritten parts of a file read as zeros.
    QCOMPARE(bytesOf(storage->ReadDataToEnd(uint64_t(5) << 30, nullptr)), QByteArray(7, '\0'));
}

void tst_KvStorage::bufferThatCannotBeHad()
{
    const QString path = m_dir->filePath("small.bin");
    QVERIFY(KvTest::writeFile(path, "abc"));
    auto environment = QProcessEnvironment::systemEnvironment();
    // By default AddressSanitizer ends the process when an allocation is too large. With this
    // option malloc returns null, as it does in a plain build. It is appended so that options
    // already set stay in force.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":allocator_may_return_null=1");
    const auto result = KvTest::runScenario("bufferCannotBeHad", { path }, environment);
    // An exit code of 2 means that the scenario could not set its limit, not that the storage
    // misbehaved.
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QCOMPARE(result.out, QByteArray("null|-1 Read data error: Cannot allocate memory (ReadData)"));
}

KV_TEST_MAIN(tst_KvStorage)
#include "tst_KvStorage.moc"
