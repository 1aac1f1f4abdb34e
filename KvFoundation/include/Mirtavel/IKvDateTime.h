#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace Mirtavel
{
// A Windows file time: 100-nanosecond units since 1601-01-01 UTC, split in two halves.
struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// An immutable point in time, whole seconds since 1970 UTC. Calendar fields are local; a point before
// 1970 or after the year 3000 gives -1 fields ("unknown" names). Texts use the C locale.
class KVFOUNDATION_EXPORT IKvDateTime
{
public:
    static std::shared_ptr<const IKvDateTime> Now();
    static std::shared_ptr<const IKvDateTime> DateTimeSinceNow(int seconds);
    static std::shared_ptr<const IKvDateTime> DateTime(const int64_t &seconds);
    static std::shared_ptr<const IKvDateTime> DateTime(const FILETIME &fileTime);
    // An empty format tries 32 fixed patterns in turn, logging one warning per pattern that fails.
    static std::shared_ptr<IKvDateTime> DataTimeFromFormatString(const std::string &text, const std::string &format);

    virtual int Second() const = 0;
    virtual int Minute() const = 0;
    virtual int Hour() const = 0;
    virtual int Day() const = 0;
    virtual int Month() const = 0;
    virtual std::string MonthName(bool full) const = 0;
    virtual int Year() const = 0;
    virtual int WeekDay() const = 0;
    virtual std::string WeekDayName(bool full) const = 0;
    virtual int64_t UnixTime() const = 0;
    virtual int64_t TimeStamp() const = 0;
    virtual tm *LocalTime(tm *out) const = 0;
    virtual std::string Format(const std::string &format) const = 0;
    virtual std::string DateString(const std::string &format) const = 0;
    virtual std::string TimeString(const std::string &format) const = 0;
    // This time minus the other, in seconds; 0 when other is null.
    virtual int64_t SecondsFrom(const IKvDateTime *other) const = 0;

protected:
    ~IKvDateTime() = default;
};
} // namespace Mirtavel
