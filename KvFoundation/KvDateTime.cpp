#include "KvDateTime.h"

#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvStringHelper.h>

#include <array>
#include <chrono>
#include <clocale>
#include <iomanip>
#include <locale.h>
#include <sstream>

namespace Mirtavel
{
namespace
{
    // The last second of the year 3000 UTC: later points, like earlier than 1970, have no calendar fields.
    constexpr int64_t lastConvertible = 32535215999;

    // Texts of dates are the C locale's whatever the process locale is (QCoreApplication sets the user's).
    locale_t cLocale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return locale;
    }

    constexpr std::array<const char *, 12> monthsFull = { "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December" };
    constexpr std::array<const char *, 12> monthsShort
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    constexpr std::array<const char *, 7> daysFull
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    constexpr std::array<const char *, 7> daysShort = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

    // Tried in this order by a parse with an empty format.
    const std::array<const char *, 32> &patterns()
    {
        static const std::array<const char *, 32> table = {
            "%a %b %d %H:%M:%S %Y",
            "%a %b/%d/%Y %H:%M:%S",
            "%a %b %d %H:%M:%S %Y %Z",
            "%a %b/%d/%Y %H:%M:%S %Z",
            "%b %d %H:%M:%S %Y",
            "%b/%d/%Y %H:%M:%S",
            "%b %d %H:%M:%S %Y %Z",
            "%b/%d/%Y %H:%M:%S %Z",
            "%H:%M:%S",
            "%h:%m:%s",
            "%H:%M",
            "%h:%m",
            "%p %H:%M:%S",
            "%p %h:%m:%s",
            "%p %H:%M",
            "%p %h:%m",
            "%H:%M:%S %Z",
            "%h:%m:%s %Z",
            "%H:%M %Z",
            "%h:%m %Z",
            "%p %H:%M:%S %Z",
            "%p %h:%m:%s %Z",
            "%p %H:%M %Z",
            "%p %h:%m %Z",
            "%a %b/%d/%Y",
            "%a %b/%d/%y",
            "%a %m/%d/%Y",
            "%a %m/%d/%y",
            "%b/%d/%Y",
            "%b/%d/%y",
            "%m/%d/%Y",
            "%m/%d/%y",
        };
        return table;
    }

    std::shared_ptr<KvDateTime> now()
    {
        return std::make_shared<KvDateTime>(std::time(nullptr));
    }
} // namespace

std::shared_ptr<const IKvDateTime> IKvDateTime::Now()
{
    return now();
}

std::shared_ptr<const IKvDateTime> IKvDateTime::DateTimeSinceNow(int seconds)
{
    return std::make_shared<KvDateTime>(int64_t(std::time(nullptr)) + seconds);
}

std::shared_ptr<const IKvDateTime> IKvDateTime::DateTime(const int64_t &seconds)
{
    return std::make_shared<KvDateTime>(seconds);
}

std::shared_ptr<const IKvDateTime> IKvDateTime::DateTime(const FILETIME &fileTime)
{
    const uint64_t ticks = (uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    const int64_t sinceEpoch = int64_t(ticks - 116444736000000000ull);
    return std::make_shared<KvDateTime>(sinceEpoch / 10000000); // C++ division cuts toward zero
}

std::shared_ptr<IKvDateTime> IKvDateTime::DataTimeFromFormatString(const std::string &text, const std::string &format)
{
    int64_t seconds = 0;
    const bool parsed = format.empty() ? KvDateTime::ParseAnyFormat(text, &seconds)
                                       : KvDateTime::ParseWithFormat(text, format, &seconds);
    return parsed ? std::make_shared<KvDateTime>(seconds) : nullptr;
}

tm KvDateTime::local() const
{
    tm fields {};
    const time_t t = static_cast<time_t>(m_seconds);
    if (m_seconds < 0 || m_seconds > lastConvertible || !localtime_r(&t, &fields)) {
        fields.tm_sec = fields.tm_min = fields.tm_hour = fields.tm_mday = fields.tm_mon = fields.tm_year = -1;
        fields.tm_wday = fields.tm_yday = fields.tm_isdst = -1;
    }
    return fields;
}

std::string KvDateTime::MonthName(bool full) const
{
    const int month = Month();
    if (month < 1 || month > 12)
        return "unknown";
    return full ? monthsFull[month - 1] : monthsShort[month - 1];
}

std::string KvDateTime::WeekDayName(bool full) const
{
    const int day = WeekDay();
    if (day < 0 || day > 6)
        return "unknown";
    return full ? daysFull[day] : daysShort[day];
}

tm *KvDateTime::LocalTime(tm *out) const
{
    if (out)
        *out = local();
    return out;
}

std::string KvDateTime::strftimeC(const std::string &format) const
{
    char buffer[256] = {};
    const tm fields = local();
    // A text that does not fit is no text: strftime leaves the buffer undefined then.
    const size_t length = strftime_l(buffer, sizeof buffer - 1, format.c_str(), &fields, cLocale());
    return IKvStringHelper::Trimmed(std::string(buffer, length));
}

std::string KvDateTime::Format(const std::string &format) const
{
    return strftimeC(format.empty() ? "%c" : format);
}
std::string KvDateTime::DateString(const std::string &format) const
{
    return strftimeC(format.empty() ? "%m/%d/%Y" : format);
}
std::string KvDateTime::TimeString(const std::string &format) const
{
    return strftimeC(format.empty() ? "%H:%M:%S" : format);
}

bool KvDateTime::ParseWithFormat(const std::string &text, const std::string &format, int64_t *seconds)
{
    tm fields {};
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    stream >> std::get_time(&fields, format.c_str());
    // The library's %Y also takes a two-digit year ("12/13/24" as the year 24), which would stop the
    // search before the %y patterns; such a match counts as failed.
    const bool shortYear = format.find("%Y") != std::string::npos && fields.tm_year + 1900 < 100;
    if (stream.fail() || shortYear) {
        IKvLogConfig::Warning("Failed to parse time string(%s)", text.c_str());
        return false;
    }
    // Fields out of range are clamped, compared unsigned so negatives count as too large.
    if (unsigned(fields.tm_sec) > 60)
        fields.tm_sec = 0;
    if (unsigned(fields.tm_min) > 59)
        fields.tm_min = 0;
    if (unsigned(fields.tm_hour) > 23)
        fields.tm_hour = 0;
    if (unsigned(fields.tm_mon) > 11)
        fields.tm_mon = 0;
    if (unsigned(fields.tm_mday) - 1 > 30)
        fields.tm_mday = 1;
    if (unsigned(fields.tm_wday) > 6)
        fields.tm_wday = 0;
    if (unsigned(fields.tm_yday) > 365)
        fields.tm_yday = 0;
    if (fields.tm_year < 71)
        fields.tm_year = 71;
    fields.tm_isdst = 0; // standard time, also in summer
    *seconds = int64_t(mktime(&fields));
    return true;
}

bool KvDateTime::ParseAnyFormat(const std::string &text, int64_t *seconds)
{
    for (const char *pattern : patterns()) {
        if (ParseWithFormat(text, pattern, seconds))
            return true;
    }
    return false;
}
} // namespace Mirtavel
