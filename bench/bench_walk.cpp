// Walks a tree with the scan's first stage and measures how long it takes until every file has reached
// the receiving thread, filed by size as the scan controller files it.
//
//   bench_walk ROOT [--repeat N] [--floor | --read-floor]
//
// Prints one line per run, then the median, files per second and the peak resident memory.
// --floor times the plainest parallel walk instead: as many threads as the process may use share one queue
// of folders, list each with readdir and fstatat and count the regular files, with no strings, filters or
// hand-over. --read-floor adds reading and hashing every byte of every file (XXH3, 1 MiB reads, the same
// threads): what no whole-content scan can beat.

#include "TFileScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace
{
struct Found {
    qint64 size;
    QString path;
    int driveType;
};

struct FloorWalk {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    int active = 0;
    bool done = false;
    std::vector<std::string> files; // only with reading
    qint64 fileCount = 0;
    qint64 byteCount = 0;
};

void floorWorker(FloorWalk &walk, bool keepPaths)
{
    std::vector<std::string> subfolders;
    std::vector<std::string> files;
    qint64 count = 0;
    qint64 bytes = 0;
    for (;;) {
        std::string folder;
        {
            std::unique_lock<std::mutex> lock(walk.mutex);
            walk.wake.wait(lock, [&] { return !walk.queue.empty() || walk.done; });
            if (walk.queue.empty())
                break;
            folder = std::move(walk.queue.front());
            walk.queue.pop_front();
            ++walk.active;
        }
        if (DIR *dir = ::opendir(folder.c_str())) {
            const int fd = ::dirfd(dir);
            while (const dirent *entry = ::readdir(dir)) {
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    subfolders.push_back(folder + '/' + name);
                } else if (S_ISREG(st.st_mode)) {
                    ++count;
                    bytes += st.st_size;
                    if (keepPaths)
                        files.push_back(folder + '/' + name);
                }
            }
            ::closedir(dir);
        }
        std::lock_guard<std::mutex> lock(walk.mutex);
        for (std::string &sub : subfolders)
            walk.queue.push_back(std::move(sub));
        if (!subfolders.empty())
            walk.wake.notify_all();
        subfolders.clear();
        if (--walk.active == 0 && walk.queue.empty()) {
            walk.done = true;
            walk.wake.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(walk.mutex);
    walk.fileCount += count;
    walk.byteCount += bytes;
    std::move(files.begin(), files.end(), std::back_inserter(walk.files));
}

// Returns the files found; with read, every byte of them has been read and hashed.
qint64 floorRun(const QStringList &roots, bool read, qint64 &bytes, int threads)
{
    FloorWalk walk;
    for (const QString &root : roots)
        walk.queue.push_back(QFile::encodeName(root).toStdString());
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&walk, read] { floorWorker(walk, read); });
    for (std::thread &t : pool)
        t.join();
    bytes = walk.byteCount;
    if (!read)
        return walk.fileCount;

    std::atomic<size_t> next { 0 };
    std::atomic<quint64> mix { 0 };
    pool.clear();
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::vector<char> buffer(1 << 20);
            XXH3_state_t *state = XXH3_createState();
            quint64 local = 0;
            for (size_t at = next++; at < walk.files.size(); at = next++) {
                const int fd = ::open(walk.files[at].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                XXH3_64bits_reset(state);
                ssize_t got = 0;
                while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
                    XXH3_64bits_update(state, buffer.data(), size_t(got));
                ::close(fd);
                local ^= XXH3_64bits_digest(state);
            }
            XXH3_freeState(state);
            mix ^= local; // kept, so no read is optimised away
        });
    }
    for (std::thread &t : pool)
        t.join();
    if (mix.load() == 42)
        std::fprintf(stderr, " ");
    return walk.fileCount;
}

long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 5;
    const int repeatAt = args.indexOf("--repeat");
    if (repeatAt >= 0 && repeatAt + 1 < args.size()) {
        repeat = std::max(1, args.at(repeatAt + 1).toInt());
        args.remove(repeatAt, 2);
    }
    const bool readFloor = args.removeAll("--read-floor") > 0;
    const bool floor = args.removeAll("--floor") > 0 || readFloor;
    if (args.size() != 1 || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: bench_walk ROOT [--repeat N] [--floor | --read-floor]\n");
        return 2;
    }

    const long baselineKiB = peakRssKiB(); // the process before any walk: the floor of the figure below
    std::vector<double> seconds;
    qint64 files = 0;
    qint64 bytes = 0;
    for (int run = 0; floor && run < repeat; ++run) {
        QElapsedTimer timer;
        timer.start();
        files = floorRun(args, readFloor, bytes, QThread::idealThreadCount());
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        std::printf("run %d: %lld files, %.1f MiB, %.3f s\n", run + 1, static_cast<long long>(files), bytes / 1048576.0,
            seconds.back());
        std::fflush(stdout);
    }
    for (int run = 0; !floor && run < repeat; ++run) {
        QHash<qlonglong, QList<Found>> bySize;
        files = 0;
        bytes = 0;
        TFileScanner scanner;
        scanner.setConfig(QJsonObject {});
        scanner.roots = args;
        QEventLoop loop;
        QObject::connect(
            &scanner, &TFileScanner::filesFound, &app,
            [&](const QList<qlonglong> &keys, const QStringList &paths, int driveType) {
                for (qsizetype i = 0; i < paths.size(); ++i) {
                    const qlonglong key = keys.at(i);
                    bySize[key].append({ key, paths.at(i), driveType });
                    ++files;
                    bytes += key;
                }
            },
            Qt::QueuedConnection);
        QObject::connect(&scanner, &TFileScanner::scanFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QElapsedTimer timer;
        timer.start();
        scanner.start();
        loop.exec();
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        scanner.wait();
        std::printf("run %d: %lld files, %.1f MiB, %lld sizes, %.3f s\n", run + 1, static_cast<long long>(files),
            bytes / 1048576.0, static_cast<long long>(bySize.size()), seconds.back());
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%s: median %.3f s, %.0f files/s, peak RSS %.1f MiB (%.1f MiB before the walk), %d threads\n",
        floor ? (readFloor ? "floor-read" : "floor-walk") : "bench_walk", median, files / median, peakRssKiB() / 1024.0,
        baselineKiB / 1024.0, QThread::idealThreadCount());
    return 0;
}
