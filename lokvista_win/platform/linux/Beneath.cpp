#include "Beneath.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// openat2 where the kernel has it; glibc 2.36 has no wrapper. Cleared for good once the kernel, or a sandbox's
// filter, refuses it.
std::atomic_bool byKernel { true };

constexpr quint64 noLinks = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

int openat2Resolving(int root, const char *relative, int flags, quint64 resolve)
{
    open_how how {};
    how.flags = quint64(flags);
    how.resolve = resolve;
    // EAGAIN: a rename elsewhere on the file system raced the lookup; it is asked again a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = ::syscall(SYS_openat2, root, relative, &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN)
            return int(fd);
    }
    return -1;
}

// The folders on the way are only passed through: a path descriptor needs their search permission alone, as the
// kernel's own lookup does, so a folder the user may search but not read (0711) is no obstacle. With O_NOFOLLOW
// and O_DIRECTORY a link there fails with ENOTDIR, like a file: linkOnTheWay tells the two apart.
constexpr int wayFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One name at a time, none of them followed when it is a link; the last one opened with flags.
Fd openEach(int root, const char *relative, int flags)
{
    Fd current; // the folder reached so far, once it is no longer root
    const char *name = relative;
    for (;;) {
        const char *slash = std::strchr(name, '/');
        const QByteArray part = slash ? QByteArray(name, qsizetype(slash - name)) : QByteArray(name);
        if (part.isEmpty() || part == "." || part == "..") {
            errno = EINVAL; // anything else could climb out
            return Fd();
        }
        Fd next(::openat(current.isOpen() ? current.get() : root, part.constData(), slash ? wayFlags : flags));
        if (!next.isOpen() || !slash)
            return next;
        current = std::move(next);
        name = slash + 1;
    }
}

// -2 where the kernel's openat2 cannot answer (and the plain way must), else what it gave.
int byOpenat2(int root, const char *path, int flags, quint64 resolve)
{
    if (!byKernel.load(std::memory_order_relaxed))
        return -2;
    const int fd = openat2Resolving(root, path, flags, resolve);
    if (fd >= 0)
        return fd;
    // ENOSYS: an older kernel; EPERM: a sandbox's filter; E2BIG or EINVAL: flags this kernel lacks. EAGAIN
    // that would not end: the plain way below has no such retry.
    if (errno != ENOSYS && errno != EPERM && errno != E2BIG && errno != EINVAL && errno != EAGAIN)
        return -1;
    if (errno != EAGAIN)
        byKernel = false;
    return -2;
}

// One lookup below root, by the kernel's openat2 or else one name at a time; path is below PATH_MAX bytes.
Fd openShort(int root, const char *relative, int flags)
{
    const int fd = byOpenat2(root, relative, flags, RESOLVE_BENEATH | noLinks);
    return fd != -2 ? Fd(fd) : openEach(root, relative, flags);
}

// The kernel takes no path of PATH_MAX bytes or more in one lookup (ENAMETOOLONG), though a walk reaches files
// far deeper. Such a path goes in steps: the folder up to the last '/' that keeps a step below PATH_MAX is opened
// by the same rules (no link, no climbing) and only passed through, and the rest is looked up beneath it. *path
// moves past the steps taken and *at to the folder reached, which *step holds (*at stays root where no step was
// needed). False, with errno, where a step failed.
bool stepCloser(const char **path, int *at, Fd *step)
{
    size_t length = std::strlen(*path);
    while (length >= size_t(PATH_MAX)) {
        const void *found = ::memrchr(*path, '/', size_t(PATH_MAX) - 1);
        const char *cut = static_cast<const char *>(found);
        if (!cut || cut == *path) {
            errno = ENAMETOOLONG; // no name on the way ends within a step: no folder lies there
            return false;
        }
        Fd next = openShort(*at, QByteArray(*path, qsizetype(cut - *path)).constData(), wayFlags);
        if (!next.isOpen())
            return false;
        *step = std::move(next);
        *at = step->get();
        length -= size_t(cut + 1 - *path);
        *path = cut + 1;
    }
    return true;
}

