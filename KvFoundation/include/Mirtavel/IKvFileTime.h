#pragma once

#include <Mirtavel/IKvDateTime.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// The three time stamps of one file or folder (the entry itself, a link is not followed), taken when the
// object is made and held as local file times: UTC plus the offset in force when they were read. A file
// system that records no creation time gives 0 for it. A path that cannot be read gives three zeros.
class KVFOUNDATION_EXPORT IKvFileTime
{
public:
    static std::shared_ptr<IKvFileTime> MallocFileTime(const std::string &path);
    // False, out untouched, when the path cannot be read (or, for the creation time, has none).
    static bool GetLocalCreateTime(FILETIME *out, const std::string &path);
    static bool GetLastLocalModifyTime(FILETIME *out, const std::string &path);
    static bool GetLastLocalAccessTime(FILETIME *out, const std::string &path);
    // Whole seconds since 1970, cut toward zero; and back, exact over the signed 64-bit count.
    static int64_t UnixTimeFromFileTime(const FILETIME &fileTime);
    static FILETIME UnixTimeToFileTime(const int64_t &seconds);

    virtual std::shared_ptr<const IKvDateTime> CreateDateTime() const = 0;
    virtual std::shared_ptr<const IKvDateTime> LastModifyDateTime() const = 0;
    virtual std::shared_ptr<const IKvDateTime> LastAccessDateTime() const = 0;
    virtual int64_t CreateUnixTime() const = 0;
    virtual int64_t LastModifyUnixTime() const = 0;
    virtual int64_t LastAccessUnixTime() const = 0;
    virtual const FILETIME *CreateFileTime() const = 0;
    virtual const FILETIME *LastModifyFileTime() const = 0;
    virtual const FILETIME *LastAccessFileTime() const = 0;
    // MS-DOS date and time words; false outside 1980 to 2107.
    virtual bool CreateDosDateTime(uint16_t *date, uint16_t *time) const = 0;
    virtual bool LastModifyDosDateTime(uint16_t *date, uint16_t *time) const = 0;
    virtual bool LastAccessDosDateTime(uint16_t *date, uint16_t *time) const = 0;

protected:
    ~IKvFileTime() = default;
};
} // namespace Mirtavel
