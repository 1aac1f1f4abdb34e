#pragma once

#include <QImage>
#include <QString>

#include <opencv2/core/mat.hpp>

// Turns an image file into a decoded picture of at most 1024 x 1024 pixels with bounded memory. Stateless:
// every call owns its file handle, buffer and decoder objects, so any number of threads may read at once.
// Only regular files are read, and none blocks: a FIFO named like a picture fails at once. Never throws; a
// failure is one log line and an empty result.
class TReadImage
{
public:
    static constexpr int boxSide = 1024;
    static constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;
    static constexpr qint64 readChunkBytes = 4LL * 1024 * 1024;
    // Pictures above this many pixels are never fully decoded.
    static constexpr qint64 maxPixels = 100000000;

    static TReadImage *instance();

    // BGR CV_8UC3 fitted into 1024 x 1024, or empty. width/height get the picture's own size (may be null).
    cv::Mat read(const QString &path, int *width = nullptr, int *height = nullptr) const;
    // read() as a Format_RGB888 image, or a null image.
    QImage readAsQImage(const QString &path, int *width = nullptr, int *height = nullptr) const;

    cv::Mat readWithWin32(const QString &path, int *width, int *height) const;
    cv::Mat readWithQImageReader(const QString &path, int *width, int *height) const;
    static cv::Mat fitMatToBox(const cv::Mat &mat);

    enum ThumbnailKind { RawThumbnail = 0, HeifThumbnail = 1, FolderThumbnail = 3, OtherThumbnail = 4 };
    // A ThumbnailKind: by the lower-case suffix, then folder or anything else.
    static int thumbnailKind(const QString &path);
    cv::Mat getFileThumbnailToMat(const QString &path) const;
    QImage readRawThumbnail(const QString &path) const;
    QImage readHeif(const QString &path) const;
    static QImage fitImageToBox(const QImage &image);

private:
    TReadImage() = default;
};

// BGR CV_8UC3 (fitted into 1024 x 1024) from any QImage; empty for a null image.
cv::Mat qimage2Mat(const QImage &image);
// Format_RGB888 from a BGR CV_8UC3 matrix; null for an empty one.
QImage mat2QImage(const cv::Mat &mat);
