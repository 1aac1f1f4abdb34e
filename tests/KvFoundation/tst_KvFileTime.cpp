// File times of real entries whose stamps the test sets itself, read in a zone three hours east of UTC
// (a POSIX TZ without summer time, so the offset is the same whatever the date).
#include "KvTestSupport.h"

#include <Mirtavel/IKvFileTime.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Mirtavel;

namespace
{
// Seconds added to UTC to get the expected local values. It must agree with the zone set in
// initTestCase.
constexpr int64_t offset = 3 * 3600;
// Ticks of 100 nanoseconds from the start of 1601, where a FILETIME counts from, to the start of
// 1970: 11644473600 seconds times 10000000.
constexpr uint64_t ticks1970 = 116444736000000000ull;

// Joins the two 32-bit halves. The high half is widened before the shift, because shifting a
// 32-bit value by 32 is undefined.
uint64_t ticksOf(const FILETIME *fileTime)
{
    return (uint64_t(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
}

// The inverse of ticksOf. Tests also use it to plant small marker values, such as 42 or 9, that
// show whether a failed call wrote to its output.
FILETIME fileTimeOf(uint64_t ticks)
{
    FILETIME fileTime;
    fileTime.dwLowDateTime = uint32_t(ticks);
    fileTime.dwHighDateTime = uint32_t(ticks >> 32);
    return fileTime;
}

// Stamps access and modification time with different fractions, a quarter and a half second, so
// that swapped stamps or a lost fraction show up: they become 2500000 and 5000000 ticks. With
// AT_SYMLINK_NOFOLLOW in flags a link is stamped instead of its target.
bool setTimes(const QString &path, int64_t access, int64_t modify, int flags = 0)
{
    const timespec times[2] = { { time_t(access), 250000000 }, { time_t(modify), 500000000 } };
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, flags) == 0;
}

// Creates the file or empties it, and closes it on return, so callers can set stamps afterwards
// without a later write disturbing them. A failing QVERIFY leaves only this helper: the test is
// marked failed, but its caller runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// Checks the tick arithmetic on plain numbers first, then the stamps read from entries in a
// temporary directory. Expected values are computed from the seconds the test wrote plus the zone
// offset, so the tests rely on initTestCase having set the zone.
class tst_KvFileTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversions_data();
    void conversions();
    void stampsOfAFile();
    void creationTimeIsTheBirthTimeOrNothing();
    void dosWords_data();
    void dosWords();
    void entryItselfNoPattern();
    void missingPath();

private:
    // Shared by all tests, which therefore use different file names. The directory and its
    // contents are removed when the object is destroyed.
    QTemporaryDir m_dir;
};

void tst_KvFileTime::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // POSIX counts the offset westward, so minus three means three hours east of UTC. tzset then
    // makes the C library take up the new value.
    qputenv("TZ", "UTC-3");
    tzset();
}

void tst_KvFileTime::conversions_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<quint64>("ticks");
    QTest::newRow("1970") << qint64(0) << quint64(ticks1970);
    // Zero ticks is the lowest FILETIME, and lies 11644473600 seconds before 1970.
    QTest::newRow("1601") << qint64(-11644473600) << quint64(0);
    QTest::newRow("after January 2038, exact")
        << (qint64(1) << 32) + 5 << ticks1970 + ((quint64(1) << 32) + 5) * 10000000;
    QTest::newRow("the year 3000") << qint64(32503680000) << ticks1970 + quint64(32503680000) * 10000000;
}

// Each row is converted both ways, then nudged by 9999999 ticks, one short of a full second, to
// pin the rounding. In the 1601 row the subtraction wraps below zero, so the expected seconds come
// out only if the distance from 1970 is taken as signed.
void tst_KvFileTime::conversions()
{
    QFETCH(qint64, seconds);
    QFETCH(quint64, ticks);
    const FILETIME fileTime = IKvFileTime::UnixTimeToFileTime(seconds);
    QCOMPARE(ticksOf(&fileTime), ticks);
    QCOMPARE(IKvFileTime::UnixTimeFromFileTime(fileTime), seconds);
    // Cut toward zero: less than a second above a point after 1970 is that second, below one before it
    // is that second too.
    if (seconds >= 0)
        QCOMPARE(IKvFileTime::UnixTimeFromFileTime(fileTimeOf(ticks + 9999999)), seconds);
    else
        QCOMPARE(IKvFileTime::UnixTimeFromFileTime(fileTimeOf(ticks - 9999999)), seconds);
    // One tick before 1970 is a tiny negative fraction, which rounds to 0 and not to -1.
    QCOMPARE(IKvFileTime::UnixTimeFromFileTime(fileTimeOf(ticks1970 - 1)), qint64(0));
}

