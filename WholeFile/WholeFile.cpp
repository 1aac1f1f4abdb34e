// A file written whole: the temporary's name, its lock, the target's check, its making and its rename. The
// clean-up of what killed writers left is in WholeFile_leftovers.cpp.
#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wholefile
{
namespace
{
    constexpr size_t randomLength = 6;
    constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Free names tried for one temporary: six letters of 62 are taken by chance almost never.
    constexpr int nameAttempts = 100;
    // Times a clean-up elsewhere may take a fresh temporary before it is locked; it is made again then.
    constexpr int creationAttempts = 8;

    bool isLetter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    std::string randomLetters()
    {
        unsigned char bytes[randomLength];
        size_t got = 0;
        while (got < sizeof bytes) {
            const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
            if (n > 0)
                got += size_t(n);
            else if (errno != EINTR)
                break;
        }
        // Without the kernel's randomness a counter still makes names; O_EXCL keeps them from meeting.
        static std::atomic<unsigned> counter { unsigned(::getpid()) };
        for (size_t i = got; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(counter++ * 2654435761u >> 24);
        std::string text(randomLength, 'A');
        for (size_t i = 0; i < randomLength; ++i)
            text[i] = letters[bytes[i] % (sizeof letters - 1)];
        return text;
    }

    // The folder a path names its file in: "." for a bare name, "/" for one at the top.
    std::string folderOf(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    }

    void syncFolder(const std::string &folder)
    {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    // The temporary takes on what the file it replaces had: its owner and group where this process may give
    // them, and its permissions less the set-id bits, as its bytes are new. Set once it is locked, before a byte
    // is written, so it never lets anyone read what the old file did not.
    void takeOn(int fd, const struct stat &old)
    {
        struct stat own;
        if (::fstat(fd, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)
            && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid); // at least the group, where only that is ours to give
        ::fchmod(fd, old.st_mode & 0777);
    }

    // A new file under prefix in folder, locked; -1 with *error set. EWOULDBLOCK, or a file whose name is
    // already gone: a clean-up took it before it was locked (error EAGAIN, made again by the caller).
    int makeLocked(const std::string &stem, mode_t newMode, std::string *path, int *error)
    {
        int fd = -1;
        for (int attempt = 0; attempt < nameAttempts && fd < 0; ++attempt) {
            *path = stem + randomLetters();
            // Exclusive and never through a link; the umask takes its part of the mode, as for any new file.
            fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, newMode);
            if (fd < 0 && errno != EEXIST) {
                *error = errno;
                return -1;
            }
        }
        if (fd < 0) {
            *error = EEXIST;
            return -1;
        }
        const int lock = tryLock(fd);
        if (lock == EWOULDBLOCK) {
            ::close(fd); // goes with the clean-up that holds it
            *error = EAGAIN;
            return -1;
        }
        if (lock != 0 && !locksUnavailable(lock)) {
            ::unlink(path->c_str());
            ::close(fd);
            *error = lock;
            return -1;
        }
        // A clean-up that locked and removed it before this writer did leaves a file without a name.
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            *error = errno;
            ::unlink(path->c_str());
            ::close(fd);
            return -1;
        }
        if (st.st_nlink == 0) {
            ::close(fd);
            *error = EAGAIN;
            return -1;
        }
        return fd;
    }
} // namespace

std::string describe(int error)
{
    switch (error) {
    case readOnlyTarget:
        return "the file is read-only";
    case foreignLinkTarget:
        return "it is a link to a file of another user";
    case notRegularLinkTarget:
        return "it is a link to something other than a regular file";
    case notRegularTarget:
        return "it is not a regular file";
    case writtenShort:
        return "the file was not written completely";
    default:
        break;
    }
    // Only codes the C library has a name for have a text; for others strerror makes one up.
    const char *text = ::strerrorname_np(error) ? ::strerrordesc_np(error) : nullptr;
    if (!text || !*text)
        return "Unknown error code: " + std::to_string(error);
    return text;
}

std::string temporaryPrefix(const std::string &folder, const std::string &name, std::string_view mark)
{
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const size_t fixed = 2 + mark.size() + 1 + randomLength; // the dots, the mark and its dash, the letters
    const std::string tail = std::string(".").append(mark).append("-");
    if (name.size() + fixed <= size_t(limit))
        return "." + name + tail;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
    const size_t tagLength = std::strlen(tag);
    size_t keep = size_t(limit) > fixed + tagLength ? size_t(limit) - fixed - tagLength : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + name.substr(0, keep) + tag + tail;
}

bool isTemporaryName(std::string_view entry, std::string_view prefix)
{
    return entry.size() == prefix.size() + randomLength && entry.substr(0, prefix.size()) == prefix
        && std::all_of(entry.begin() + std::ptrdiff_t(prefix.size()), entry.end(), isLetter);
}

int tryLock(int fd)
{
#ifdef WHOLE_FILE_TEST_HOOKS
    // Tests meet a volume without locks without mounting one.
    if (std::getenv("WHOLE_FILE_TEST_NO_LOCKS"))
        return ENOLCK;
#endif
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool locksUnavailable(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

namespace
{
    // The refusal of a target whose status is st (or whose stat failed with the errno given), by its mode.
    int refusalOf(const std::string &target, const struct stat &st, int statError)
    {
        if (statError != 0)
            return statError == ENOENT ? 0 : statError;
        if (!S_ISREG(st.st_mode))
            return 0; // what else stands there is each writer's own to judge
        // The mode first: root passes every access check, yet a file nobody may write is not root's to replace.
        if ((st.st_mode & 0222) == 0)
            return readOnlyTarget;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno == EACCES || errno == EPERM ? readOnlyTarget : errno;
        return 0;
    }

    // The path the links from path lead to, each read as the kernel reads it (relative to the folder of the link);
    // path itself when it is no link. 0 or the errno: ELOOP past the kernel's own limit.
    int followLinks(std::string path, std::string *end)
    {
        constexpr int mostLinks = 40;
        for (int link = 0; link <= mostLinks; ++link) {
            char text[PATH_MAX];
            const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
            if (length < 0) {
                if (errno != EINVAL && errno != ENOENT) // EINVAL: no link; ENOENT: a dangling link's end
                    return errno;
                *end = std::move(path);
                return 0;
            }
            if (size_t(length) == sizeof text)
                return ENAMETOOLONG;
            const std::string next(text, size_t(length));
            path = !next.empty() && next.front() == '/' ? next : folderOf(path) + "/" + next;
        }
        return ELOOP;
    }

    // The file a write of target replaces, by the rule links gives, with its status (or the errno of its stat):
    // target itself, or the end of the links from there, named through its folder's real path. 0 or the refusal.
    int resolve(const std::string &target, Links links, std::string *file, struct stat *st, int *statError)
    {
        *file = target;
        if (::lstat(target.c_str(), st) != 0) {
            *statError = errno;
            return 0;
        }
        *statError = 0;
        if (!S_ISLNK(st->st_mode))
            return 0;
        if (links == Links::Refuse)
            return ELOOP;
        std::string end;
        if (const int error = followLinks(target, &end))
            return error;
        if (::lstat(end.c_str(), st) != 0) {
            *statError = errno;
            if (*statError != ENOENT)
                return *statError;
        } else if (!S_ISREG(st->st_mode)) {
            return S_ISLNK(st->st_mode) ? ELOOP : notRegularLinkTarget; // a link made meanwhile
        } else if (st->st_uid != ::geteuid()) {
            return foreignLinkTarget;
        }
        // Where the folder is there to name; a folder that is not makes the temporary fail as it should.
        const size_t slash = end.rfind('/');
        char real[PATH_MAX];
        if (slash != std::string::npos && ::realpath(folderOf(end).c_str(), real))
            end = std::string(real) + (real[1] == '\0' ? "" : "/") + end.substr(slash + 1);
        *file = std::move(end);
        return 0;
    }
} // namespace

int checkTarget(const std::string &target, Links links)
{
    std::string file;
    struct stat st;
    int statError = 0;
    if (const int refused = resolve(target, links, &file, &st, &statError))
        return refused;
    return refusalOf(file, st, statError);
}

Temporary::Temporary(Temporary &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_target(std::move(other.m_target))
{
}

Temporary &Temporary::operator=(Temporary &&other) noexcept
{
    if (this != &other) {
        discard(*this);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_target = std::move(other.m_target);
    }
    return *this;
}

Temporary::~Temporary()
{
    discard(*this);
}

int create(const std::string &target, Links links, std::string_view mark, mode_t newMode, Temporary *made,
    std::vector<std::string> *removed)
{
    discard(*made);
    std::string file;
    struct stat old;
    int statError = 0;
    if (const int refused = resolve(target, links, &file, &old, &statError))
        return refused;
    const size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty())
        return EISDIR; // a path that ends in a separator names a folder
    if (const int refused = refusalOf(file, old, statError))
        return refused;
    const bool replacing = statError == 0 && S_ISREG(old.st_mode);
    const std::string folder = folderOf(file);
    const std::string prefix = temporaryPrefix(folder, name, mark);
    std::vector<std::string> gone = removeLeftovers(folder, prefix);
    if (removed)
        removed->insert(removed->end(), gone.begin(), gone.end());
    const std::string stem = folder + (folder.back() == '/' ? "" : "/") + prefix;
    int error = EAGAIN;
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        std::string path;
        const int fd = makeLocked(stem, newMode, &path, &error);
        if (fd < 0 && error == EAGAIN)
            continue;
        if (fd < 0)
            return error;
        if (replacing)
            takeOn(fd, old);
        made->m_fd = fd;
        made->m_path = std::move(path);
        made->m_target = std::move(file);
        return 0;
    }
    return error;
}

int writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        length -= size_t(n);
    }
    return 0;
}

