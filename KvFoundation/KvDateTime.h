/*
 * Wraps one count of seconds, fixed at construction, and presents it as calendar fields, names and
 * text. Each numeric calendar getter breaks the count down afresh through local() and picks one
 * member of the resulting tm, so no breakdown is cached.
 */
#pragma once

#include <Mirtavel/IKvDateTime.h>

namespace Mirtavel
{
class KvDateTime final : public IKvDateTime
{
public:
    explicit KvDateTime(int64_t seconds)
        : m_seconds(seconds)
    {
    }

    int Second() const override { return local().tm_sec; }
    int Minute() const override { return local().tm_min; }
    int Hour() const override { return local().tm_hour; }
    int Day() const override { return local().tm_mday; }
    // tm_mon counts from 0, so a stored 0 is returned as 1 for January.
    int Month() const override { return local().tm_mon + 1; }
    std::string MonthName(bool full) const override;
    // tm_year counts from 1900: 124 gives 2024.
    int Year() const override { return local().tm_year + 1900; }
    // Counts from Sunday as 0 to Saturday as 6.
    int WeekDay() const override { return local().tm_wday; }
    std::string WeekDayName(bool full) const override;
    int64_t UnixTime() const override { return m_seconds; }
    int64_t TimeStamp() const override { return m_seconds; }
    tm *LocalTime(tm *out) const override;
    std::string Format(const std::string &format) const override;
    std::string DateString(const std::string &format) const override;
    std::string TimeString(const std::string &format) const override;
    // Positive when this time is the later one; a null other gives 0, just as an equal time does.
    int64_t SecondsFrom(const IKvDateTime *other) const override { return other ? m_seconds - other->UnixTime() : 0; }

    // One parse of text with format; false (after its warning) when the text does not match.
    static bool ParseWithFormat(const std::string &text, const std::string &format, int64_t *seconds);
    static bool ParseAnyFormat(const std::string &text, int64_t *seconds);

private:
    tm local() const;
    std::string strftimeC(const std::string &format) const;

    int64_t m_seconds;
};
} // namespace Mirtavel
