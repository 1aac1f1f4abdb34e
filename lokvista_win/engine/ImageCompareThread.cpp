// Third stage of a scan: similar images, on the stage's own thread, the work in blocking maps on the pool.
//
// In: the heads of the duplicate groups whose first file is an image, and the images without a duplicate.
// Passes, in order:
//   1. loadImages: each image is read once (TReadImage) into its perceptual hash or histogram, kept in the
//      image cache; an unreadable image takes part in no pair.
//   2. hashCompare: all pairs, the cheap suffix and aspect filters first, then the score against the
//      threshold; two duplicate-group heads are never paired. Groups are grown from the similar pairs,
//      each member similar to all others; groups of one drop out.
//   3. orbFeatureMatch (when asked): members whose feature points do not match the group's first image drop.
//   4. buildSimilarGroups (ImageCompareThread_output.cpp): "path_simlar_P" entries into the store, merged
//      into the head's duplicate group, with the selection of the preferences.
// A stop leaves the current pass at its next image or row; groups found so far are still written.
#include "ImageCompareThread.h"

#include "ImageCacheManager.h"
#include "PoolTasks.h"
#include "PxPreferences.h"
#include "TLogger.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <numeric>

namespace
{

QString secondsText(const QElapsedTimer &timer)
{
    return QString::number(timer.elapsed() / 1000.0, 'f', 3);
}

std::vector<int> indexRange(int count)
{
    std::vector<int> indices(size_t(std::max(count, 0)));
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

} // namespace

void ImageCompareThread::setConfig(const QJsonObject &config)
{
    tsan::acquire(this); // after the last run
    similarityThreshold = float(config.value(QStringLiteral("SimilarityValue")).toDouble(0)) / 100;
    featuresThreshold = float(config.value(QStringLiteral("FeaturesValue")).toDouble(0)) / 100;
    selectedSimilar = config.value(QStringLiteral("selectedSimilar")).toBool(false);
    selectionHint = config.value(QStringLiteral("selectionHint")).toInt(0);
    algorithmHint = config.value(QStringLiteral("algorithmHint")).toInt(0);
    isAddFeatures = config.value(QStringLiteral("isAddFeatures")).toBool(false);
    isImageType = config.value(QStringLiteral("isImageType")).toBool(false);
    isImageSize = config.value(QStringLiteral("isImageSize")).toBool(false);
    imageMinSize = config.value(QStringLiteral("imageMinSize")).toInt(0);
    if (imageMinSize > 10)
        imageMinSize = 4;
}

void ImageCompareThread::run()
{
    timer.start();
    stopRequested = false;
    foundCount = 0;
    foundSize = 0;
    loadSeconds = compareSeconds = orbSeconds = writeSeconds = 0;
    ImageCacheManager *cache = ImageCacheManager::instance();
    try {
        cache->setMaxCache();
        QList<ImageData> images;
        QList<QList<ImageData>> groups;
        loadImages(images);
        loadSeconds = timer.elapsed() / 1000.0;
        hashCompare(images, groups);
        compareSeconds = timer.elapsed() / 1000.0;
        // Hashes and histograms are not needed any more; free them before the descriptors are made.
        cache->clear();
        if (isAddFeatures)
            orbFeatureMatch(groups);
        orbSeconds = timer.elapsed() / 1000.0;
        // Groups found before a stop are still written.
        pool::blockingMap(groups, [this](QList<ImageData> &group) {
            try {
                buildSimilarGroups(group);
            } catch (const std::exception &e) {
                splog_d(
                    QStringLiteral("[TImageCompareThread]: std::exception: [%1].").arg(QString::fromUtf8(e.what())));
            } catch (...) {
                splog_d(QStringLiteral("[TImageCompareThread]: Unknown exception."));
            }
        });
        writeSeconds = timer.elapsed() / 1000.0;
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("[TImageCompareThread]: std::exception: [%1].").arg(QString::fromUtf8(e.what())));
        cache->clear();
    } catch (...) {
        splog_d(QStringLiteral("[TImageCompareThread]: Unknown exception."));
        cache->clear();
    }
    tsan::release(this); // read on the controller's thread after the queued end
    emit finished(foundCount.load(), foundSize.load());
}

