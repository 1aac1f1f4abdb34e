// Times the similar-image stage around the smart switch: 10,000 images are compared by histogram,
// 10,001 by perceptual hash. Prints each step's time and the peak memory of each run, with medians.
//
//   bench_similar [--counts 10000,10001] [--repeat 3] [--dir DIR] [--no-features] [--side 160]
//   bench_similar --compare 10001 [--histograms 2000] [--repeat 3] [--dir DIR]
//
// --compare times the comparing pass alone, on data loaded once: perceptual hashes of n images against the
// popcount of every pair from a plain array (the floor), 2n images against n at the default threshold,
// and histograms against cv::compareHist of every pair from the loaded matrices.
// The images are generated once (seeded) into DIR, or a temporary folder; one in a hundred is a resized,
// re-encoded copy of another, so that groups form and the feature-point step has work.
#include "ImageCacheManager.h"
#include "ImageCompareThread.h"
#include "QuietImagePlugins.h"
#include "store/TFileData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{

cv::Mat makeImage(int seed, int width, int height)
{
    cv::RNG rng(uint64(seed) * 2654435761u + 1);
    const int hue = rng.uniform(0, 180);
    cv::Mat hsv(height, width, CV_8UC3, cv::Scalar(hue, rng.uniform(40, 200), rng.uniform(80, 220)));
    for (int i = 0; i < 25; ++i) {
        const cv::Scalar colour((hue + rng.uniform(-40, 40) + 180) % 180, rng.uniform(40, 255), rng.uniform(30, 255));
        const cv::Point c(rng.uniform(0, width), rng.uniform(0, height));
        if (rng.uniform(0, 2))
            cv::circle(hsv, c, rng.uniform(3, width / 5), colour, cv::FILLED);
        else
            cv::rectangle(
                hsv, c, c + cv::Point(rng.uniform(3, width / 4), rng.uniform(3, height / 4)), colour, cv::FILLED);
    }
    // Thin lines give the feature-point step corners to find.
    for (int i = 0; i < 12; ++i) {
        const cv::Scalar colour(rng.uniform(0, 180), rng.uniform(0, 255), rng.uniform(0, 255));
        cv::line(hsv, cv::Point(rng.uniform(0, width), rng.uniform(0, height)),
            cv::Point(rng.uniform(0, width), rng.uniform(0, height)), colour, rng.uniform(1, 4));
    }
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    return bgr;
}

