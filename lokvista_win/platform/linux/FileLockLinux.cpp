#include "FileLock.h"

#include <QtGlobal>

#include <cerrno>

#include <sys/file.h>

namespace FileLock
{
int tryExclusive(int fd)
{
#ifdef LV_TEST_HOOKS
    // Tests meet a volume without locks without mounting one.
    if (qEnvironmentVariableIsSet("LV_TEST_NO_LOCKS"))
        return ENOLCK;
#endif
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool unavailable(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}
} // namespace FileLock