void tst_KvFileTime::stampsOfAFile()
{
    const QString path = m_dir.filePath("stamped.txt");
    touch(path);
    const int64_t modify = 1734128103; // 2024-12-13 22:15:03 UTC
    // A minute apart, so a mix-up of the two stamps cannot pass.
    const int64_t access = modify + 60;
    QVERIFY(setTimes(path, access, modify));
    const auto times = IKvFileTime::MallocFileTime(path.toStdString());
    // Local file times: UTC plus the offset, counted as if they were UTC.
    QCOMPARE(ticksOf(times->LastModifyFileTime()), ticks1970 + uint64_t(modify + offset) * 10000000 + 5000000);
    QCOMPARE(ticksOf(times->LastAccessFileTime()), ticks1970 + uint64_t(access + offset) * 10000000 + 2500000);
    QCOMPARE(times->LastModifyUnixTime(), modify + offset);
    QCOMPARE(times->LastAccessUnixTime(), access + offset);
    QCOMPARE(times->LastModifyDateTime()->UnixTime(), modify + offset);
    uint16_t date = 0, time = 0;
    QVERIFY(times->LastModifyDosDateTime(&date, &time));
    // Three hours on from 22:15:03 is already the next day, hence 14. The year counts from 1980,
    // so 2024 is stored as 44.
    QCOMPARE(date, uint16_t((44 << 9) | (12 << 5) | 14)); // 2024-12-14, local
    QCOMPARE(time, uint16_t((1 << 11) | (15 << 5) | 1)); // 01:15:03, two-second steps

    FILETIME single;
    // The static getters must give the same local ticks as the object, fractions included.
    QVERIFY(IKvFileTime::GetLastLocalModifyTime(&single, path.toStdString()));
    QCOMPARE(ticksOf(&single), ticksOf(times->LastModifyFileTime()));
    QVERIFY(IKvFileTime::GetLastLocalAccessTime(&single, path.toStdString()));
    QCOMPARE(ticksOf(&single), ticksOf(times->LastAccessFileTime()));

    // Taken when made: a later change is not seen.
    QVERIFY(setTimes(path, access, modify + 3600));
    QCOMPARE(times->LastModifyUnixTime(), modify + offset);
}

void tst_KvFileTime::creationTimeIsTheBirthTimeOrNothing()
{
    const QString path = m_dir.filePath("born.txt");
    touch(path);
    QVERIFY(setTimes(path, 1000000000, 1000000000)); // 2001: long before the file was made
    struct statx st;
    // A result of 0 only says the call worked. Whether the file system supplied a birth time is
    // told by the bit in stx_mask, which picks the branch below.
    QCOMPARE(statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME, &st), 0);
    const auto times = IKvFileTime::MallocFileTime(path.toStdString());
    FILETIME single = fileTimeOf(42);
    if (st.stx_mask & STATX_BTIME) {
        QVERIFY(IKvFileTime::GetLocalCreateTime(&single, path.toStdString()));
        QCOMPARE(times->CreateUnixTime(), int64_t(st.stx_btime.tv_sec) + offset);
        QCOMPARE(ticksOf(&single), ticksOf(times->CreateFileTime()));
    } else {
        // No birth time here: nothing, never the modification time in its place.
        QVERIFY(!IKvFileTime::GetLocalCreateTime(&single, path.toStdString()));
        // The marker survives, so a failed getter leaves its output alone.
        QCOMPARE(ticksOf(&single), uint64_t(42));
        QCOMPARE(ticksOf(times->CreateFileTime()), uint64_t(0));
    }
    // Holds in both branches, since the modification time was set back to 2001 and utimensat
    // cannot change the birth time.
    QVERIFY(times->CreateUnixTime() != times->LastModifyUnixTime());
}

