/*
 * Checks how a count of seconds since 1970 turns into local calendar fields and text, and how
 * file-time ticks and text turn back into seconds. The time zone is state of the whole process:
 * tests that depend on it set it first, and cleanup() puts UTC back. Parsing is judged by its
 * result and by the number of warnings caught on stderr, which tells which built-in pattern
 * matched.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvDateTime.h>

#include <QtTest>

#include <cstdlib>
#include <ctime>

using namespace Mirtavel;

namespace
{
// POSIX TZ strings need no zone database: plain UTC, and central Europe with its summer time.
const char *const utc = "UTC0";
// POSIX counts offsets westward, so CET-1 is one hour ahead of UTC. Summer time runs from the last
// Sunday of March to the last Sunday of October, ending at 3:00.
const char *const cet = "CET-1CEST,M3.5.0,M10.5.0/3";

// setenv alone changes only the environment. tzset makes the C library read it again, which
// localtime_r need not do by itself.
void useZone(const char *zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

// Counts by the fixed start of the message, so other output on stderr does not disturb the number.
int warnings(const QByteArray &err)
{
    return int(err.count("Failed to parse time string("));
}
} // namespace

class tst_KvDateTime : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, even a failed one, so a CET
    // row cannot affect what follows.
    void cleanup() { useZone(utc); }
    void calendarFields_data();
    void calendarFields();
    void texts();
    void fileTime_data();
    void fileTime();
    void secondsFrom();
    void parse_data();
    void parse();
};

void tst_KvDateTime::calendarFields_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("weekDay");
    QTest::addColumn<QString>("monthName");
    QTest::addColumn<QString>("dayName");
    QTest::newRow("epoch") << QByteArray(utc) << qint64(0) << 1970 << 1 << 1 << 0 << 4 << "January"
                           << "Thursday";
    // The instant is 12:00 UTC, and summer time adds two hours: 14. The winter row is also noon
    // UTC but adds one: 13.
    QTest::newRow("summer time in CET") << QByteArray(cet) << qint64(1719835200) << 2024 << 7 << 1 << 14 << 1 << "July"
                                        << "Monday";
    QTest::newRow("winter in CET") << QByteArray(cet) << qint64(1734091200) << 2024 << 12 << 13 << 13 << 5 << "December"
                                   << "Friday";
    // The full and the short name are the same word here.
    QTest::newRow("May is May") << QByteArray(utc) << qint64(1715000000) << 2024 << 5 << 6 << 12 << 1 << "May"
                                << "Monday";
    QTest::newRow("last second of 3000") << QByteArray(utc) << qint64(32535215999) << 3000 << 12 << 31 << 23 << 3
                                         << "December"
                                         << "Wednesday";
    // One second past the last accepted one. Year 1899 is a tm_year of -1 plus 1900, and month 0
    // fits a -1 in the same way, since months are reported from 1.
    QTest::newRow("past 3000: no fields")
        << QByteArray(utc) << qint64(32535216000) << 1899 << 0 << -1 << -1 << -1 << "unknown"
        << "unknown";
    // The lower limit is 0, so even one second before the epoch has no fields.
    QTest::newRow("before 1970: no fields") << QByteArray(utc) << qint64(-1) << 1899 << 0 << -1 << -1 << -1 << "unknown"
                                            << "unknown";
}

void tst_KvDateTime::calendarFields()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(QString, monthName);
    QFETCH(QString, dayName);
    useZone(zone.constData());
    const auto time = IKvDateTime::DateTime(int64_t(seconds));
    QTEST(time->Year(), "year");
    QTEST(time->Month(), "month");
    QTEST(time->Day(), "day");
    QTEST(time->Hour(), "hour");
    QTEST(time->WeekDay(), "weekDay");
    QCOMPARE(QString::fromStdString(time->MonthName(true)), monthName);
    // The short name is the first three letters, but "unknown" is never cut to "unk".
    QCOMPARE(QString::fromStdString(time->MonthName(false)), monthName == "unknown" ? monthName : monthName.left(3));
    QCOMPARE(QString::fromStdString(time->WeekDayName(true)), dayName);
    QCOMPARE(QString::fromStdString(time->WeekDayName(false)), dayName == "unknown" ? dayName : dayName.left(3));
    // The seconds are kept as given even in rows where no calendar fields exist.
    QCOMPARE(time->UnixTime(), int64_t(seconds));
    QCOMPARE(time->TimeStamp(), int64_t(seconds));
    // LocalTime fills the caller's struct and returns its address, also for times outside the
    // range.
    tm fields;
    QCOMPARE(time->LocalTime(&fields), &fields);
    QCOMPARE(fields.tm_year + 1900, time->Year());
}

void tst_KvDateTime::texts()
{
    useZone(utc);
    const auto time = IKvDateTime::DateTime(int64_t(1734098405)); // 2024-12-13 14:00:05 UTC
    // An empty format selects a default layout, a different one for each of the three methods.
    QCOMPARE(time->DateString(""), std::string("12/13/2024"));
    QCOMPARE(time->TimeString(""), std::string("14:00:05"));
    QCOMPARE(time->Format(""), std::string("Fri Dec 13 14:00:05 2024"));
    QCOMPARE(time->DateString("%m_%d_%Y"), std::string("12_13_2024"));
    QCOMPARE(time->TimeString("%H-%M-%S"), std::string("14-00-05"));
    QCOMPARE(time->Format("  %Y  "), std::string("2024")); // trimmed
    QCOMPARE(time->Format(std::string(300, 'x')), std::string()); // does not fit: empty
    // The same object now reads one hour later, so the zone is applied when text is asked for, not
    // when the object is made.
    useZone(cet);
    QCOMPARE(time->TimeString(""), std::string("15:00:05"));
}

void tst_KvDateTime::fileTime_data()
{
    QTest::addColumn<quint64>("ticks");
    QTest::addColumn<qint64>("seconds");
    // Ticks are 100 ns long and this is their count at the start of 1970. Ten million more make
    // one second.
    QTest::newRow("epoch") << quint64(116444736000000000) << qint64(0);
    QTest::newRow("just under a second later") << quint64(116444736000000000 + 9999999) << qint64(0);
    QTest::newRow("one second") << quint64(116444736000000000 + 10000000) << qint64(1);
    // Needs signed arithmetic: -1 / 10000000 is 0, where rounding down would give -1 and an
    // unsigned difference would wrap to a huge value.
    QTest::newRow("just before the epoch cuts toward zero") << quint64(116444736000000000 - 1) << qint64(0);
    QTest::newRow("one second before") << quint64(116444736000000000 - 10000000) << qint64(-1);
    QTest::newRow("after 2038") << quint64(116444736000000000) + quint64(4102444800) * 10000000 << qint64(4102444800);
}

void tst_KvDateTime::fileTime()
{
    QFETCH(quint64, ticks);
    FILETIME fileTime;
    // The conversion keeps the low 32 bits, and the shift below supplies the high half.
    fileTime.dwLowDateTime = uint32_t(ticks);
    fileTime.dwHighDateTime = uint32_t(ticks >> 32);
    QTEST(qint64(IKvDateTime::DateTime(fileTime)->UnixTime()), "seconds");
}

void tst_KvDateTime::secondsFrom()
{
    const auto earlier = IKvDateTime::DateTime(int64_t(1000));
    const auto later = IKvDateTime::DateTime(int64_t(4600));
    // The argument is subtracted from the object: 4600 - 1000 = 3600. A null argument gives 0, the
    // same as two equal times.
    QCOMPARE(later->SecondsFrom(earlier.get()), int64_t(3600));
    QCOMPARE(earlier->SecondsFrom(later.get()), int64_t(-3600));
    QCOMPARE(later->SecondsFrom(nullptr), int64_t(0));
    // Must be read before the other clock reading, so the difference cannot fall below 60. A
    // second may tick over between the two, hence 61 is allowed.
    const auto now = IKvDateTime::Now();
    const int64_t ahead = IKvDateTime::DateTimeSinceNow(60)->SecondsFrom(now.get());
    QVERIFY2(ahead >= 60 && ahead <= 61, qPrintable(QString::number(ahead)));
}

void tst_KvDateTime::parse_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<qint64>("seconds");
    // With an empty format the built-in patterns are tried in order, with one warning per miss. A
    // match at pattern n leaves n - 1 warnings, and 32 means that none matched.
    QTest::addColumn<int>("warningCount");
    // 12:30:05 is 43200 + 1800 + 5 = 45005 seconds, added to the 365 days of 1970.
    QTest::newRow("bare time: pattern 9 after eight warnings, on 1 Jan 1971")
        << QByteArray(utc) << "12:30:05"
        << "" << true << qint64(31536000 + 45005) << 8;
    QTest::newRow("bare time in CET is local standard time") << QByteArray(cet) << "12:30:05"
                                                             << "" << true << qint64(31536000 + 45005 - 3600) << 8;
    // The patterns with %Y must refuse "24" for this to get through to the one after pattern 31.
    QTest::newRow("two-digit year reaches the %y pattern") << QByteArray(utc) << "12/13/24"
                                                           << "" << true << qint64(1734048000) << 31;
    QTest::newRow("four-digit year: pattern 31") << QByteArray(utc) << "12/13/2024"
                                                 << "" << true << qint64(1734048000) << 30;
    // Midnight is 1734048000, and 10:20:30 adds 37230.
    QTest::newRow("month name and time: pattern 6") << QByteArray(utc) << "Dec/13/2024 10:20:30"
                                                    << "" << true << qint64(1734085230) << 5;
    QTest::newRow("ISO form matches none") << QByteArray(utc) << "2024-12-13 10:00:00"
                                           << "" << false << qint64(0) << 32;
    QTest::newRow("empty text") << QByteArray(utc) << ""
                                << "" << false << qint64(0) << 32;
    // A given format is the only one tried, so a mismatch costs one warning and not 32.
    QTest::newRow("given format that does not match") << QByteArray(utc) << "abc"
                                                      << "%Y-%m-%d" << false << qint64(0) << 1;
    QTest::newRow("given format") << QByteArray(utc) << "2024-12-13"
                                  << "%Y-%m-%d" << true << qint64(1734048000) << 0;
    // Midnight is taken at one hour ahead of UTC although July has two, giving 23:00 UTC on 30
    // June. Shown in local time, the result would read 01:00.
    QTest::newRow("summer date read as standard time") << QByteArray(cet) << "07/01/2024"
                                                       << "%m/%d/%Y" << true << qint64(1719788400) << 0;
    QTest::newRow("year 1969 becomes 1971") << QByteArray(utc) << "01/02/1969"
                                            << "%m/%d/%Y" << true << qint64(31536000 + 86400) << 0;
    // There is no fallback to %y once the caller has named a format.
    QTest::newRow("two-digit %Y with a given format fails") << QByteArray(utc) << "12/13/24"
                                                            << "%m/%d/%Y" << false << qint64(0) << 1;
}

void tst_KvDateTime::parse()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(bool, parsed);
    useZone(zone.constData());
    // Created after the zone is set and before parsing, so it holds the warnings of this row
    // alone.
    KvTest::StderrCapture capture;
    const auto time = IKvDateTime::DataTimeFromFormatString(text.toStdString(), format.toStdString());
    QCOMPARE(bool(time), parsed);
    // Failed parses return null, so their "seconds" value of 0 is a filler and is not compared.
    if (time)
        QTEST(qint64(time->UnixTime()), "seconds");
    QTEST(warnings(capture.text()), "warningCount");
}

QTEST_GUILESS_MAIN(tst_KvDateTime)
#include "tst_KvDateTime.moc"