// Files img_000000.jpg ... ; every hundredth is a 3/4-size copy of its predecessor.
QStringList ensureImages(const QString &dir, int count, int side)
{
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QDir(dir).filePath(QString("img_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
    std::vector<int> missing;
    for (int i = 0; i < count; ++i) {
        if (!QFileInfo::exists(paths.at(i)))
            missing.push_back(i);
    }
    QtConcurrent::blockingMap(missing, [&](int i) {
        const int height = side * 3 / 4;
        cv::Mat image;
        if (i % 100 == 99) {
            cv::resize(
                makeImage(i - 1, side, height), image, cv::Size(side * 3 / 4, height * 3 / 4), 0, 0, cv::INTER_AREA);
        } else {
            image = makeImage(i, side, height);
        }
        cv::imwrite(paths.at(i).toStdString(), image, { cv::IMWRITE_JPEG_QUALITY, 85 });
    });
    return paths;
}

// Peak resident memory of this process in MiB. Each run is a process of its own, so the heap that an
// earlier run freed but the allocator kept does not count against the next one.
double statusMiB(const char *field)
{
    QFile file("/proc/self/status");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct Figures {
    double load = 0, compare = 0, orb = 0, write = 0, total = 0, peakMiB = 0;
    int groups = 0, found = 0;
    bool hash = false;
};

Figures runOnce(const QStringList &paths, bool features)
{
    TFileData::instance()->clear();
    ImageCompareThread stage;
    stage.setConfig(QJsonObject { { "SimilarityValue", 55 }, { "FeaturesValue", 50 }, { "selectedSimilar", true },
        { "selectionHint", 2 }, { "algorithmHint", 0 }, { "isAddFeatures", features }, { "isImageType", true },
        { "isImageSize", true }, { "imageMinSize", 4 } });
    stage.uniqueImages = paths;
    Figures figures;
    QObject::connect(&stage, &ImageCompareThread::finished, [&](int count, qlonglong) { figures.found = count; });
    stage.start();
    stage.join();
    QCoreApplication::processEvents();
    figures.hash = stage.usePHash;
    figures.load = stage.loadSeconds;
    figures.compare = stage.compareSeconds - stage.loadSeconds;
    figures.orb = stage.orbSeconds - stage.compareSeconds;
    figures.write = stage.writeSeconds - stage.orbSeconds;
    figures.total = stage.writeSeconds;
    figures.peakMiB = statusMiB("VmHWM:");
    figures.groups = TFileData::instance()->fileGroupCount();
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The comparing pass alone, on the hashes or histograms of images loaded once: its time against a floor
// measured in the same run (--compare). The data goes back into the cache before every timed pass, since
// the pass takes it out.
struct Loaded {
    QList<ImageData> records;
    std::vector<cv::Mat> features;
};

Loaded loadFeatures(const QStringList &paths, bool hashes)
{
    ImageCacheManager *cache = ImageCacheManager::instance();
    cache->clear();
    cache->setLimits(qint64(8) << 30, 0);
    Loaded loaded;
    for (const QString &path : paths)
        loaded.records.append(ImageData(path, false));
    QtConcurrent::blockingMap(loaded.records, [hashes](ImageData &record) { record.load(hashes); });
    loaded.features.resize(size_t(loaded.records.size()));
    for (int i = 0; i < loaded.records.size(); ++i)
        cache->get(loaded.records.at(i).path, loaded.features[size_t(i)]);
    return loaded;
}

// Seconds of one comparing pass over the first count images at the default threshold; groups found.
double timeCompare(const Loaded &loaded, int count, bool hashes, int &groupCount)
{
    ImageCacheManager *cache = ImageCacheManager::instance();
    cache->clear();
    cache->setLimits(qint64(8) << 30, 0);
    for (int i = 0; i < count; ++i) {
        if (!loaded.features[size_t(i)].empty())
            cache->insert(loaded.records.at(i).path, loaded.features[size_t(i)]);
    }
    ImageCompareThread stage;
    stage.setConfig(QJsonObject { { "SimilarityValue", 55 }, { "algorithmHint", hashes ? 2 : 1 },
        { "isImageType", true }, { "isImageSize", true }, { "imageMinSize", 4 } });
    stage.usePHash = hashes;
    QList<ImageData> images = loaded.records.mid(0, count);
    images.detach(); // the stage's own list is never shared: no copy on its first write
    QList<QList<ImageData>> groups;
    QElapsedTimer clock;
    clock.start();
    stage.hashCompare(images, groups);
    const double seconds = clock.nsecsElapsed() / 1e9;
    groupCount = int(groups.size());
    return seconds;
}

// The popcount floor: every pair's Hamming distance from a plain array of 64-bit words, on one thread as
// the profile measured it, or on all the pool's threads.
double timePopcountFloor(const Loaded &loaded, int count, bool allCores, qint64 &near)
{
    std::vector<quint64> words(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const cv::Mat &hash = loaded.features[size_t(i)];
        if (hash.total() * hash.elemSize() == 8)
            std::memcpy(&words[size_t(i)], hash.data, 8);
    }
    const uint limit = uint(8 * 0.55f);
    std::atomic<qint64> within { 0 };
    auto row = [&](int i) {
        qint64 local = 0;
        const quint64 a = words[size_t(i)];
        for (int j = i + 1; j < count; ++j)
            local += qPopulationCount(a ^ words[size_t(j)]) <= limit;
        within += local;
    };
    std::vector<int> rows(static_cast<size_t>(count));
    std::iota(rows.begin(), rows.end(), 0);
    QElapsedTimer clock;
    clock.start();
    if (allCores)
        QtConcurrent::blockingMap(rows, row);
    else
        std::for_each(rows.begin(), rows.end(), row);
    const double seconds = clock.nsecsElapsed() / 1e9;
    near = within.load();
    return seconds;
}

// The histogram floor: cv::compareHist of every pair from the loaded matrices, on all the pool's threads.
double timeHistogramFloor(const Loaded &loaded, int count)
{
    std::atomic<qint64> kept { 0 };
    std::vector<int> rows(static_cast<size_t>(count));
    std::iota(rows.begin(), rows.end(), 0);
    QElapsedTimer clock;
    clock.start();
    QtConcurrent::blockingMap(rows, [&](int i) {
        qint64 local = 0;
        const cv::Mat &a = loaded.features[size_t(i)];
        for (int j = i + 1; j < count; ++j) {
            const cv::Mat &b = loaded.features[size_t(j)];
            if (!a.empty() && !b.empty() && a.size == b.size)
                local += 1.0 - cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA) >= 0.55;
        }
        kept += local;
    });
    return clock.nsecsElapsed() / 1e9;
}

int compareMode(const QString &dir, int count, int histogramCount, int side, int repeat)
{
    std::printf("bench_similar --compare: %d cores, images %dx%d in %s, %d run(s) of each hash figure, %d of each "
                "histogram figure, medians\n",
        QThread::idealThreadCount(), side, side * 3 / 4, qPrintable(dir), 5 * repeat, repeat);
    const QStringList paths = ensureImages(dir, std::max(2 * count, histogramCount), side);

    const Loaded hashes = loadFeatures(paths.mid(0, 2 * count), true);
    std::vector<double> one, twice, floorOne, floorAll;
    int groupsOne = 0, groupsTwice = 0;
    qint64 near = 0;
    // The hash figures are tens of milliseconds: five times the runs, so that the medians hold on a busy
    // machine.
    for (int r = 0; r < 5 * repeat; ++r) {
        floorOne.push_back(timePopcountFloor(hashes, count, false, near));
        floorAll.push_back(timePopcountFloor(hashes, count, true, near));
        one.push_back(timeCompare(hashes, count, true, groupsOne));
        twice.push_back(timeCompare(hashes, 2 * count, true, groupsTwice));
    }
    std::printf("  hash, %d images: compare %.4f s (%d groups); popcount floor %.4f s on one thread, %.4f s on "
                "all (%lld pairs within the threshold)\n",
        count, median(one), groupsOne, median(floorOne), median(floorAll), near);
    std::printf("  hash, %d images: compare %.4f s (%d groups)\n", 2 * count, median(twice), groupsTwice);

    const Loaded histograms = loadFeatures(paths.mid(0, histogramCount), false);
    std::vector<double> histogram, histogramFloor;
    int groupsHistogram = 0;
    for (int r = 0; r < repeat; ++r) {
        histogramFloor.push_back(timeHistogramFloor(histograms, histogramCount));
        histogram.push_back(timeCompare(histograms, histogramCount, false, groupsHistogram));
    }
    std::printf("  histogram, %d images: compare %.4f s (%d groups); compareHist floor on all threads %.4f s\n",
        histogramCount, median(histogram), groupsHistogram, median(histogramFloor));

    std::printf("\nratios (goal):\n");
    std::printf("  hash compare of %d images / popcount floor on one thread: %.3f (<= 3); on all threads: %.3f\n",
        count, median(one) / std::max(1e-9, median(floorOne)), median(one) / std::max(1e-9, median(floorAll)));
    std::printf("  hash compare of %d / of %d images: %.3f (<= 3; all pairs 4)\n", 2 * count, count,
        median(twice) / std::max(1e-9, median(one)));
    std::printf("  histogram compare of %d images / its floor: %.3f\n", histogramCount,
        median(histogram) / std::max(1e-9, median(histogramFloor)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quietImagePlugins(); // as the program: a damaged picture is logged, not printed
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ "counts", "Image counts to compare, comma-separated.", "list", "10000,10001" });
    parser.addOption({ "repeat", "Runs per count (medians are printed).", "n", "3" });
    parser.addOption({ "dir", "Folder of the generated images (kept for later runs).", "dir" });
    parser.addOption({ "side", "Width of the generated images in pixels.", "px", "320" });
    parser.addOption({ "no-features", "Skip the feature-point confirmation." });
    parser.addOption({ "compare",
        "Time the comparing pass alone on n and 2n images' hashes and on the "
        "histograms of --histograms images, against their floors.",
        "n" });
    parser.addOption({ "histograms", "Images of the histogram figure of --compare.", "n", "2000" });
    parser.addOption({ "child", "Internal: run once on the first n images of --dir and print the figures.", "n" });
    parser.process(app);

    QList<int> counts;
    for (const QString &text : parser.value("counts").split(',', Qt::SkipEmptyParts))
        counts << text.toInt();
    const int repeat = std::max(1, parser.value("repeat").toInt());
    const int side = std::max(16, parser.value("side").toInt());
    const bool features = !parser.isSet("no-features");
    QTemporaryDir temporary;
    const QString dir = parser.isSet("dir") ? parser.value("dir") : temporary.path();
    const int most = counts.isEmpty() ? 0 : *std::max_element(counts.cbegin(), counts.cend());

    if (parser.isSet("compare")) {
        ImageCacheManager::instance();
        return compareMode(dir, std::max(2, parser.value("compare").toInt()),
            std::max(2, parser.value("histograms").toInt()), side, repeat);
    }

    if (parser.isSet("child")) {
        const int count = parser.value("child").toInt();
        ImageCacheManager::instance();
        const Figures f = runOnce(ensureImages(dir, count, side), features);
        std::printf("RESULT %d %.6f %.6f %.6f %.6f %.6f %.3f %d %d\n", f.hash ? 1 : 0, f.load, f.compare, f.orb,
            f.write, f.total, f.peakMiB, f.groups, f.found);
        return 0;
    }

    std::printf("bench_similar: %d cores, images %dx%d in %s, feature points %s, %d run(s) each\n",
        QThread::idealThreadCount(), side, side * 3 / 4, qPrintable(dir), features ? "on" : "off", repeat);
    ensureImages(dir, most, side);

    struct Row {
        int count;
        bool hash;
        std::vector<double> load, compare, orb, write, total, peak;
        int groups;
    };
    // One process per run; false when the child did not report.
    auto runChild = [&](int count, Figures &f) {
        QProcess child;
        QStringList arguments { "--child", QString::number(count), "--dir", dir, "--side", QString::number(side) };
        if (!features)
            arguments << "--no-features";
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (fields.size() != 10 || fields.at(0) != "RESULT") {
            std::fprintf(stderr, "bench_similar: run of %d images failed\n", count);
            return false;
        }
        f.hash = fields.at(1) == "1";
        f.load = fields.at(2).toDouble();
        f.compare = fields.at(3).toDouble();
        f.orb = fields.at(4).toDouble();
        f.write = fields.at(5).toDouble();
        f.total = fields.at(6).toDouble();
        f.peakMiB = fields.at(7).toDouble();
        f.groups = fields.at(8).toInt();
        f.found = fields.at(9).toInt();
        return true;
    };
    // The floor: the same process with no image at all.
    Figures floor;
    if (!runChild(0, floor))
        return 1;
    std::printf("  floor (no image): peak %.1f MiB\n", floor.peakMiB);

    QList<Row> rows;
    for (int count : std::as_const(counts)) {
        Row row { count, false, {}, {}, {}, {}, {}, {}, 0 };
        for (int r = 0; r < repeat; ++r) {
            Figures f;
            if (!runChild(count, f))
                return 1;
            std::printf("  %6d images, %-9s run %d: load %7.3f s  compare %7.3f s  features %6.3f s  write %6.3f s"
                        "  total %7.3f s  peak %7.1f MiB  groups %d  found %d\n",
                count, f.hash ? "hash" : "histogram", r + 1, f.load, f.compare, f.orb, f.write, f.total, f.peakMiB,
                f.groups, f.found);
            std::fflush(stdout);
            row.hash = f.hash;
            row.groups = f.groups;
            row.load.push_back(f.load);
            row.compare.push_back(f.compare);
            row.orb.push_back(f.orb);
            row.write.push_back(f.write);
            row.total.push_back(f.total);
            row.peak.push_back(f.peakMiB);
        }
        rows << row;
    }

    std::printf("\nmedians:\n%8s %-10s %9s %9s %9s %9s %9s %10s %7s\n", "images", "method", "load s", "compare s",
        "features s", "write s", "total s", "peak MiB", "groups");
    for (const Row &row : std::as_const(rows)) {
        std::printf("%8d %-10s %9.3f %9.3f %9.3f %9.3f %9.3f %10.1f %7d\n", row.count, row.hash ? "hash" : "histogram",
            median(row.load), median(row.compare), median(row.orb), median(row.write), median(row.total),
            median(row.peak), row.groups);
    }
    std::printf("%8d %-10s %9s %9s %9s %9s %9s %10.1f\n", 0, "floor", "", "", "", "", "", floor.peakMiB);
    if (rows.size() == 2) {
        const Row &a = rows.at(0);
        const Row &b = rows.at(1);
        std::printf("\n%d vs %d images: compare time ratio %.3f, total time ratio %.3f, peak memory above the floor "
                    "ratio %.3f\n",
            b.count, a.count, median(b.compare) / std::max(1e-9, median(a.compare)),
            median(b.total) / std::max(1e-9, median(a.total)),
            (median(b.peak) - floor.peakMiB) / std::max(1e-9, median(a.peak) - floor.peakMiB));
    }
    return 0;
}
