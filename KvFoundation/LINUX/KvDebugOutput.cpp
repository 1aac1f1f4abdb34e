#include "KvDebugOutput.h"

#include <cerrno>
#include <unistd.h>

namespace Mirtavel
{
void KvDebugOutput(std::string_view bytes)
{
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}
} // namespace Mirtavel
