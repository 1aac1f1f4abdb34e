// Load-time cost of the foundation library: every process that links it makes its globals (three
// singletons, the shared block among them) before main. Starts a do-nothing program linked with
// KvFoundation2 and the same program linked with KvFoundation2's own libraries but not KvFoundation2,
// 50 times each, interleaved, and prints the medians and their difference; then the time of one
// AnyBrowserWasStarted, measured by the linked program (this one does not link the library, so it holds
// no block that would spare the programs the set-up of a first user).
#include "KvBench.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{
std::string besideMe(const char *argv0, const char *name)
{
    std::string path = argv0;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

bool run(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

int main(int argc, char **argv)
{
    const int starts = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string with = besideMe(argv[0], "bench_load_with");
    const std::string without = besideMe(argv[0], "bench_load_without");
    for (int i = 0; i < 3; ++i) { // page cache and dynamic loader caches warm for both
        if (!run({ with }) || !run({ without })) {
            std::fprintf(stderr, "bench_load: cannot run %s or %s\n", with.c_str(), without.c_str());
            return 1;
        }
    }
    const auto [withSeconds, withoutSeconds] = KvBench::interleaved(
        starts, [&] { run({ with }); }, [&] { run({ without }); });
    std::printf("load: with %.1f ms, without %.1f ms, difference %.1f ms (medians of %d starts; goal: difference "
                "<= 3 ms)\n",
        withSeconds * 1e3, withoutSeconds * 1e3, (withSeconds - withoutSeconds) * 1e3, starts);
    std::fflush(stdout);
    return run({ with, "--any-browser", "21" }) ? 0 : 1;
}