void ImageCompareThread::loadImages(QList<ImageData> &images)
{
    images.clear();
    QStringList headKeys;
    for (auto it = imageGroups.cbegin(); it != imageGroups.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        images.append(ImageData(it.value().first(), true));
        headKeys.append(it.key());
    }
    for (const QString &path : std::as_const(uniqueImages))
        images.append(ImageData(path, false));

    const int count = int(images.size());
    if (algorithmHint == PxSelectionPreferences::rbPhash)
        usePHash = true;
    else if (algorithmHint == PxSelectionPreferences::rbHistogram)
        usePHash = false;
    else
        usePHash = count > 10000; // a hash is 8 bytes, a histogram 12,000

    splog_d(QStringLiteral("[TImageCompareThread]: Start loading image data, number of images [%1]...").arg(count));

    std::atomic<int> loadedCount { 0 };
    QMutex progressMutex;
    QElapsedTimer progressTimer;
    progressTimer.start();
    ImageData *records = images.data();
    const std::vector<int> indices = indexRange(count);
    pool::blockingMap(indices, [&](int i) {
        ImageData &record = records[i];
        if (!stopRequested) {
            try {
                record.load(usePHash);
            } catch (const std::exception &e) {
                splog_d(
                    QStringLiteral("[TImageCompareThread]: std::exception: [%1].").arg(QString::fromUtf8(e.what())));
            } catch (...) {
                splog_d(QStringLiteral("[TImageCompareThread]: Unknown exception."));
            }
        }
        // The head stands for its duplicate group under the key the store holds, which need not be the
        // hash of the head's own path any more (the folder pass may have pruned the group's first file).
        if (record.isGroupHead)
            record.groupKey = headKeys.at(i);
        const int done = ++loadedCount;
        if (done % 10 == 0) {
            QMutexLocker locker(&progressMutex);
            if (progressTimer.elapsed() >= 101) {
                emit progressChanged(2, int(qint64(done) * 100 / count));
                progressTimer.restart();
            }
        }
    });
    emit progressChanged(2, 100);
    failures.flush(QStringLiteral("[TImageCompareThread]"));
    splog_d(
        QStringLiteral("[TImageCompareThread]: Image data loading completed. Time taken: [%1] seconds. Quantity: [%2]")
            .arg(secondsText(timer))
            .arg(count));
}

void ImageCompareThread::hashCompare(QList<ImageData> &images, QList<QList<ImageData>> &groups)
{
    const int count = int(images.size());
    m_rows = images.data();
    m_rowCount = count;
    m_pairs.clear();
    m_rowsDone = 0;
    const std::vector<int> indices = indexRange(count);
    pool::blockingMap(indices, [this](int i) { hashCompareRow(i); });
    m_rows = nullptr;
    m_rowCount = 0;

    const QList<QList<int>> found = groupIndices(count, m_pairs);
    m_pairs.clear();
    m_pairs.shrink_to_fit();
    for (const QList<int> &members : found) {
        QList<ImageData> group;
        group.reserve(members.size());
        for (int i : members)
            group.append(images.at(i));
        std::stable_sort(group.begin(), group.end(),
            [](const ImageData &a, const ImageData &b) { return a.similarity > b.similarity; });
        groups.append(group);
    }
    images.clear();
    emit progressChanged(3, 100);
    failures.flush(QStringLiteral("[ImageCompareThread]"));
    const QString text = usePHash
        ? QStringLiteral(
            "[TImageCompareThread]: Hash matching process completed. Time taken: [%1] seconds. Quantity: [%2]")
        : QStringLiteral(
            "[TImageCompareThread]: Histogram matching process completed. Time taken: [%1] seconds. Quantity: [%2]");
    splog_d(text.arg(secondsText(timer)).arg(groups.size()));
}

