/*
 * Reads /proc to list processes, name them and find their parents. KvVisitProcesses takes each
 * numeric entry and names it from its exe link through KvExecutableOf, falling back to the status
 * file when that gives nothing. KvParentOf parses the stat file by itself. Nothing is cached, so a
 * process may exit between two reads; its entry is then skipped or the call reports failure.
 */
#include "KvProcTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    // A failed read ends the text just as end of file does, and the result is still true. Callers
    // therefore check the content: the stat of a process that has just exited may come back empty.
    bool readSmallFile(const std::string &path, std::string *text)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[4096];
        text->clear();
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text->append(buffer, static_cast<size_t>(got));
        }
        ::close(fd);
        return true;
    }

    // "Name:\tbash\n" has its value at 6 and its newline at 10, so four characters are returned.
    std::string statusName(uint32_t pid)
    {
        std::string status;
        if (!readSmallFile("/proc/" + std::to_string(pid) + "/status", &status))
            return std::string();
        if (status.compare(0, 5, "Name:") != 0)
            return std::string();
        std::string::size_type start = status.find_first_not_of(" \t", 5);
        const std::string::size_type end = status.find('\n');
        if (start == std::string::npos || start > end)
            return std::string();
        return status.substr(start, end - start);
    }

    bool parsePid(const char *text, uint32_t *pid)
    {
        // Turns away names such as "self", and also the sign, blank or leading zero that strtoul
        // would accept.
        if (*text < '1' || *text > '9')
            return false;
        char *end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        // An overflowing number comes back as ULONG_MAX and fails this range check too.
        if (*end != '\0' || value > 0xFFFFFFFEul)
            return false;
        *pid = static_cast<uint32_t>(value);
        return true;
    }
} // namespace

std::string KvExecutableOf(uint32_t pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0)
        return std::string();
    target.resize(static_cast<size_t>(length));
    static const std::string deleted = " (deleted)";
    // Linux adds this mark once the running file has been unlinked, for instance by an upgrade;
    // left on, it would become part of the process name.
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return target;
}

int KvVisitProcesses(const std::function<bool(const KvProcEntry &)> &visitor)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return errno;
    // One entry serves the whole walk, so a visitor must copy what it wants to keep.
    KvProcEntry entry;
    while (const dirent *item = ::readdir(proc)) {
        if (!parsePid(item->d_name, &entry.pid))
            continue;
        const std::string path = KvExecutableOf(entry.pid);
        if (!path.empty()) {
            const auto slash = path.rfind('/');
            entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
            entry.fromExecutable = true;
        } else {
            entry.fromExecutable = false;
            // Kernel threads have no executable, and other users' processes may hide theirs.
            entry.name = statusName(entry.pid);
            if (entry.name.empty())
                continue; // gone meanwhile
        }
        if (!visitor(entry))
            break;
    }
    ::closedir(proc);
    return 0;
}

long KvParentOf(uint32_t pid)
{
    std::string stat;
    if (!readSmallFile("/proc/" + std::to_string(pid) + "/stat", &stat))
        return -1;
    // The command name in parentheses may hold anything, ")" included: fields start after the last one.
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    const char *fields = stat.c_str() + close + 1; // " S PPID ..."
    char state = 0;
    long parent = -1;
    // "42 (a) b) S 7" leaves " S 7" after the last parenthesis, giving parent 7.
    if (std::sscanf(fields, " %c %ld", &state, &parent) != 2)
        return -1;
    return parent;
}
} // namespace Mirtavel
