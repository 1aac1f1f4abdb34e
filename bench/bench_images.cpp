// Loads a folder of generated 12-megapixel JPEGs into image records on every core, once with the
// perceptual hash and once with the histogram, and prints images per second and peak memory of each.
// The floor of the same run is a bare whole-file read + full cv::imdecode of the same files on the same
// pool: what any reader of these files must pay. The peer decodes at half size instead (what a reduced
// JPEG decode would cost).
//
//   bench_images [--dir DIR] [--count N] [--runs R] [--threads T]
//
// DIR keeps the generated files between runs (default: a folder under the system temporary folder).

#include "ImageCacheManager.h"
#include "ImageData.h"
#include "QuietImagePlugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace
{
// A photo-like 4000 x 3000 picture: smooth gradients, shapes and mild noise, so files are a few MB.
cv::Mat photo(int seed)
{
    cv::Mat image(3000, 4000, CV_8UC3);
    cv::RNG rng(quint64(seed) * 7919 + 17);
    const cv::Vec3f a(float(rng.uniform(0, 256)), float(rng.uniform(0, 256)), float(rng.uniform(0, 256)));
    const cv::Vec3f b(float(rng.uniform(0, 256)), float(rng.uniform(0, 256)), float(rng.uniform(0, 256)));
    for (int y = 0; y < image.rows; ++y) {
        cv::Vec3b *row = image.ptr<cv::Vec3b>(y);
        const float t = float(y) / float(image.rows);
        for (int x = 0; x < image.cols; ++x) {
            const float u = 0.5f * t + 0.5f * float(x) / float(image.cols);
            const cv::Vec3f c = a * (1.0f - u) + b * u;
            row[x] = cv::Vec3b(uchar(c[0]), uchar(c[1]), uchar(c[2]));
        }
    }
    for (int i = 0; i < 40; ++i) {
        const cv::Point p(rng.uniform(0, image.cols), rng.uniform(0, image.rows));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        if (i % 2)
            cv::circle(image, p, rng.uniform(50, 600), colour, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(image, p, p + cv::Point(rng.uniform(50, 900), rng.uniform(50, 900)), colour, cv::FILLED);
    }
    cv::Mat noise(image.size(), CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 6);
    cv::add(image, noise, image);
    return image;
}

QStringList ensureFiles(const QString &dir, int count)
{
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QDir(dir).filePath(QString("photo_%1.jpg").arg(i, 5, 10, QChar('0')));
    QList<int> missing;
    for (int i = 0; i < count; ++i)
        if (!QFile::exists(paths.at(i)))
            missing << i;
    if (!missing.isEmpty()) {
        std::printf("generating %lld JPEGs of 4000 x 3000 in %s ...\n", qlonglong(missing.size()), qPrintable(dir));
        std::fflush(stdout);
        QtConcurrent::blockingMap(missing, [&](int i) {
            const QString tmp = paths.at(i) + ".part.jpg";
            try {
                if (cv::imwrite(tmp.toStdString(), photo(i), { cv::IMWRITE_JPEG_QUALITY, 92 }))
                    QFile::rename(tmp, paths.at(i));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(paths.at(i)), e.what());
            }
        });
    }
    return paths;
}

// Peak resident memory since the last reset, in MiB (VmHWM; reset through clear_refs).
void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double peakMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Figures {
    double rate = 0;
    double peak = 0;
    int good = 0;
};

Figures runRecords(const QStringList &paths, bool usePHash)
{
    ImageCacheManager *cache = ImageCacheManager::instance();
    cache->setMaxCache();
    QList<ImageData> records;
    records.reserve(paths.size());
    for (const QString &path : paths)
        records.append(ImageData(path, false));
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(records, [usePHash](ImageData &record) { record.load(usePHash); });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    Figures f;
    f.peak = peakMiB();
    for (const ImageData &record : records)
        f.good += record.cached ? 1 : 0;
    f.rate = double(paths.size()) / seconds;
    cache->clear();
    return f;
}

Figures runFloor(const QStringList &paths, int flags)
{
    std::atomic_int good { 0 };
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(paths, [&](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        const cv::Mat decoded
            = cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8UC1, const_cast<char *>(bytes.constData())), flags);
        if (!decoded.empty())
            ++good;
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    Figures f;
    f.peak = peakMiB();
    f.good = good.load();
    f.rate = double(paths.size()) / seconds;
    return f;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quietImagePlugins(); // as the program: a damaged picture is logged, not printed
    QCoreApplication::setApplicationName("bench_images");
    QString dir = QDir::temp().filePath("lokvista_bench_images");
    int count = 2000;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--dir")
            dir = args[i + 1];
        else if (args[i] == "--count")
            count = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--threads")
            QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, args[i + 1].toInt()));
    }
    if (count < 1 || runs < 1) {
        std::fprintf(stderr, "usage: bench_images [--dir DIR] [--count N] [--runs R] [--threads T]\n");
        return 2;
    }
    // Reads only from the page cache in every mode: one warm-up pass first.
    const QStringList paths = ensureFiles(dir, count);
    runFloor(paths, cv::IMREAD_COLOR);

    std::printf("%d JPEGs of 4000 x 3000, %d threads, %d runs each (medians)\n", count,
        QThreadPool::globalInstance()->maxThreadCount(), runs);
    struct Mode {
        const char *name;
        int kind; // 0 floor, 1 hash, 2 histogram, 3 peer
        std::vector<double> rates, peaks;
        int good = 0;
    };
    std::vector<Mode> modes { { "floor: read + full imdecode", 0, {}, {} }, { "records, perceptual hash", 1, {}, {} },
        { "records, histogram", 2, {}, {} }, { "peer: read + 1/2 imdecode", 3, {}, {} } };
    // Interleaved so that a noisy neighbour hurts every mode alike.
    for (int r = 0; r < runs; ++r) {
        for (Mode &mode : modes) {
            const Figures f = mode.kind == 0 ? runFloor(paths, cv::IMREAD_COLOR)
                : mode.kind == 3             ? runFloor(paths, cv::IMREAD_REDUCED_COLOR_2)
                                             : runRecords(paths, mode.kind == 1);
            mode.rates.push_back(f.rate);
            mode.peaks.push_back(f.peak);
            mode.good = f.good;
        }
    }
    const double floorRate = median(modes[0].rates);
    for (const Mode &mode : modes) {
        std::printf("%-30s %8.1f images/s  (%.2f x floor)  peak %7.0f MiB  ok %d/%d\n", mode.name, median(mode.rates),
            median(mode.rates) / floorRate, median(mode.peaks), mode.good, count);
    }
    return 0;
}