// The date word has seven bits for the year, so it spans 1980 to 1980 + 127 = 2107. The rows sit
// at or near both edges, in local time.
void tst_KvFileTime::dosWords_data()
{
    QTest::addColumn<qint64>("utc");
    QTest::addColumn<bool>("expressible");
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("time");
    // Local times are three hours on.
    QTest::newRow("1979, before the words") << qint64(315500000) << false << 0 << 0;
    QTest::newRow("first day of 1980") << qint64(315532800) << true << ((0 << 9) | (1 << 5) | 1) << (3 << 11);
    // The offset is subtracted so that local time is the last second of 2107. Its 59 seconds are
    // stored as 59 / 2 = 29.
    QTest::newRow("last day of 2107") << qint64(4354819199 - offset) << true << ((127 << 9) | (12 << 5) | 31)
                                      << ((23 << 11) | (59 << 5) | 29);
    QTest::newRow("2108") << qint64(4354819200 - offset) << false << 0 << 0;
}

void tst_KvFileTime::dosWords()
{
    QFETCH(qint64, utc);
    QFETCH(bool, expressible);
    const QString path = m_dir.filePath("dos.txt");
    touch(path);
    QVERIFY(setTimes(path, utc, utc));
    // Rows that cannot be expressed expect both words to be still 0 after the call.
    uint16_t date = 0, time = 0;
    QCOMPARE(IKvFileTime::MallocFileTime(path.toStdString())->LastModifyDosDateTime(&date, &time), expressible);
    QTEST(int(date), "date");
    QTEST(int(time), "time");
}

void tst_KvFileTime::entryItselfNoPattern()
{
    // "*" and "?" are name characters here: no pattern lookup, and a link is read as the link.
    const QString star = m_dir.filePath("a*");
    touch(star);
    // This neighbour would match either pattern, and its different stamp would give away a lookup
    // that picked it.
    touch(m_dir.filePath("ab"));
    QVERIFY(setTimes(star, 1500000000, 1500000000));
    QVERIFY(setTimes(m_dir.filePath("ab"), 1600000000, 1600000000));
    QCOMPARE(IKvFileTime::MallocFileTime(star.toStdString())->LastModifyUnixTime(), 1500000000 + offset);
    FILETIME untouched = fileTimeOf(7);
    QVERIFY(!IKvFileTime::GetLastLocalModifyTime(&untouched, m_dir.filePath("a?").toStdString()));

    const QString link = m_dir.filePath("link");
    QVERIFY(QFile::link(m_dir.filePath("ab"), link));
    // Stamps the link alone. Its target keeps 1600000000, so reading through the link would give a
    // different time.
    QVERIFY(setTimes(link, 1400000000, 1400000000, AT_SYMLINK_NOFOLLOW));
    QCOMPARE(IKvFileTime::MallocFileTime(link.toStdString())->LastModifyUnixTime(), 1400000000 + offset);
    // A directory can be read too. Its time is not set here, so it is only checked to lie after
    // 1970.
    QCOMPARE(IKvFileTime::MallocFileTime(m_dir.path().toStdString())->LastModifyUnixTime() > offset, true);
}

void tst_KvFileTime::missingPath()
{
    const std::string path = m_dir.filePath("missing").toStdString();
    // Must exist before the call, as it has to catch what MallocFileTime prints.
    KvTest::StderrCapture capture;
    const auto times = IKvFileTime::MallocFileTime(path);
    QCOMPARE(
        capture.text(), "The log isn't initialize.\nFailed to get file time " + QByteArray::fromStdString(path) + "\n");
    // A missing entry still yields an object, with zero ticks for each stamp. That reads as the
    // start of 1601, without the zone offset added.
    QCOMPARE(times->CreateUnixTime(), int64_t(-11644473600));
    QCOMPARE(times->LastModifyUnixTime(), int64_t(-11644473600));
    QCOMPARE(times->LastAccessUnixTime(), int64_t(-11644473600));
    uint16_t date = 1, time = 1;
    // The year 1601 lies before 1980, so no DOS words exist for it.
    QVERIFY(!times->CreateDosDateTime(&date, &time));
    QVERIFY(!times->LastModifyDosDateTime(&date, &time));
    QVERIFY(!times->LastAccessDosDateTime(&date, &time));
    FILETIME untouched = fileTimeOf(9);
    QVERIFY(!IKvFileTime::GetLocalCreateTime(&untouched, path));
    QVERIFY(!IKvFileTime::GetLastLocalModifyTime(&untouched, path));
    QVERIFY(!IKvFileTime::GetLastLocalAccessTime(&untouched, path));
    // One marker goes through three failing calls and must come out unchanged.
    QCOMPARE(ticksOf(&untouched), uint64_t(9));
}

QTEST_GUILESS_MAIN(tst_KvFileTime)
#include "tst_KvFileTime.moc"
