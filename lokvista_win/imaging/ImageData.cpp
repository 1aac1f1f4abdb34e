/*
 * Turns one picture into the features that decide whether it resembles another. load() reads the
 * file, shrinks it and stores a perceptual hash or a hue and saturation histogram in the shared
 * ImageCacheManager under the path, and cachedFeature() fetches it back. computeOrbDescriptors()
 * works separately: it reads the file again, at a size suited to feature points, and keeps the
 * result in the record. The failed flag links the two, since a picture that load() rejected yields
 * no descriptors. OpenCV errors are logged here and reach callers as empty matrices or a failed
 * record.
 */
#include "ImageData.h"

#include "ImageCacheManager.h"
#include "LogSink.h"
#include "Md5Key.h"
#include "SharedConstants.h"
#include "TReadImage.h"

#include <QFileInfo>

#include <opencv2/features2d.hpp>
#include <opencv2/img_hash.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

ImageData::ImageData(const QString &path, bool isGroupHead)
    : path(path)
    , isGroupHead(isGroupHead)
{
}

// The key and suffix are set before anything can fail, so a rejected picture has them too. True
// does not promise a feature: an empty histogram or a refused cache insert only leaves cached
// false, and cachedFeature() then returns an empty matrix.
bool ImageData::load(bool usePHash)
{
    if (loaded)
        return true;
    groupKey = md5HexUpper(path);
    suffix = QFileInfo(path).suffix().toLower();

    // Sets loaded as well, so a rejected file is not read and decoded a second time.
    auto fail = [this] {
        loaded = true;
        failed = true;
        cached = false;
        return false;
    };
    if (otherImageSuffixes.contains(suffix, Qt::CaseInsensitive))
        return fail();

    const cv::Mat image = TReadImage::instance()->read(path, &width, &height);
    if (image.empty() || image.cols < 1 || image.rows < 1)
        return fail();

    cv::Mat feature;
    if (usePHash) {
        const cv::Mat small = resizeForHash(image);
        if (small.empty())
            return fail();
        try {
            // The hash is one row of 8 bytes, so two pictures are compared by how many of 64 bits
            // differ.
            cv::img_hash::pHash(small, feature);
        } catch (const cv::Exception &e) {
            splog_d(QString("pHash failed on image: %1, error: %2").arg(path, QString::fromUtf8(e.what())));
            return fail();
        }
    } else {
        const cv::Mat fitted = resizeForHistogram(image);
        if (fitted.empty())
            return fail();
        computeHistogram(fitted, feature);
    }
    cached = !feature.empty() && ImageCacheManager::instance()->insert(path, feature);
    loaded = true;
    return true;
}

// Empty when nothing was cached or the cache no longer holds the path, so callers must check
// before comparing.
cv::Mat ImageData::cachedFeature() const
{
    cv::Mat feature;
    if (cached && ImageCacheManager::instance()->get(path, feature))
        return feature;
    return {};
}

