#pragma once

// Helpers for tests that start and end processes. Tests only ever signal processes they started
// themselves: sleepers are copies of sleep under a name no other process has ("kvtest-sleeper-<pid>").
// Cases that kill by name, or that would signal everything should a guard fail, run isolated: in a new
// PID namespace, or, where that is refused, as uid 65534.

#include <QString>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KvTest
{
// A copy (not a link: the process name comes from the executable) of sleep at folder/name, mode 0755.
QString copySleeper(const QString &folder, const QString &name);
QString uniqueSleeperName(const QString &suffix = QString());

// posix_spawn of argv; the child leads a group of its own when ownGroup. -1 on failure.
pid_t spawnProcess(const std::vector<std::string> &argv, bool ownGroup = false);
// Reaps the child and returns its wait status; -1 when it is no child of ours.
int reap(pid_t pid);
// Ends a child that should still be running with SIGTERM and reaps it: true when SIGTERM was what ended
// it, false when something else (a stray SIGKILL or SIGINT) had ended it before.
bool endedBySigterm(pid_t pid);

// From /proc: state letter of a process ('\0' when gone), its parent and its process group.
char processState(pid_t pid);
pid_t parentOf(pid_t pid);
std::vector<pid_t> childrenOf(pid_t parent);
// Zombies whose parent is the given process; every test program ends by checking its own is 0.
int zombiesOf(pid_t parent);
// A live (not zombie) process whose group is pgid.
bool groupAlive(pid_t pgid);

// Polls until done() or about 20 s have passed; for waiting on other processes, never for timing.
bool waitUntil(const std::function<bool()> &done);

// Runs body in a forked child that is the first process of a new PID namespace with its own /proc and
// session, so a kill by name or a broken guard reaches nothing outside. Where namespaces are refused and
// we are root, the child runs as uid/gid 65534 instead, with a world-readable copy of the sleeper. The
// caller must be single-threaded (a scenario process). Returns body's result, or 77 when neither is
// possible. body gets the sleeper to use.
int runIsolated(const QString &sleeper, const std::function<int(const std::string &sleeper)> &body);
} // namespace KvTest
