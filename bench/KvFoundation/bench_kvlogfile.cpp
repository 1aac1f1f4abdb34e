// bench_kvlogfile: lines per second into the log file, from 1 and from 8 threads, against the floor of
// the same lines appended by an open-append-close loop under one mutex, in the same run.
#include "KvBench.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Mirtavel;

namespace
{
constexpr int linesPerRound = 20000;

std::mutex floorMutex;

// What the log does per line, without the library: the time, the line with CR LF, one append.
void floorLine(const std::string &path, int thread, int line)
{
    char stamp[64];
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%c", &local);
    char text[256];
    const int length
        = snprintf(text, sizeof text, "[%s Info] thread %d line %d of the benchmark\r\n", stamp, thread, line);
    const std::lock_guard<std::mutex> guard(floorMutex);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, text, size_t(length));
        ::close(fd);
    }
}

void onThreads(int threads, const std::function<void(int, int)> &line)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < linesPerRound / threads; ++i)
                line(t, i);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
}
} // namespace

int main()
{
    QTemporaryDir folder;
    if (!folder.isValid() || !IKvLogConfig::InitializeLogConfig(folder.path().toStdString(), false))
        return 1;
    const std::string floorPath = folder.filePath("floor.log").toStdString();
    for (int threads : { 1, 8 }) {
        const auto [library, floor] = KvBench::interleaved(
            7,
            [&] {
                onThreads(
                    threads, [](int t, int i) { IKvLogConfig::Info("thread %d line %d of the benchmark", t, i); });
            },
            [&] { onThreads(threads, [&](int t, int i) { floorLine(floorPath, t, i); }); });
        std::printf("log lines per second on %d thread%s: library %.0f, open-append-close floor %.0f (medians of 7, "
                    "interleaved)\n",
            threads, threads == 1 ? "" : "s", linesPerRound / library, linesPerRound / floor);
        std::printf("log-file ratio on %d thread%s %.3f\n", threads, threads == 1 ? "" : "s", library / floor);
    }
    return 0;
}
