#include "RenameNoReplace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int renameNoReplace(int fromFolder, const char *from, int toFolder, const char *to, RenameFallback fallback)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err == ENOTEMPTY)
        return EEXIST; // a folder's name taken by a folder, as some volumes say it
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    switch (fallback) {
    case RenameFallback::Refuse:
        return noSafeRename;
    case RenameFallback::HardLink:
        break;
    case RenameFallback::ReservedName: {
        struct stat st;
        if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
    }
    }
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
        const int linkErr = errno;
        return linkErr == EPERM || linkErr == EOPNOTSUPP || linkErr == ENOSYS ? noSafeRename : linkErr;
    }
    if (::unlinkat(fromFolder, from, 0) == 0)
        return 0;
    // The item would stand under both names: the new one goes again.
    const int unlinkErr = errno;
    ::unlinkat(toFolder, to, 0);
    return unlinkErr;
}
