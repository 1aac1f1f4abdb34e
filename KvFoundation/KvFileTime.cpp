// File times: statx of the entry itself (no pattern lookup: "*" and "?" are ordinary name characters
// here). The creation time is the birth time where the file system keeps one, else 0, never the
// modification time in its place. Local times are UTC plus the offset in force now, as Windows converts
// them; MS-DOS words are packed by hand.
#include "KvFileTime.h"

#include "KvCivilTime.h"

#include <Mirtavel/IKvLogConfig.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace Mirtavel
{
namespace
{
    constexpr int64_t ticksPerSecond = 10000000;
    constexpr int64_t secondsFrom1601To1970 = 11644473600;
    constexpr uint64_t ticksAt1970 = 116444736000000000ull;

    enum class Stamp { Create, Modify, Access };

    uint64_t ticksOf(const FILETIME &fileTime)
    {
        return (uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    }

    FILETIME fileTimeOf(uint64_t ticks)
    {
        FILETIME fileTime;
        fileTime.dwLowDateTime = uint32_t(ticks);
        fileTime.dwHighDateTime = uint32_t(ticks >> 32);
        return fileTime;
    }

    int64_t currentOffsetSeconds()
    {
        const time_t now = std::time(nullptr);
        tm local {};
        return localtime_r(&now, &local) ? int64_t(local.tm_gmtoff) : 0;
    }

    FILETIME localFileTime(const statx_timestamp &stamp, int64_t offset)
    {
        const int64_t seconds = int64_t(stamp.tv_sec) + offset + secondsFrom1601To1970;
        return fileTimeOf(uint64_t(seconds) * ticksPerSecond + stamp.tv_nsec / 100);
    }

    // The stamps of the entry itself; false when it cannot be read. hasBirth tells whether the file
    // system recorded a creation time.
    bool readStamps(const std::string &path, FILETIME *create, FILETIME *modify, FILETIME *access, bool *hasBirth)
    {
        struct statx st;
        if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME | STATX_ATIME, &st) != 0)
            return false;
        const int64_t offset = currentOffsetSeconds();
        *hasBirth = (st.stx_mask & STATX_BTIME) != 0;
        *create = *hasBirth ? localFileTime(st.stx_btime, offset) : FILETIME();
        *modify = localFileTime(st.stx_mtime, offset);
        *access = localFileTime(st.stx_atime, offset);
        return true;
    }

    bool readOne(FILETIME *out, const std::string &path, Stamp which)
    {
        FILETIME stamps[3];
        bool hasBirth = false;
        if (!readStamps(path, &stamps[0], &stamps[1], &stamps[2], &hasBirth) || (which == Stamp::Create && !hasBirth))
            return false;
        if (out)
            *out = stamps[int(which)];
        return true;
    }

    bool dosDateTime(const FILETIME &fileTime, uint16_t *date, uint16_t *time)
    {
        const int64_t seconds = int64_t(ticksOf(fileTime) / ticksPerSecond) - secondsFrom1601To1970;
        const KvCivilTime civil = KvCivilTimeOf(seconds);
        if (civil.year < 1980 || civil.year > 2107 || !date || !time)
            return false;
        *date = uint16_t(((civil.year - 1980) << 9) | (civil.month << 5) | civil.day);
        *time = uint16_t((civil.hour << 11) | (civil.minute << 5) | (civil.second / 2));
        return true;
    }
} // namespace

std::shared_ptr<IKvFileTime> IKvFileTime::MallocFileTime(const std::string &path)
{
    return std::make_shared<KvFileTime>(path);
}

bool IKvFileTime::GetLocalCreateTime(FILETIME *out, const std::string &path)
{
    return readOne(out, path, Stamp::Create);
}

bool IKvFileTime::GetLastLocalModifyTime(FILETIME *out, const std::string &path)
{
    return readOne(out, path, Stamp::Modify);
}

bool IKvFileTime::GetLastLocalAccessTime(FILETIME *out, const std::string &path)
{
    return readOne(out, path, Stamp::Access);
}

int64_t IKvFileTime::UnixTimeFromFileTime(const FILETIME &fileTime)
{
    return int64_t(ticksOf(fileTime) - ticksAt1970) / ticksPerSecond; // division cuts toward zero
}

FILETIME IKvFileTime::UnixTimeToFileTime(const int64_t &seconds)
{
    // Unsigned arithmetic: the same bits as the signed count, without overflow being undefined.
    return fileTimeOf((uint64_t(seconds) + uint64_t(secondsFrom1601To1970)) * uint64_t(ticksPerSecond));
}

KvFileTime::KvFileTime(const std::string &path)
{
    bool hasBirth = false;
    if (!readStamps(path, &m_create, &m_modify, &m_access, &hasBirth)) {
        m_create = m_modify = m_access = FILETIME();
        IKvLogConfig::Printf(IKvLogConfig::LogWarning, "Failed to get file time %s", path.c_str());
    }
}

bool KvFileTime::CreateDosDateTime(uint16_t *date, uint16_t *time) const
{
    return dosDateTime(m_create, date, time);
}

bool KvFileTime::LastModifyDosDateTime(uint16_t *date, uint16_t *time) const
{
    return dosDateTime(m_modify, date, time);
}

bool KvFileTime::LastAccessDosDateTime(uint16_t *date, uint16_t *time) const
{
    return dosDateTime(m_access, date, time);
}
} // namespace Mirtavel
