/*
 * Starts, inspects and ends real processes for tests on Linux, and can run a test body apart from
 * the rest of the system. The inspecting functions read /proc anew on each call, so an answer is a
 * snapshot, and waitUntil is there to poll for a change. A spawned process is the caller's child
 * and stays a zombie until reap collects it. runIsolated tries new PID and mount namespaces first
 * and falls back to an unprivileged user; the result comes back as an exit code, either the body's
 * own or one from 70 to 77 for a setup that failed or was skipped.
 */
#include "KvProcessTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace KvTest
{
namespace
{
    // The defaults stand for a process that is gone or unreadable: state 0 and ids of -1, which
    // match no real process.
    struct StatFields {
        char state = 0;
        pid_t parent = -1;
        pid_t group = -1;
    };

    StatFields readStat(pid_t pid)
    {
        StatFields fields;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return fields;
        const QByteArray text = file.readAll();
        // The program's name stands in parentheses and may itself hold spaces or a closing
        // parenthesis. In "12 (a) b) S 1 12" only the last one leads to state S, parent 1 and
        // group 12.
        const int close = text.lastIndexOf(')');
        if (close < 0)
            return fields;
        int parent = -1, group = -1;
        char state = 0;
        if (std::sscanf(text.constData() + close + 1, " %c %d %d", &state, &parent, &group) == 3) {
            fields.state = state;
            fields.parent = parent;
            fields.group = group;
        }
        return fields;
    }

    std::vector<pid_t> allPids()
    {
        std::vector<pid_t> pids;
        if (DIR *proc = ::opendir("/proc")) {
            while (const dirent *entry = ::readdir(proc)) {
                char *end = nullptr;
                const long pid = std::strtol(entry->d_name, &end, 10);
                // Only names made of digits throughout are processes: "12" passes, while "self"
                // stops at its first letter.
                if (*end == '\0' && pid > 0)
                    pids.push_back(static_cast<pid_t>(pid));
            }
            ::closedir(proc);
        }
        return pids;
    }
} // namespace

QString uniqueSleeperName(const QString &suffix)
{
    return QStringLiteral("kvtest-sleeper-%1%2").arg(QCoreApplication::applicationPid()).arg(suffix);
}

// Returns an empty string when there is no sleep program or the copy fails. An older file of that
// name goes first because QFile::copy does not overwrite, and the mode 0755 lets other users run
// the copy.
QString copySleeper(const QString &folder, const QString &name)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    if (sleep.isEmpty() || !QFile::copy(QFileInfo(sleep).canonicalFilePath(), target))
        return QString();
    ::chmod(QFile::encodeName(target).constData(), 0755);
    return target;
}

pid_t spawnProcess(const std::vector<std::string> &argv, bool ownGroup)
{
    std::vector<char *> args;
    // The pointers borrow the strings in argv, which outlive the call. argv must not be empty, as
    // its first entry is the program's path; PATH is not searched.
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // An ignored signal stays ignored across exec, so both are set back to their default action;
    // otherwise a child might survive the SIGTERM that endedBySigterm sends.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        // 0 makes the child the leader of a new group whose id is its own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

int reap(pid_t pid)
{
    int status = 0;
    pid_t got;
    // A signal handler can interrupt the wait, which is no failure, so it is tried again. The
    // result is the raw wait status, not an exit code.
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
    return got == pid ? status : -1;
}

bool endedBySigterm(pid_t pid)
{
    ::kill(pid, SIGTERM);
    // Blocks until the process ends and collects it, so the pid must not be used afterwards. One
    // that catches the signal and exits by itself gives false.
    const int status = reap(pid);
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

char processState(pid_t pid)
{
    return readStat(pid).state;
}

pid_t parentOf(pid_t pid)
{
    return readStat(pid).parent;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const pid_t pid : allPids())
        if (readStat(pid).parent == parent)
            children.push_back(pid);
    return children;
}

int zombiesOf(pid_t parent)
{
    int count = 0;
    for (const pid_t pid : allPids()) {
        const StatFields fields = readStat(pid);
        if (fields.parent == parent && fields.state == 'Z')
            ++count;
    }
    return count;
}

bool groupAlive(pid_t pgid)
{
    for (const pid_t pid : allPids()) {
        const StatFields fields = readStat(pid);
        // A zombie keeps its group id until it is reaped, so a group with nothing else left counts
        // as dead.
        if (fields.group == pgid && fields.state != 'Z' && fields.state != 0)
            return true;
    }
    return false;
}

bool waitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace
{
    // In the namespace's first process: private mounts first, so the fresh /proc is seen by this namespace
    // alone; then a session of our own, so group signals sent in here name groups that live in here.
    [[noreturn]] void runAsFirstProcess(const std::function<int(const std::string &)> &body, const std::string &sleeper)
    {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            std::perror("mount");
            std::_Exit(70);
        }
        ::setsid();
        const int result = body(sleeper);
        // _Exit does not flush the streams, so the body's output would be lost without this.
        std::fflush(stdout);
        std::_Exit(result);
    }

    int exitCodeOf(int status, int otherwise)
    {
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : otherwise;
    }
} // namespace

int runIsolated(const QString &sleeper, const std::function<int(const std::string &sleeper)> &body)
{
    const std::string sleeperPath = QFile::encodeName(sleeper).toStdString();
    // unshare in a child of its own: a process that has unshared its PID namespace can start no more
    // threads, which the sanitizers' exit checks need. 76 there means namespaces are refused.
    const pid_t unshared = ::fork();
    if (unshared == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            std::_Exit(76);
        // unshare moves only later children into the new PID namespace, so it takes another fork
        // to get its first process.
        const pid_t first = ::fork();
        if (first == 0)
            runAsFirstProcess(body, sleeperPath);
        std::_Exit(first < 0 ? 71 : exitCodeOf(reap(first), 72));
    }
    const int result = unshared < 0 ? 76 : exitCodeOf(reap(unshared), 72);
    // 76 is reserved for refused namespaces, so a body must not return it: it would be run again
    // by the fallback.
    if (result != 76)
        return result;
    if (::geteuid() != 0) {
        std::printf("no PID namespace and not root: isolated cases skipped\n");
        return 77;
    }
    // No namespaces: run as nobody, with a sleeper that nobody may run.
    char folder[] = "/tmp/kvtest-XXXXXX";
    if (!::mkdtemp(folder))
        return 73;
    ::chmod(folder, 0755);
    const QString copy = copySleeper(QString::fromLocal8Bit(folder), QFileInfo(sleeper).fileName());
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The user id goes last, because after giving it up the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(74);
        const int result = body(QFile::encodeName(copy).toStdString());
        std::fflush(stdout);
        std::_Exit(result);
    }
    const int status = child > 0 ? reap(child) : -1;
    // rmdir removes only an empty folder, so the copy has to go first.
    QFile::remove(copy);
    ::rmdir(folder);
    return exitCodeOf(status, 75);
}
} // namespace KvTest
