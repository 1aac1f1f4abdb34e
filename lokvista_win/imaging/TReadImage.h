#pragma once

#include "DecodeShare.h"
#include "PngFile.h"

#include <QImage>
#include <QString>

#include <opencv2/core/mat.hpp>

// Turns an image file into a decoded picture of at most 1024 x 1024 pixels with bounded memory. Stateless:
// every call owns its file handle, buffer and decoder objects, so any number of threads may read at once;
// the bytes read and decoded by all of them together are bounded (DecodeBudget). Only regular files are read,
// never through a link as the file itself (it reads found files, and the walk reports no link), and none blocks: a FIFO
// named like a picture fails at once. Never throws; a failure is one log line and an empty result. A JPEG is decoded at
// the smallest of its scales that still fills the box.
//
// Pictures for comparing (read) are opaque: one with an alpha channel is laid over white, as a viewer shows
// it, since the colour under full transparency is arbitrary (mostly black). Pictures for drawing
// (readAsQImage) keep their alpha.
class TReadImage
{
public:
    static constexpr int boxSide = 1024;
    // Larger files are never read into memory (the same bound as for the PNG files every reader holds).
    static constexpr qint64 maxFileBytes = PngFile::maxBytes;
    static constexpr qint64 readChunkBytes = 4LL * 1024 * 1024;
    // Pictures above this many pixels are never fully decoded.
    static constexpr qint64 maxPixels = 100000000;

    static TReadImage *instance();

    // BGR CV_8UC3 fitted into 1024 x 1024, or empty. width/height get the picture's own size (may be null).
    cv::Mat read(const QString &path, int *width = nullptr, int *height = nullptr) const;
    // The picture fitted into box x box (at most 1024) for drawing: Format_ARGB32 when it has an alpha
    // channel, else Format_RGB888; a null image on failure.
    QImage readAsQImage(const QString &path, int *width = nullptr, int *height = nullptr, int box = boxSide) const;

    // The decoders of read(), in its order; both give BGR.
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

    // A share of the bytes that all picture reads may hold at once (DecodeShare.h), taken for one read before
    // it reads: waits while others hold too much. A read larger than the whole budget waits until it is
    // alone. A thread holding a share never takes a second. Any pool thread; never the GUI thread.
    class DecodeBudget
    {
    public:
        static constexpr qint64 budget = DecodeShare::budget;
        // For a read holding heldBytes of its file and decoding pixels.
        DecodeBudget(qint64 heldBytes, qint64 pixels);
        ~DecodeBudget();
        DecodeBudget(const DecodeBudget &) = delete;
        DecodeBudget &operator=(const DecodeBudget &) = delete;
        // Bytes held by all reads now (for tests).
        static qint64 inFlight();

    private:
        qint64 held;
    };

private:
    TReadImage() = default;
    struct Request {
        int box = boxSide;
        bool keepAlpha = false;
    };
    // The picture's size goes to width and height (see read()).
    cv::Mat decode(const QString &path, int &width, int &height, const Request &request) const;
    cv::Mat decodeWhole(const QString &path, int &width, int &height, const Request &request) const;
    cv::Mat decodeByName(const QString &path, int &width, int &height, const Request &request) const;
};

// BGR CV_8UC3 (fitted into 1024 x 1024) from any QImage, laid over white where it is transparent; empty for
// a null image.
cv::Mat qimage2Mat(const QImage &image);
// Format_RGB888 from a BGR or grey matrix, Format_ARGB32 (alpha kept) from a BGRA one; null for an empty one.
QImage mat2QImage(const cv::Mat &mat);
