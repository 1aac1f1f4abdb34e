// Load-time cost of the foundation library: every process that links it makes its globals (three
// singletons, the shared block among them) before main. Starts a do-nothing program linked with
// KvFoundation2 and the same program linked with KvFoundation2's own libraries but not KvFoundation2,
// 50 times each, interleaved, and prints the medians and their difference, beside the difference of the
// second program against itself (the noise of the run) and the processor time the starts took, which a
// loaded machine disturbs less than the wall clock. Then the time of one AnyBrowserWasStarted, measured
// by the linked program: this one does not link the library, so it holds no block that would spare the
// programs the set-up of a first user.
#include "KvBench.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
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

// The child's user and system time in seconds, or -1 when it did not run to a clean exit.
double run(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage {
    };
    while (wait4(pid, &status, 0, &usage) < 0) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
} // namespace

int main(int argc, char **argv)
{
    const int starts = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string with = besideMe(argv[0], "bench_load_with");
    const std::string without = besideMe(argv[0], "bench_load_without");
    for (int i = 0; i < 3; ++i) { // page cache and dynamic loader caches warm for both
        if (run({ with }) < 0 || run({ without }) < 0) {
            std::fprintf(stderr, "bench_load: cannot run %s or %s\n", with.c_str(), without.c_str());
            return 1;
        }
    }
    // Three series in rotating order: the second "without" is the same program again, so its distance to
    // the first is the noise of this run.
    std::vector<double> withTimes, withoutTimes, againTimes, withCpu, withoutCpu;
    for (int round = 0; round < starts; ++round) {
        for (int slot = 0; slot < 3; ++slot) {
            switch ((round + slot) % 3) {
            case 0:
                withTimes.push_back(KvBench::seconds([&] { withCpu.push_back(run({ with })); }));
                break;
            case 1:
                withoutTimes.push_back(KvBench::seconds([&] { withoutCpu.push_back(run({ without })); }));
                break;
            default:
                againTimes.push_back(KvBench::seconds([&] { run({ without }); }));
                break;
            }
        }
    }
    const double withMs = KvBench::median(withTimes) * 1e3;
    const double withoutMs = KvBench::median(withoutTimes) * 1e3;
    std::printf("load: with %.1f ms, without %.1f ms, difference %.1f ms (medians of %d starts; goal: difference "
                "<= 3 ms)\n",
        withMs, withoutMs, withMs - withoutMs, starts);
    std::printf("noise: without against itself, difference %.1f ms\n", KvBench::median(againTimes) * 1e3 - withoutMs);
    const double withCpuMs = KvBench::median(withCpu) * 1e3;
    const double withoutCpuMs = KvBench::median(withoutCpu) * 1e3;
    std::printf("processor time: with %.1f ms, without %.1f ms, difference %.1f ms\n", withCpuMs, withoutCpuMs,
        withCpuMs - withoutCpuMs);
    std::fflush(stdout);
    return run({ with, "--any-browser", "21" }) < 0 ? 1 : 0;
}
