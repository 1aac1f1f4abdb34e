#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <shared_mutex>
#include <vector>

// Comparison data (perceptual hash or histogram) of one similar-image run, between its loading and its
// comparing pass: in memory up to a limit, then in ".cache" files of a private folder, then refused.
// insert/get/writeToDisk/readFromDisk are called from many pool threads at once; setMaxCache and clear
// only while no task uses the cache.
class ImageCacheManager
{
public:
    // The first call makes the object; dir empty means the per-user cache folder + "/image_cache".
    static ImageCacheManager *instance(const QString &dir = QString());

    // Limits from the machine's state now; clears diskFull and removes the files of an earlier run.
    void setMaxCache();
    // As setMaxCache, with given limits in bytes.
    void setLimits(qint64 maxMemoryBytes, qint64 maxDiskBytes);

    bool insert(const QString &path, const cv::Mat &image);
    bool get(const QString &path, cv::Mat &out);
    // As get, but hands over the in-memory matrix without a copy and forgets it: for a reader that needs
    // each entry once, so that its copy and the cache's never coexist.
    bool take(const QString &path, cv::Mat &out);
    // take for many paths under one lock, the in-memory tier only: out[i] is the entry of paths[i], left
    // empty when that is not in memory (an empty path is skipped). out has the size of paths.
    void takeFromMemory(const QStringList &paths, std::vector<cv::Mat> &out);
    bool writeToDisk(const QString &path, const cv::Mat &image);
    bool readFromDisk(const QString &path, cv::Mat &out) const;
    QString cacheFilePath(const QString &path) const;
    void clear();
    bool isDiskCacheFull() const;

    qint64 memoryUsageBytes() const;
    qint64 diskUsageBytes() const;
    qint64 memoryLimitBytes() const;
    qint64 diskLimitBytes() const;
    // Empty when no usable private folder could be had; the disk tier is then off.
    QString cacheDirectory() const;

    // dir made ready for this user alone: a real folder (no link) owned by the effective user, mode 0700.
    // Empty when that cannot be had.
    static QString preparePrivateFolder(const QString &dir);

    ImageCacheManager(const ImageCacheManager &) = delete;
    ImageCacheManager &operator=(const ImageCacheManager &) = delete;

private:
    explicit ImageCacheManager(const QString &dir);
    ~ImageCacheManager() = default;
    void removeCacheFiles();

    QHash<QString, cv::Mat> memoryCache;
    qint64 memoryUsage = 0;
    qint64 maxMemoryUsage = 0;
    qint64 diskUsage = 0;
    qint64 maxDiskUsage = 0;
    QString cacheDir;
    mutable std::shared_mutex lock;
    bool diskFull = false;
    int memoryFullLogBudget = 5;
    int diskFullLogBudget = 5;
};
