#include "KvSystemFiles.h"

#include "KvPosixFile.h"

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
    text->assign(limit, '\0');
    size_t got = 0;
    const int error = KvReadFully(file.fd(), text->data(), limit, &got);
    text->resize(got);
    return error == 0;
}
} // namespace Mirtavel