int commit(Temporary &temporary)
{
    if (temporary.m_fd < 0)
        return EBADF;
    // On the disk before it has the target's name: a crash never leaves a target with a hole in it.
    int error = ::fsync(temporary.m_fd) == 0 ? 0 : errno;
    if (error == 0) {
        struct stat st;
        error = refusalOf(temporary.m_target, st, ::stat(temporary.m_target.c_str(), &st) == 0 ? 0 : errno);
    }
    if (error == 0 && ::rename(temporary.m_path.c_str(), temporary.m_target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        discard(temporary);
        return error;
    }
    syncFolder(folderOf(temporary.m_target));
    // In place, its bytes on disk: closing only lets go of the lock.
    ::close(std::exchange(temporary.m_fd, -1));
    return 0;
}

void discard(Temporary &temporary)
{
    if (temporary.m_fd < 0)
        return;
    // Only while the name still names this very file: whatever took the name meanwhile is not ours to remove.
    struct stat own;
    struct stat named;
    if (::fstat(temporary.m_fd, &own) == 0 && ::lstat(temporary.m_path.c_str(), &named) == 0
        && own.st_dev == named.st_dev && own.st_ino == named.st_ino)
        ::unlink(temporary.m_path.c_str());
    ::close(std::exchange(temporary.m_fd, -1));
}
} // namespace wholefile
