// Third stage of a scan: similar images, on the stage's own thread, the work in blocking maps on the pool.
//
// In: the heads of the duplicate groups whose first file is an image, and the images without a duplicate.
// Passes, in order:
//   1. loadImages: each image is read once (TReadImage) into its perceptual hash or histogram, kept in the
//      image cache; an unreadable image takes part in no pair.
//   2. hashCompare: every image's hash or histogram is taken out of the cache once into plain arrays;
//      then the similar pairs, the cheap suffix and aspect filters first, then the score against the
//      threshold; two duplicate-group heads are never paired. Hashes are looked up by equal chunks of
//      their bits where the threshold is tight enough, else swept. Groups are grown from the similar
//      pairs, each member similar to all others; groups of one drop out. Pairs, percentages and groups
//      are those of one sequential loop over the rows, whatever the pool's timing.
//   3. orbFeatureMatch (when asked): members whose feature points do not match the group's first image drop;
//      the matching index is seeded, so a pair gets the same answer on any thread, every run.
//   4. buildSimilarGroups (ImageCompareThread_output.cpp): "path_simlar_P" entries into the store, merged
//      into the head's duplicate group, with the selection of the preferences.
// A stop is seen within one image, pair or group in every pass, so the controller's wait is short. A pass
// cut short does not report 100 %; the groups found are written unless their confirmation was cut short.
#include "ImageCompareThread.h"

#include "ConfigKeys.h"
#include "ImageCacheManager.h"
#include "LogSink.h"
#include "PoolTasks.h"
#include "SettingValues.h"
#include "SharedConstants.h"

#include <QHash>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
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
    similarityThreshold = float(config.value(ConfigKey::Similar::similarityValue).toDouble(0)) / 100;
    featuresThreshold = float(config.value(ConfigKey::Similar::featuresValue).toDouble(0)) / 100;
    selectedSimilar = config.value(ConfigKey::Similar::selectedSimilar).toBool(false);
    selectionHint = config.value(ConfigKey::Similar::selectionHint).toInt(0);
    algorithmHint = config.value(ConfigKey::Similar::algorithmHint).toInt(0);
    isAddFeatures = config.value(ConfigKey::Similar::isAddFeatures).toBool(false);
    isImageType = config.value(ConfigKey::Similar::isImageType).toBool(false);
    isImageSize = config.value(ConfigKey::Similar::isImageSize).toBool(false);
    imageMinSize = config.value(ConfigKey::Similar::imageMinSize).toInt(0);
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
    handBack::endOf(this, &ImageCompareThread::finished, foundCount.load(), foundSize.load());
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
    if (algorithmHint == SettingValue::AlgorithmPhash)
        usePHash = true;
    else if (algorithmHint == SettingValue::AlgorithmHistogram)
        usePHash = false;
    else
        usePHash = count > 10000; // a hash is 8 bytes, a histogram 12,000

    splog_d(QStringLiteral("[TImageCompareThread]: Start loading image data, number of images [%1]...").arg(count));

    std::atomic<int> loadedCount { 0 };
    std::mutex progressMutex;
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
            const std::lock_guard<std::mutex> locker(progressMutex);
            if (progressTimer.elapsed() >= 101) {
                emit progressChanged(ProgressImageLoading, int(qint64(done) * 100 / count));
                progressTimer.restart();
            }
        }
    });
    // A stopped pass has left images unread: it does not report itself complete.
    if (!stopRequested)
        emit progressChanged(ProgressImageLoading, 100);
    failures.flush(QStringLiteral("[TImageCompareThread]"));
    splog_d(
        QStringLiteral("[TImageCompareThread]: Image data loading completed. Time taken: [%1] seconds. Quantity: [%2]")
            .arg(secondsText(timer))
            .arg(count));
}

bool ImageCompareThread::indexHelps(int limit, int count)
{
    // Below a few dozen images the sweep is as quick; from nine chunks on (limit 8) a chunk has fewer than
    // eight bits and most pairs end up looked at anyway.
    return count >= 64 && limit >= 0 && limit <= 7;
}