// An absolute path below PATH_MAX bytes, without following a link. An absolute lookup starts at the process's
// root, where one beneath a descriptor of "/" would: with no ".." to climb, refusing the links is all "beneath"
// adds, and the open and close of "/" are saved.
Fd fromTop(const char *absolute, int flags)
{
    const int fd = byOpenat2(AT_FDCWD, absolute, flags, noLinks);
    if (fd != -2)
        return Fd(fd);
    const Fd slash(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return slash.isOpen() ? openEach(slash.get(), absolute + 1, flags) : Fd();
}

// The folder an absolute path (not "/" itself) names, from the top: a path too long for one lookup is reached in
// a first step from the top and the rest beneath the folder it reached.
Fd folderFromTop(const QByteArray &absolute, int flags)
{
    if (absolute.size() < PATH_MAX)
        return fromTop(absolute.constData(), flags);
    const char *cut = static_cast<const char *>(::memrchr(absolute.constData(), '/', size_t(PATH_MAX) - 1));
    if (cut == absolute.constData()) {
        errno = ENAMETOOLONG;
        return Fd();
    }
    const Fd first
        = fromTop(QByteArray(absolute.constData(), qsizetype(cut - absolute.constData())).constData(), wayFlags);
    return first.isOpen() ? beneath::open(first.get(), cut + 1, flags) : Fd();
}
} // namespace

Fd beneath::open(int root, const char *relative, int flags)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (relative[0] == '\0')
        return Fd(::openat(root, ".", (flags & ~O_NOFOLLOW) | O_DIRECTORY));
    Fd step;
    int at = root;
    if (!stepCloser(&relative, &at, &step))
        return Fd();
    return openShort(at, relative, flags);
}

Fd beneath::openFolder(int root, const char *relative)
{
    return open(root, relative, folderFlags);
}

bool beneath::isPlainPath(QByteArrayView path)
{
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return false;
    // Each name runs from just past a '/' to the next one.
    for (qsizetype start = 1; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView name = path.sliced(start, end - start);
        if (name.isEmpty() || name == "." || name == ".." || name.contains('\0'))
            return false;
        start = end + 1;
    }
    return true;
}

Fd beneath::openFolderOf(QByteArrayView path, int flags, int root, qsizetype rootLength)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (!isPlainPath(path) || rootLength < 0 || rootLength > slash || path.at(rootLength) != '/'
        || (root == AT_FDCWD && rootLength != 0)) {
        errno = EINVAL;
        return Fd();
    }
    flags |= O_DIRECTORY;
    // The folder's own names below root; empty where the item lies right in root.
    const QByteArray below
        = slash > rootLength ? path.sliced(rootLength + 1, slash - rootLength - 1).toByteArray() : QByteArray();
    Fd folder;
    if (root != AT_FDCWD)
        folder = open(root, below.constData(), flags);
    else if (slash == 0)
        folder = Fd(::open("/", flags | O_CLOEXEC));
    else
        folder = folderFromTop(path.first(slash).toByteArray(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (!folder.isOpen() && errno == ENOTDIR) {
        const Fd top(root == AT_FDCWD ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
        const int from = root == AT_FDCWD ? top.get() : root;
        errno = from >= 0 && linkOnTheWay(from, below.constData()) ? ELOOP : ENOTDIR;
    }
    return folder;
}

bool beneath::linkOnTheWay(int root, const char *relative)
{
    const QList<QByteArray> parts = QByteArray(relative).split('/');
    Fd current; // the folder reached so far, once it is no longer root
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const int at = current.isOpen() ? current.get() : root;
        struct stat st;
        if (::fstatat(at, parts.at(i).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(st.st_mode))
            return true;
        if (!S_ISDIR(st.st_mode) || i + 1 == parts.size())
            return false;
        current = Fd(::openat(at, parts.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!current.isOpen())
            return false;
    }
    return false;
}
