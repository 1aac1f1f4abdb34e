// Grid thumbnails of very large pictures: the results window's thumbnail tasks for a folder of 81-megapixel
// JPEGs (a few hundred KB each), all started at once on the global pool as the grid starts them, and the peak
// resident memory and wall time of the whole load. The peer, in a process of its own, decodes each file at
// full size on the same pool and fits it into the box: what the thumbnails cost when no reduced decode is used.
//
//   bench_thumbnails [--dir DIR] [--count N] [--side PIXELS] [--peer]
//
// DIR keeps the generated files between runs (default: a folder under the system temporary folder). The
// files are made by a child process, so that making them does not count in the peak.

#include "ImageLoadTask.h"
#include "QuietImagePlugins.h"
#include "SharedConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace
{
long peakRssKiB()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

QString fileName(const QString &dir, int i)
{
    return QStringLiteral("%1/large_%2.jpg").arg(dir).arg(i, 2, 10, QLatin1Char('0'));
}

// Smooth gradients with a few shapes: a huge picture that compresses to a few hundred KB.
int make(const QString &dir, int count, int side)
{
    QDir().mkpath(dir);
    cv::Mat image(side, side, CV_8UC3);
    for (int y = 0; y < side; ++y) {
        cv::Vec3b *row = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < side; ++x)
            row[x] = cv::Vec3b(uchar(x * 255 / side), uchar(y * 255 / side), uchar(128));
    }
    for (int i = 0; i < count; ++i) {
        cv::circle(
            image, { side / 2, side / 2 }, side / 4 + i * side / 80, cv::Scalar(40 + i * 10, 200, 90), side / 60);
        if (!cv::imwrite(fileName(dir, i).toStdString(), image, { cv::IMWRITE_JPEG_QUALITY, 60 }))
            return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quietImagePlugins(); // as the program: a damaged picture is logged, not printed
    QString dir = QDir::tempPath() + QStringLiteral("/lokvista-bench-thumbnails");
    int count = 16;
    int side = 9000;
    bool peer = false;
    bool makeOnly = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--dir") && hasValue)
            dir = args.at(++i);
        else if (arg == QLatin1String("--count") && hasValue)
            count = std::max(1, args.at(++i).toInt());
        else if (arg == QLatin1String("--side") && hasValue)
            side = std::max(64, args.at(++i).toInt());
        else if (arg == QLatin1String("--peer"))
            peer = true;
        else if (arg == QLatin1String("--make"))
            makeOnly = true;
        else
            return std::fputs("usage: bench_thumbnails [--dir DIR] [--count N] [--side PIXELS] [--peer]\n", stderr), 2;
    }
    if (makeOnly)
        return make(dir, count, side);
    if (!QFileInfo::exists(fileName(dir, count - 1))) {
        const int made = QProcess::execute(app.applicationFilePath(),
            { "--make", "--dir", dir, "--count", QString::number(count), "--side", QString::number(side) });
        if (made != 0)
            return std::fprintf(stderr, "bench_thumbnails: cannot make the pictures in %s\n", qPrintable(dir)), 1;
    }
    qint64 bytes = 0;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << fileName(dir, i);
        bytes += QFileInfo(files.last()).size();
    }

    const long before = peakRssKiB();
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> shown { 0 };
    if (peer) {
        QtConcurrent::blockingMap(files, [&shown](const QString &path) {
            const cv::Mat full = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
            if (full.empty())
                return;
            const double s = std::min(500.0 / full.cols, 500.0 / full.rows);
            cv::Mat fitted;
            cv::resize(full, fitted, cv::Size(), s, s, cv::INTER_AREA);
            ++shown;
        });
    } else {
        const auto cancelled = std::make_shared<std::atomic_bool>(false);
        for (int i = 0; i < count; ++i) {
            auto *task = new ImageLoadTask(i, CategoryImage, files.at(i), false, cancelled, defaultThumbnailReader());
            QObject::connect(
                task, &ImageLoadTask::finished, task,
                [&shown](int, bool cancel, const QString &, const QImage &image) {
                    if (!cancel && image.width() == ImageLoadTask::largeSide)
                        ++shown;
                },
                Qt::DirectConnection);
            QThreadPool::globalInstance()->start(task);
        }
        QThreadPool::globalInstance()->waitForDone();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%s: %d pictures of %d x %d (%.0f KB each), %d shown, %d threads\n",
        peer ? "peer, full decode" : "thumbnail tasks", count, side, side, double(bytes) / count / 1024, shown.load(),
        QThreadPool::globalInstance()->maxThreadCount());
    std::printf("seconds: %.3f\n", seconds);
    std::printf("peak memory: %.1f MiB (%.1f MiB before loading)\n", peakRssKiB() / 1024.0, before / 1024.0);
    return shown.load() == count ? 0 : 1;
}