bool ImageCompareThread::comparable(int i, int j) const
{
    if (m_heads[size_t(i)] && m_heads[size_t(j)])
        return false; // two duplicate groups are never joined
    if (isImageType && m_suffixes[size_t(i)] != m_suffixes[size_t(j)])
        return false;
    if (isImageSize) {
        const double ratioI = m_ratios[size_t(i)];
        const double ratioJ = m_ratios[size_t(j)];
        if (ratioI == 0.0 || ratioJ == 0.0 || imageMinSize <= 0)
            return false;
        const double factor = imageMinSize;
        const double ratio = ratioI / ratioJ;
        if (ratio < 1.0 / factor || ratio > factor)
            return false;
    }
    return true;
}

void ImageCompareThread::prepareRows(const QList<ImageData> &images)
{
    const int count = int(images.size());
    const size_t n = size_t(count);
    m_rowCount = count;
    m_hashes.assign(n, 0);
    m_histograms.assign(usePHash ? 0 : n, cv::Mat());
    m_valid.assign(n, 0);
    m_heads.assign(n, 0);
    m_suffixes.assign(n, 0);
    m_ratios.assign(n, 0.0);
    m_found.assign(n, {});
    m_shapeMismatches = 0;
    m_compareFailures = 0;
    m_rowsDone = 0;
    m_indexed = false;

    QHash<QString, int> suffixIds;
    for (int i = 0; i < count; ++i) {
        const ImageData &record = images.at(i);
        m_heads[size_t(i)] = record.isGroupHead;
        auto suffix = suffixIds.constFind(record.suffix);
        if (suffix == suffixIds.constEnd())
            suffix = suffixIds.insert(record.suffix, int(suffixIds.size()));
        m_suffixes[size_t(i)] = suffix.value();
        m_ratios[size_t(i)] = record.height > 0 ? double(record.width) / double(record.height) : 0.0;
    }
}

// Returns the number of images whose data has an unusable type.
int ImageCompareThread::fetchFeatures(const QList<ImageData> &images)
{
    const int count = m_rowCount;
    // Every image's data once, out of the cache and into plain arrays: the pairs then cost no lock and
    // no copy. The memory tier is taken under one lock; only what went to disk is read by the pool.
    ImageCacheManager *cache = ImageCacheManager::instance();
    std::vector<cv::Mat> taken;
    {
        QStringList paths;
        paths.reserve(count);
        for (const ImageData &record : std::as_const(images))
            paths.append(record.cached ? record.path : QString());
        cache->takeFromMemory(paths, taken);
        std::vector<int> onDisk;
        for (int i = 0; i < count; ++i) {
            if (images.at(i).cached && taken[size_t(i)].empty())
                onDisk.push_back(i);
        }
        pool::blockingMap(onDisk, [&](int i) {
            if (!stopRequested)
                cache->take(paths.at(i), taken[size_t(i)]);
        });
    }
    int unusable = 0;
    for (int i = 0; i < count; ++i) {
        cv::Mat &feature = taken[size_t(i)];
        if (feature.empty())
            continue;
        if (usePHash) {
            if (feature.depth() == CV_8U && feature.isContinuous() && feature.total() * feature.elemSize() == 8) {
                std::memcpy(&m_hashes[size_t(i)], feature.data, 8);
                m_valid[size_t(i)] = 1;
            } else {
                ++unusable;
            }
        } else if (feature.depth() == CV_32F || feature.depth() == CV_64F) {
            m_histograms[size_t(i)] = std::move(feature);
            m_valid[size_t(i)] = 1;
        } else {
            ++unusable;
        }
    }
    taken = {};

    return unusable;
}

