#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// One image of the similar-image stage. Its hash or histogram lives in ImageCacheManager, keyed by path;
// the ORB descriptors stay in the record. load and computeOrbDescriptors change the record and are called
// on a record by one task at a time; cachedFeature only reads it.
class ImageData
{
public:
    ImageData() = default;
    ImageData(const QString &path, bool isGroupHead);

    bool load(bool usePHash);
    cv::Mat cachedFeature() const;
    cv::Mat computeOrbDescriptors();

    cv::Mat resizeForHash(const cv::Mat &image) const;
    cv::Mat resizeForHistogram(const cv::Mat &image) const;
    static cv::Size fitInto(int height, int width, int maxWidth, int maxHeight);
    // Size ORB works at for a picture of cols x rows; 0 x 0 when too thin to search.
    static cv::Size orbWorkingSize(int cols, int rows);
    // Feature points are searched on at least this many pixels across.
    static constexpr int orbSmallestSide = 128;
    // Every histogram is hue x saturation, whatever the picture's channels.
    static constexpr int histogramHueBins = 50;
    static constexpr int histogramSaturationBins = 60;
    void computeHistogram(const cv::Mat &image, cv::Mat &hist) const;

    QString path;
    QString suffix;
    int width = 0;
    int height = 0;
    QString groupKey;
    bool isGroupHead = false;
    cv::Mat orbDescriptors;
    int similarity = 100;
    bool loaded = false;
    bool cached = false;
    bool failed = false;
};
