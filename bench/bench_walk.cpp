// Walks a tree with the scan's first stage and measures how long it takes until every file has reached
// the receiving thread, filed by size as the scan controller files it.
//
//   bench_walk ROOT [--repeat N] [--hidden]
//
// --hidden includes hidden files and folders (the scan skips them by default), as other tools read a tree.
// Prints one line per run (with the time the receiving thread spent filing by size), then the median, files
// per second and the peak resident memory.

#include "ConfigKeys.h"
#include "scan/TFileScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace
{
struct Found {
    qint64 size;
    FilePath path;
    int driveType;
};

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
    const bool hidden = args.removeAll(QStringLiteral("--hidden")) > 0;
    if (args.size() != 1 || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: bench_walk ROOT [--repeat N] [--hidden]\n");
        return 2;
    }

    const long baselineKiB = peakRssKiB(); // the process before any walk: the floor of the figure below
    std::vector<double> seconds;
    qint64 files = 0;
    qint64 bytes = 0;
    for (int run = 0; run < repeat; ++run) {
        QHash<qlonglong, QList<Found>> bySize;
        double filing = 0; // seconds the receiving thread spent filing by size
        files = 0;
        bytes = 0;
        TFileScanner scanner;
        scanner.setConfig(QJsonObject { { ConfigKey::Common::ignoreSystemHidden, !hidden } });
        scanner.roots = args;
        QEventLoop loop;
        QObject::connect(
            &scanner, &TFileScanner::filesFound, &app,
            [&](const FoundFiles &found, int driveType) {
                QElapsedTimer filingClock;
                filingClock.start();
                for (const FileChunkPointer &chunk : found.chunks()) {
                    for (qsizetype i = 0; i < chunk->count(); ++i) {
                        const qlonglong key = chunk->sizes[size_t(i)];
                        bySize[key].append({ key, FilePath(chunk, i), driveType });
                        ++files;
                        bytes += key;
                    }
                }
                filing += filingClock.nsecsElapsed() / 1e9;
            },
            Qt::QueuedConnection);
        QObject::connect(&scanner, &TFileScanner::scanFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QElapsedTimer timer;
        timer.start();
        scanner.start();
        loop.exec();
        seconds.push_back(timer.nsecsElapsed() / 1e9);
        scanner.join();
        std::printf("run %d: %lld files, %.1f MiB, %lld sizes, %.3f s (filing by size: %.3f s)\n", run + 1,
            static_cast<long long>(files), bytes / 1048576.0, static_cast<long long>(bySize.size()), seconds.back(),
            filing);
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("bench_walk: median %.3f s, %.0f files/s, peak RSS %.1f MiB (%.1f MiB before the walk), %d threads\n",
        median, files / median, peakRssKiB() / 1024.0, baselineKiB / 1024.0, QThread::idealThreadCount());
    return 0;
}