void ImageCompareThread::buildHashIndex(int count)
{
    const double threshold = double(similarityThreshold);
    // The limit counts the hash's 8 bytes, not its 64 bits: a higher threshold admits more bits.
    // Truncated as the score truncates it; below 0 no distance is within, above 64 every one is.
    m_limit = threshold >= 8 ? 64 : threshold <= -1 ? -1 : int(8.0 * threshold);
    if (usePHash && threshold > 0 && threshold <= 1 && indexHelps(m_limit, count) && !stopRequested) {
        // At least four chunks, so that none is wider than 16 bits; more chunks than limit + 1 keep the
        // lookup exact.
        const int chunks = std::max(m_limit + 1, 4);
        m_chunkShift.assign(size_t(chunks), 0);
        m_chunkBits.assign(size_t(chunks), 0);
        m_bucketStart.assign(size_t(chunks), {});
        m_bucketItems.assign(size_t(chunks), {});
        int shift = 0;
        for (int c = 0; c < chunks; ++c) {
            const int bits = 64 / chunks + (c < 64 % chunks ? 1 : 0);
            const quint64 mask = (quint64(1) << bits) - 1;
            m_chunkShift[size_t(c)] = shift;
            m_chunkBits[size_t(c)] = bits;
            std::vector<int> &start = m_bucketStart[size_t(c)];
            std::vector<int> &items = m_bucketItems[size_t(c)];
            start.assign((size_t(1) << bits) + 1, 0);
            for (int i = 0; i < count; ++i) {
                if (m_valid[size_t(i)])
                    ++start[size_t((m_hashes[size_t(i)] >> shift) & mask) + 1];
            }
            for (size_t v = 1; v < start.size(); ++v)
                start[v] += start[v - 1];
            items.assign(size_t(start.back()), 0);
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (int i = 0; i < count; ++i) { // ascending within every bucket
                if (m_valid[size_t(i)])
                    items[size_t(fill[size_t((m_hashes[size_t(i)] >> shift) & mask)]++)] = i;
            }
            shift += bits;
        }
        m_indexed = true;
    }
}

// The similar pairs in row order, with every image's percentage set; frees the pass's working state.
std::vector<std::pair<int, int>> ImageCompareThread::collectPairs(QList<ImageData> &images, int unusable)
{
    const int count = m_rowCount;
    // Handed over in row order, as a sequential loop would: an image paired by several rows keeps the
    // percentage of the last of them.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count; ++i) {
        for (const Candidate &found : m_found[size_t(i)]) {
            pairs.emplace_back(i, found.j);
            images[found.j].similarity = found.percent;
        }
    }
    const int mismatches = m_shapeMismatches.load();
    const int compareFailures = m_compareFailures.load();
    m_found = {};
    m_hashes = {};
    m_histograms = {};
    m_valid = {};
    m_heads = {};
    m_suffixes = {};
    m_ratios = {};
    m_bucketStart = {};
    m_bucketItems = {};
    m_rowCount = 0;
    // One line for a failure however many pairs it hit.
    if (unusable > 0)
        splog_d(QStringLiteral("[ImageCompareThread] Images whose comparison data has an unusable type: [%1].")
                    .arg(unusable));
    if (mismatches > 0)
        splog_d(QStringLiteral("[ImageCompareThread] Pairs with comparison data of different shapes: [%1].")
                    .arg(mismatches));
    if (compareFailures > 0)
        splog_d(QStringLiteral("[ImageCompareThread] Pairs whose comparison failed: [%1].").arg(compareFailures));

    return pairs;
}

void ImageCompareThread::hashCompare(QList<ImageData> &images, QList<QList<ImageData>> &groups)
{
    prepareRows(images);
    const int count = m_rowCount;
    const int unusable = fetchFeatures(images);
    buildHashIndex(count);
    const std::vector<int> rows = indexRange(count);
    pool::blockingMap(rows, [this](int i) { hashCompareRow(i); });
    const bool stopped = stopRequested;

    std::vector<std::pair<int, int>> pairs = collectPairs(images, unusable);

    const QList<QList<int>> found = groupIndices(count, pairs, &stopRequested);
    pairs = {};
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
    // A stopped pass has not compared everything: it does not report itself complete.
    if (!stopped && !stopRequested)
        emit progressChanged(ProgressImageComparing, 100);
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
    if (usePHash && m_indexed)
        indexedRow(i);
    else if (usePHash)
        sweepRow(i);
    else
        histogramRow(i);
}

