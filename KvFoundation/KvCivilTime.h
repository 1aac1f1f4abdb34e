#pragma once

#include <cstdint>

namespace Mirtavel
{
// Calendar fields of a count of seconds since 1970, by arithmetic alone (proleptic Gregorian, no zone):
// safe in a signal handler, and right far beyond what time_t conversions accept.
struct KvCivilTime {
    int64_t year;
    unsigned month; // 1 to 12
    unsigned day; // 1 to 31
    unsigned hour, minute, second;
    unsigned weekDay; // 0 is Sunday
};

inline KvCivilTime KvCivilTimeOf(int64_t seconds)
{
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t inDay = seconds - days * 86400;
    KvCivilTime civil;
    civil.weekDay = unsigned(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    civil.hour = unsigned(inDay / 3600);
    civil.minute = unsigned(inDay / 60 % 60);
    civil.second = unsigned(inDay % 60);
    days += 719468; // from 0000-03-01, so a leap day ends its year
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    civil.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    civil.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    civil.year = int64_t(yearOfEra) + era * 400 + (civil.month <= 2 ? 1 : 0);
    return civil;
}
} // namespace Mirtavel