// The returned matrix shares its data with orbDescriptors, so callers must not write into it. In
// orbCompareRow() an empty result for the first picture leaves the group as it is, while for a
// later one it drops that picture.
cv::Mat ImageData::computeOrbDescriptors()
{
    if (failed)
        return {};
    if (!orbDescriptors.empty())
        return orbDescriptors;
    try {
        // Locals take the reader's size output, so the width and height from load() stay
        // untouched.
        int readWidth = 0;
        int readHeight = 0;
        const cv::Mat image = TReadImage::instance()->read(path, &readWidth, &readHeight);
        if (image.empty() || image.cols <= 0 || image.rows <= 0) {
            failed = true;
            splog_d(QString("[ImageData] Invalid or empty image: cols=%1, rows=%2").arg(image.cols).arg(image.rows));
            return {};
        }
        const cv::Size size = orbWorkingSize(image.cols, image.rows);
        if (size.empty()) {
            failed = true;
            splog_d("[ImageData] Invalid resize dimensions calculated: width or height <= 5");
            return {};
        }
        cv::Mat working = image;
        if (size != image.size())
            cv::resize(image, working, size, 0, 0, cv::INTER_LINEAR);
        // ORB keeps 31 pixels from every edge: on an icon of 16 to 48 pixels it finds nothing, and a group
        // whose first picture has no points stays unconfirmed. Small pictures are searched enlarged.
        if (std::min(working.cols, working.rows) < orbSmallestSide) {
            const double s = double(orbSmallestSide) / std::min(working.cols, working.rows);
            cv::resize(working, working, cv::Size(), s, s, cv::INTER_LINEAR);
        }
        // Two points per comparison (the 2 before HARRIS_SCORE) give descriptors that suit plain
        // Hamming distance, which orbScore() uses; 3 or 4 would need another norm.
        cv::Ptr<cv::ORB> orb = cv::ORB::create(500, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
        std::vector<cv::KeyPoint> keyPoints;
        orb->detectAndCompute(working, cv::noArray(), keyPoints, orbDescriptors);
        if (orbDescriptors.empty())
            failed = true;
        return orbDescriptors;
    } catch (const cv::Exception &e) {
        failed = true;
        splog_d(QString("[ImageData] OpenCV Exception: %1. path:%2").arg(QString::fromUtf8(e.what()), path));
    } catch (...) {
        failed = true;
        splog_d("[ImageData] Unknown Exception");
    }
    return {};
}

// Every picture becomes 64 x 64, whatever its aspect ratio. Area averaging is used only if both
// sides are at least 64: 100 x 40 goes through linear interpolation.
cv::Mat ImageData::resizeForHash(const cv::Mat &image) const
{
    if (image.empty() || image.cols < 1 || image.rows < 1) {
        splog_d(QString("[ImageData] resizeForHistogram(): Invalid image size.file:%1.").arg(path));
        return {};
    }
    try {
        const int interpolation = image.cols >= 64 && image.rows >= 64 ? cv::INTER_AREA : cv::INTER_LINEAR;
        cv::Mat small;
        cv::resize(image, small, cv::Size(64, 64), 0, 0, interpolation);
        return small;
    } catch (const cv::Exception &e) {
        splog_d(QString("[ImageData] resizeForHistogram() OpenCV error: %1. file:%2")
                    .arg(QString::fromUtf8(e.what()), path));
    }
    return {};
}

cv::Mat ImageData::resizeForHistogram(const cv::Mat &image) const
{
    if (image.empty() || image.cols < 1 || image.rows < 1) {
        splog_d(QString("[ImageData] resizeForHistogram(): Invalid image size.file:%1.").arg(path));
        return {};
    }
    try {
        const cv::Size size = fitInto(image.rows, image.cols, 1024, 1024);
        if (size.width < 1 || size.height < 1) {
            splog_d(QString("[ImageData] resizeForHistogram(): Computed new size too small: %1 x %2. file:%3")
                        .arg(size.width)
                        .arg(size.height)
                        .arg(path));
            return {};
        }
        // The clone gives the caller pixels of its own instead of a view of the reader's matrix.
        if (size == image.size())
            return image.clone();
        cv::Mat fitted;
        cv::resize(image, fitted, size, 0, 0, cv::INTER_AREA);
        return fitted;
    } catch (const cv::Exception &e) {
        splog_d(QString("[ImageData] resizeForHistogram() OpenCV error: %1. file:%2")
                    .arg(QString::fromUtf8(e.what()), path));
    }
    return {};
}

// Height comes before width here, but the limits are width first. Pictures are only shrunk: 2048
// wide by 1000 high into 1024 x 1024 gives a factor of 0.5 and 1024 x 500. The lower bound of 1
// keeps thin strips alive: 4096 x 2 becomes 1024 x 1, not 1024 x 0.
cv::Size ImageData::fitInto(int height, int width, int maxWidth, int maxHeight)
{
    if (width < 1 || height < 1)
        return cv::Size(0, 0);
    if (width <= maxWidth && height <= maxHeight)
        return cv::Size(width, height);
    const float s = std::min(float(maxWidth) / float(width), float(maxHeight) / float(height));
    return cv::Size(std::max(1, int(float(width) * s)), std::max(1, int(float(height) * s)));
}

// An empty size means the picture is unusable for feature points. 1024 x 768 becomes 512 x 384,
// but 2048 x 16 would shrink to 512 x 4 and is refused.
cv::Size ImageData::orbWorkingSize(int cols, int rows)
{
    if (cols < 1 || rows < 1)
        return cv::Size(0, 0);
    if (cols < 5 || rows < 5)
        return cv::Size(cols * 5, rows * 5);
    if (cols <= 512)
        return cv::Size(cols, rows); // only the width is bounded; the reader caps the height at 1024
    const cv::Size size = fitInto(rows, cols, 512, 512);
    if (size.width <= 5 || size.height <= 5)
        return cv::Size(0, 0);
    return size;
}

void ImageData::computeHistogram(const cv::Mat &image, cv::Mat &hist) const
{
    // Released first, so each early return leaves an empty histogram, which load() does not cache.
    hist.release();
    if (image.empty() || image.cols < 1 || image.rows < 1) {
        splog_d("[ImageData] computeHistogram(): Invalid image for histogram.");
        return;
    }
    try {
        // One kind for every picture, so any two can be compared: a grey picture is simply one without
        // saturation.
        cv::Mat bgr;
        if (image.channels() == 1)
            cv::cvtColor(image, bgr, cv::COLOR_GRAY2BGR);
        else if (image.channels() == 4)
            cv::cvtColor(image, bgr, cv::COLOR_BGRA2BGR);
        else
            bgr = image;
        cv::Mat hsv;
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        // A pixel without saturation has no hue (OpenCV gives it 0), so all grey pictures would share one
        // bin and look alike. In the lowest saturation bin the hue axis counts brightness instead: grey
        // pictures are told apart by their tones, and black is not white.
        const int greyBelow = (256 + histogramSaturationBins - 1) / histogramSaturationBins;
        // The limit is the bin width rounded up, so it covers exactly the whole saturations of the
        // first bin. With 30 bins, for example, it is 285 / 30 = 9, and 0 to 8 fall below 256 / 30
        // = 8.53.
        for (int y = 0; y < hsv.rows; ++y) {
            uchar *p = hsv.ptr<uchar>(y);
            for (int x = 0; x < hsv.cols; ++x, p += 3) {
                // Brightness 0 to 255 maps to 0 to 179 (128 gives 90), which stays under the hue
                // axis's exclusive upper bound of 180.
                if (p[1] < greyBelow)
                    p[0] = uchar(p[2] * 180 / 256);
            }
        }
        const int channels[] = { 0, 1 };
        const int bins[] = { histogramHueBins, histogramSaturationBins };
        const float hueRange[] = { 0, 180 };
        const float saturationRange[] = { 0, 256 };
        const float *ranges[] = { hueRange, saturationRange };
        cv::calcHist(&hsv, 1, channels, cv::Mat(), hist, 2, bins, ranges, true, false);
        if (hist.empty()) {
            splog_d("[ImageData] computeHistogram(): Histogram is empty after calculation.");
            return;
        }
        // Scales the counts to 0 to 1, so pictures with different pixel counts stay comparable.
        cv::normalize(hist, hist, 0, 1, cv::NORM_MINMAX);
    } catch (const cv::Exception &e) {
        splog_d(QString("[ImageData] computeHistogram() OpenCV error: %1").arg(QString::fromUtf8(e.what())));
        hist.release();
    } catch (...) {
        splog_d("[ImageData] computeHistogram() Unknown exception.");
        hist.release();
    }
}