// The later images sharing one of the hash's chunks, within the distance limit.
void ImageCompareThread::indexedRow(int i)
{
    std::vector<Candidate> &out = m_found[size_t(i)];
    const bool validI = m_valid[size_t(i)];
    if (!validI)
        return reportCompareRow();
    const quint64 hash = m_hashes[size_t(i)];
    const int chunks = int(m_chunkShift.size());
    for (int c = 0; c < chunks; ++c) {
        const int shift = m_chunkShift[size_t(c)];
        const quint64 mask = (quint64(1) << m_chunkBits[size_t(c)]) - 1;
        const size_t value = size_t((hash >> shift) & mask);
        const std::vector<int> &items = m_bucketItems[size_t(c)];
        const int *end = items.data() + m_bucketStart[size_t(c)][value + 1];
        for (const int *it = std::upper_bound(items.data() + m_bucketStart[size_t(c)][value], end, i); it != end;
             ++it) {
            const int j = *it;
            const quint64 difference = hash ^ m_hashes[size_t(j)];
            // Found once only: under the first chunk the two hashes share.
            bool earlier = false;
            for (int e = 0; e < c && !earlier; ++e)
                earlier = ((difference >> m_chunkShift[size_t(e)]) & ((quint64(1) << m_chunkBits[size_t(e)]) - 1)) == 0;
            if (earlier || int(qPopulationCount(difference)) > m_limit || !comparable(i, j))
                continue;
            out.push_back({ j, 99 });
        }
        if (stopRequested)
            return;
    }
    std::sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) { return a.j < b.j; });
    return reportCompareRow();
}

// Every later image, by the popcount of the two hashes' difference.
void ImageCompareThread::sweepRow(int i)
{
    const int count = m_rowCount;
    const double threshold = double(similarityThreshold);
    std::vector<Candidate> &out = m_found[size_t(i)];
    const bool validI = m_valid[size_t(i)];
    if (threshold > 1)
        return reportCompareRow(); // a score is 0 or 1
    const quint64 hash = m_hashes[size_t(i)];
    for (int j = i + 1; j < count; ++j) {
        if ((j & 1023) == 0 && stopRequested)
            return;
        if (!comparable(i, j))
            continue;
        const bool near = validI && m_valid[size_t(j)] && int(qPopulationCount(hash ^ m_hashes[size_t(j)])) <= m_limit;
        const double score = near ? 1.0 : 0.0;
        if (score >= threshold)
            out.push_back({ j, near ? 99 : 0 });
    }
    return reportCompareRow();
}

void ImageCompareThread::histogramRow(int i)
{
    const int count = m_rowCount;
    const double threshold = double(similarityThreshold);
    std::vector<Candidate> &out = m_found[size_t(i)];
    const bool validI = m_valid[size_t(i)];
    for (int j = i + 1; j < count; ++j) {
        if (stopRequested)
            return;
        if (!comparable(i, j))
            continue;
        double score = 0;
        if (validI && m_valid[size_t(j)]) {
            const cv::Mat &a = m_histograms[size_t(i)];
            const cv::Mat &b = m_histograms[size_t(j)];
            if (a.size != b.size || a.type() != b.type()) {
                ++m_shapeMismatches;
            } else {
                try {
                    score = 1.0 - cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA);
                } catch (...) {
                    ++m_compareFailures;
                }
            }
        }
        if (score >= threshold) {
            double percent = score * 100;
            if (percent == 100)
                percent = 99;
            out.push_back({ j, int(percent) });
        }
    }
    reportCompareRow();
}

void ImageCompareThread::reportCompareRow()
{
    // One report per percent, not per row: ten thousand rows must not queue ten thousand events. The
    // 100 % comes from the pass once its groups are grown.
    const qint64 count = std::max(m_rowCount, 1);
    const qint64 done = ++m_rowsDone;
    const int percent = int(done * 100 / count);
    if (percent < 100 && percent != int((done - 1) * 100 / count))
        emit progressChanged(ProgressImageComparing, percent);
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
            const int limit = int(double(a.total()) * threshold);
            return distance <= limit ? 1.0 : 0.0;
        }
        if ((a.depth() != CV_32F && a.depth() != CV_64F) || (b.depth() != CV_32F && b.depth() != CV_64F)) {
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

QList<QList<int>> ImageCompareThread::groupIndices(
    int count, const std::vector<std::pair<int, int>> &pairs, const std::atomic_bool *stop)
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
        if (stop && *stop)
            break;
        placed[size_t(i)] = 1;
        QList<int> group { i };
        std::deque<int> queue { i };
        while (!queue.empty()) {
            const int current = queue.front();
            queue.pop_front();
            if (stop && *stop)
                return groups; // the group under way may lack members: left out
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
