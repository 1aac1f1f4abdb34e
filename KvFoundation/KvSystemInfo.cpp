// IKvSystemInfo's statics: the load-time singleton and the size texts.
#include "KvGlobals.h"
#include "LINUX/KvSystemInfoLinux.h"

#include <Mirtavel/IKvSystemInfo.h>

#include <locale>
#include <sstream>
#include <stdexcept>

namespace Mirtavel
{
std::shared_ptr<const IKvSystemInfo> IKvSystemInfo::Shared()
{
    return KvGlobals::SystemInfo();
}

std::string IKvSystemInfo::FormatSize(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    // The quotient of a size of 2 EiB or more in GB no longer fits 32 bits: it is cut to 64.
    const double value = static_cast<double>(bytes);
    const char *unit = "GB";
    double quotient = value * (1.0 / 1073741824.0);
    if (bytes < 1048576) {
        unit = "KB";
        quotient = value * (1.0 / 1024.0);
    } else if (bytes < 1073741824) {
        unit = "MB";
        quotient = value * (1.0 / 1048576.0);
    }
    return std::to_string(static_cast<int64_t>(quotient)) + " " + unit + "(" + FormatWithCommas(bytes) + " bytes)";
}

std::string IKvSystemInfo::FormatWithCommas(int64_t value)
{
    std::ostringstream stream;
    // The user's locale may name one that is not installed, and then cannot be made: the C locale's
    // digits stand in, so no exception leaves the library.
    try {
        stream.imbue(std::locale(""));
    } catch (const std::runtime_error &) {
        stream.imbue(std::locale::classic());
    }
    stream << std::fixed << static_cast<long long>(value);
    return stream.str();
}

std::string IKvSystemInfo::FormatPhysicalMemorySize() const
{
    return FormatSize(static_cast<int64_t>(PhysicalMemorySize()));
}
} // namespace Mirtavel