void ImageCompareThread::hashCompareRow(int i)
{
    if (stopRequested)
        return;
    const ImageData *rows = m_rows;
    const int count = m_rowCount;
    const ImageData &first = rows[i];
    const cv::Mat a = first.cachedFeature();
    const double threshold = double(similarityThreshold);
    const double ratioI = first.height > 0 ? double(first.width) / double(first.height) : 0.0;
    for (int j = i + 1; j < count; ++j) {
        if (stopRequested)
            return;
        const ImageData &second = rows[j];
        if (first.isGroupHead && second.isGroupHead)
            continue; // two duplicate groups are never joined
        if (isImageType && first.suffix != second.suffix)
            continue;
        if (isImageSize) {
            const double ratioJ = second.height > 0 ? double(second.width) / double(second.height) : 0.0;
            if (ratioI == 0.0 || ratioJ == 0.0 || imageMinSize <= 0)
                continue;
            const double factor = imageMinSize;
            const double ratio = ratioI / ratioJ;
            if (ratio < 1.0 / factor || ratio > factor)
                continue;
        }
        const cv::Mat b = second.cachedFeature();
        const double score = similarityScore(a, b, threshold);
        if (score >= threshold) {
            double percent = score * 100;
            if (percent == 100)
                percent = 99;
            QMutexLocker locker(&m_pairMutex);
            m_rows[j].similarity = int(percent);
            m_pairs.emplace_back(i, j);
        }
    }
    const int done = ++m_rowsDone;
    emit progressChanged(3, int(qint64(done) * 100 / count));
}

double ImageCompareThread::similarityScore(const cv::Mat &a, const cv::Mat &b, double threshold) const
{
    if (a.empty() || b.empty())
        return 0;
    // Called for every pair: a failure is counted, never logged here (see FailureTally).
    try {
        if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) {
            failures.note(usePHash ? "Image size or type mismatch in hash compare"
                                   : "Histogram size or type mismatch in compareHist");
            return 0;
        }
        if (usePHash) {
            const int distance = int(cv::norm(a, b, cv::NORM_HAMMING));
            // The limit counts the hash's 8 bytes, not its 64 bits: a higher threshold admits more bits.
            const int limit = int(double(a.total()) * threshold);
            return distance <= limit ? 1.0 : 0.0;
        }
        if (a.depth() != CV_32F && a.depth() != CV_64F) {
            failures.note("histogram type invalid for compareHist", QString::number(a.type()));
            return 0;
        }
        return 1.0 - cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA);
    } catch (const cv::Exception &e) {
        failures.note("OpenCV exception", QString::fromStdString(e.what()));
    } catch (...) {
        failures.note("Unknown exception occurred");
    }
    return 0;
}

QList<QList<int>> ImageCompareThread::groupIndices(int count, const std::vector<std::pair<int, int>> &pairs)
{
    std::vector<std::vector<int>> neighbours(size_t(std::max(count, 0)));
    for (const auto &pair : pairs) {
        if (pair.first < 0 || pair.second < 0 || pair.first >= count || pair.second >= count)
            continue;
        neighbours[size_t(pair.first)].push_back(pair.second);
        neighbours[size_t(pair.second)].push_back(pair.first);
    }
    for (auto &list : neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    auto adjacent = [&](int a, int b) {
        const auto &list = neighbours[size_t(a)];
        return std::binary_search(list.begin(), list.end(), b);
    };

    QList<QList<int>> groups;
    std::vector<char> placed(neighbours.size(), 0);
    for (int i = 0; i < count; ++i) {
        if (placed[size_t(i)])
            continue;
        placed[size_t(i)] = 1;
        QList<int> group { i };
        std::deque<int> queue { i };
        while (!queue.empty()) {
            const int current = queue.front();
            queue.pop_front();
            for (int k : neighbours[size_t(current)]) {
                if (placed[size_t(k)])
                    continue;
                // Only images similar to every member join, so a chain A-B-C never puts A and C together.
                const bool toAll = std::all_of(group.cbegin(), group.cend(), [&](int m) { return adjacent(m, k); });
                if (!toAll)
                    continue;
                placed[size_t(k)] = 1;
                group.append(k);
                queue.push_back(k);
            }
        }
        if (group.size() >= 2)
            groups.append(group);
    }
    return groups;
}
