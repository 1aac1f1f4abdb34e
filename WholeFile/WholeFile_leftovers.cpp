// What killed writers left: a marked temporary or private folder nobody holds goes, and nothing else. A live
// writer holds its own; another user's, a link, a FIFO or a name of any other form is never touched.
#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wholefile
{
namespace
{
    // The entries of the folder open at folder: listed through its descriptor, never by its name again, which
    // another folder may have taken meanwhile.
    DIR *listing(int folder)
    {
        const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return nullptr;
        DIR *dir = ::fdopendir(copy);
        if (!dir)
            ::close(copy);
        return dir;
    }

    bool isDot(const char *name)
    {
        return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    }

    // Every entry of the open folder, holder last; false (nothing removed) when one is not a regular file: the
    // folder then holds what no writer of ours put there, and stays.
    bool removeFiles(int folder)
    {
        DIR *dir = listing(folder);
        if (!dir)
            return false;
        std::vector<std::string> names;
        bool onlyFiles = true;
        while (const dirent *entry = ::readdir(dir)) {
            if (isDot(entry->d_name))
                continue;
            struct stat st;
            if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
                onlyFiles = false;
                break;
            }
            if (std::strcmp(entry->d_name, holderName) != 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        if (!onlyFiles)
            return false;
        for (const std::string &name : names)
            ::unlinkat(folder, name.c_str(), 0);
        ::unlinkat(folder, holderName, 0);
        return true;
    }

    bool sameItem(int parent, const char *entry, const struct stat &opened, int flags)
    {
        struct stat named;
        return ::fstatat(parent, entry, &named, flags) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino;
    }
} // namespace

std::vector<std::string> removeLeftovers(const std::string &folder, const std::string &prefix, Kind kind)
{
    std::vector<std::string> removed;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return removed;
    std::vector<std::string> marked;
    DIR *dir = listing(fd);
    while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
        if (isTemporaryName(entry->d_name, prefix))
            marked.emplace_back(entry->d_name);
    }
    if (dir)
        ::closedir(dir);
    // Each is opened as the kind wanted, never through a link: anything else stays.
    for (const std::string &name : marked) {
        if (kind == Kind::Folder ? removeFolderIfAbandoned(fd, name.c_str()) : removeIfAbandoned(fd, name.c_str()))
            removed.push_back(name);
    }
    ::close(fd);
    return removed;
}

bool removeIfAbandoned(int folder, const char *entry)
{
    const int fd = ::openat(folder, entry, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    // Unlinked only while locked, and only the very file that was locked, not what took its name meanwhile.
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
        && tryLock(fd) == 0 && sameItem(folder, entry, opened, AT_SYMLINK_NOFOLLOW)
        && ::unlinkat(folder, entry, 0) == 0;
    ::close(fd);
    return removed;
}

int createFolder(const std::string &parent, const std::string &prefix, WorkFolder *made)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = parent + (parent.back() == '/' ? "" : "/") + prefix + "XXXXXX";
        if (!::mkdtemp(path.data()))
            return errno;
        // Exclusive: a clean-up that met the folder empty has removed it, and another is made.
        const int holder = ::open(
            (path + "/" + holderName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (holder < 0) {
            if (errno == ENOENT)
                continue;
            const int error = errno;
            ::rmdir(path.c_str());
            return error;
        }
        const int lock = tryLock(holder);
        struct stat st;
        if (lock == EWOULDBLOCK || (::fstat(holder, &st) == 0 && st.st_nlink == 0)) {
            ::close(holder); // taken by a clean-up, which removes it
            continue;
        }
        if (lock != 0 && !locksUnavailable(lock)) {
            made->holder = holder;
            made->path = path;
            removeFolder(*made);
            return lock;
        }
        made->holder = holder;
        made->path = std::move(path);
        return 0;
    }
    return EAGAIN;
}

void removeFolder(WorkFolder &folder)
{
    if (folder.holder < 0)
        return;
    const int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (removeFiles(fd))
            ::rmdir(folder.path.c_str());
        ::close(fd);
    }
    ::close(folder.holder);
    folder.holder = -1;
}

bool removeFolderIfAbandoned(int parent, const char *entry)
{
    const int fd = ::openat(parent, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && opened.st_uid == ::geteuid()) {
        const int holder = ::openat(fd, holderName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat held;
        if (holder < 0) {
            // Left between its making and its holder's: empty, or not ours. A writer that is at that very step
            // finds its folder gone, and makes another.
            removed = errno == ENOENT && sameItem(parent, entry, opened, AT_SYMLINK_NOFOLLOW)
                && ::unlinkat(parent, entry, AT_REMOVEDIR) == 0;
        } else if (::fstat(holder, &held) == 0 && S_ISREG(held.st_mode) && tryLock(holder) == 0 && removeFiles(fd)
            && sameItem(parent, entry, opened, AT_SYMLINK_NOFOLLOW)) {
            removed = ::unlinkat(parent, entry, AT_REMOVEDIR) == 0;
        }
        if (holder >= 0)
            ::close(holder);
    }
    ::close(fd);
    return removed;
}
} // namespace wholefile
