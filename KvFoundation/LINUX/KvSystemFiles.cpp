/*
 * Supplies the root prefix for system files and reads small files whole into a string. Reading
 * goes through KvReadFully, with KvPosixFile closing the descriptor on every return.
 */
#include "KvSystemFiles.h"

#include "KvPosixFile.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>

namespace Mirtavel
{
std::string KvSystemRoot()
{
#ifdef KV_TEST_HOOKS
    if (const char *root = std::getenv("KV_SYSTEM_ROOT"))
        return root;
#endif
    return std::string();
}

bool KvReadSmallFile(const std::string &path, std::string *text, size_t limit)
{
    KvPosixFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        return false;
    // In steps, so that a generous limit costs nothing for a small file.
    constexpr size_t step = 64 * 1024;
    text->clear();
    while (text->size() < limit) {
        const size_t before = text->size();
        // A limit of 100 KiB is read as 64 and then 36; a longer file is cut there and still
        // counts as success.
        const size_t wanted = std::min(step, limit - before);
        text->resize(before + wanted);
        size_t got = 0;
        const int error = KvReadFully(file.fd(), text->data() + before, wanted, &got);
        text->resize(before + got);
        if (error != 0)
            return false;
        // KvReadFully comes back short without an error only at end of file.
        if (got < wanted)
            break;
    }
    return true;
}
} // namespace Mirtavel
