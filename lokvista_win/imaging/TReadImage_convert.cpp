// Conversions between the reader's BGR (or BGRA) matrices and QImage, the fit into the 1024 x 1024 box (or a
// smaller one), and the laying of a transparent picture over white.
#include "TReadImage.h"

#include "LogSink.h"
#include "TReadImage_p.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

// ARGB32 and OpenCV's BGRA share their bytes only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QImage::Format_ARGB32 is read as BGRA");

// Both halves work in whole numbers: the longer side becomes 1024 and the other is cut down to an
// integer, but not below 1, so a very thin picture keeps one row or column. A picture already
// inside the box, or a null one, comes back as it is and is never enlarged.
QImage TReadImage::fitImageToBox(const QImage &image)
{
    if (image.isNull() || (image.width() <= boxSide && image.height() <= boxSide))
        return image;
    QSize target;
    if (image.height() >= image.width())
        target = QSize(std::max(1, image.width() * boxSide / image.height()), boxSide);
    else
        target = QSize(boxSide, std::max(1, image.height() * boxSide / image.width()));
    // KeepAspectRatio treats target as a limit, so the result can be a pixel smaller: 3000 x 2000
    // gives the target 1024 x 682 and ends as 1023 x 682.
    return image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Depth is reduced before the channels are looked at, so the switch sees only 8-bit samples. An
// 8-bit matrix of 3 or 4 channels is returned sharing its pixels with decoded: writing into one
// changes the other.
cv::Mat tri::toEightBitBgrOrBgra(const cv::Mat &decoded)
{
    if (decoded.empty())
        return {};
    cv::Mat eight;
    if (decoded.depth() == CV_8U)
        eight = decoded;
    else if (decoded.depth() == CV_16U)
        decoded.convertTo(eight, CV_8U, 1.0 / 257.0);
    else
        return {};
    cv::Mat result;
    switch (eight.channels()) {
    case 1:
        cv::cvtColor(eight, result, cv::COLOR_GRAY2BGR);
        break;
    case 2: {
        cv::Mat planes[2];
        cv::split(eight, planes);
        // The grey plane serves as blue, green and red: grey 90 with alpha 40 becomes 90, 90, 90,
        // 40.
        const cv::Mat bgra[4] = { planes[0], planes[0], planes[0], planes[1] };
        cv::merge(bgra, 4, result);
        break;
    }
    case 3:
    case 4:
        result = eight;
        break;
    default:
        return {};
    }
    return result;
}

cv::Mat tri::flattenOverWhite(const cv::Mat &image)
{
    // Anything but BGRA passes through sharing its pixels, so callers need not check the type
    // first.
    if (image.empty() || image.type() != CV_8UC4)
        return image;
    cv::Mat flat(image.rows, image.cols, CV_8UC3);
    for (int y = 0; y < image.rows; ++y) {
        const uchar *src = image.ptr<uchar>(y);
        uchar *dst = flat.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x, src += 4, dst += 3) {
            const int alpha = src[3];
            const int white = 255 * (255 - alpha);
            // Expects colours not premultiplied by alpha. Adding 127 rounds to the nearest value:
            // colour 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177. Alpha 0 gives 255
            // whatever the colour, and alpha 255 gives the colour unchanged.
            for (int c = 0; c < 3; ++c)
                dst[c] = uchar((src[c] * alpha + white + 127) / 255);
        }
    }
    return flat;
}

cv::Mat qimage2Mat(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    try {
        // Shrinking first keeps the format conversions below to at most 1024 x 1024 pixels.
        QImage fitted = TReadImage::fitImageToBox(image);
        cv::Mat result;
        if (fitted.hasAlphaChannel()) {
            // Non-premultiplied ARGB32 lies in memory as OpenCV's BGRA.
            const QImage argb = fitted.convertToFormat(QImage::Format_ARGB32);
            // The view borrows the memory of argb, which dies at the end of this block.
            // flattenOverWhite allocates a new matrix for a CV_8UC4 input, so result stays valid.
            // The const_cast only satisfies the constructor; nothing writes through the view.
            const cv::Mat view(argb.height(), argb.width(), CV_8UC4, const_cast<uchar *>(argb.constBits()),
                size_t(argb.bytesPerLine()));
            result = tri::flattenOverWhite(view);
        } else if (fitted.format() == QImage::Format_RGB32) {
            // RGB32 has the byte layout of BGRA with a meaningless fourth byte, so it can be
            // viewed directly and that byte dropped.
            const cv::Mat view(fitted.height(), fitted.width(), CV_8UC4, const_cast<uchar *>(fitted.constBits()),
                size_t(fitted.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_BGRA2BGR);
        } else {
            const QImage rgb = fitted.convertToFormat(QImage::Format_RGB888);
            // QImage pads its rows to a multiple of 4 bytes, so the row length must be passed: 5
            // pixels take 15 bytes in a 16-byte row.
            const cv::Mat view(
                rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()), size_t(rgb.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_RGB2BGR);
        }
        if (result.empty())
            splog_d("[TReadImage]: qimage2Mat: result is empty!");
        return result;
    } catch (const std::exception &e) {
        splog_d(QString("[TReadImage]: qimage2Mat exception: %1").arg(QString::fromUtf8(e.what())));
    }
    return {};
}

QImage mat2QImage(const cv::Mat &mat)
{
    if (mat.empty())
        return {};
    try {
        if (mat.type() == CV_8UC4) {
            // BGRA in memory is non-premultiplied ARGB32 on this (little-endian) machine.
            QImage image(mat.cols, mat.rows, QImage::Format_ARGB32);
            if (image.isNull())
                return {};
            // Copied row by row because either side may have padding between rows; the image then
            // owns its pixels and does not depend on mat.
            for (int y = 0; y < mat.rows; ++y)
                std::memcpy(image.scanLine(y), mat.ptr<uchar>(y), size_t(mat.cols) * 4);
            return image;
        }
        cv::Mat bgr;
        if (mat.type() == CV_8UC3)
            bgr = mat;
        else if (mat.type() == CV_8UC1)
            cv::cvtColor(mat, bgr, cv::COLOR_GRAY2BGR);
        else
            return {};
        QImage image(bgr.cols, bgr.rows, QImage::Format_RGB888);
        if (image.isNull())
            return {};
        for (int y = 0; y < bgr.rows; ++y) {
            const uchar *src = bgr.ptr<uchar>(y);
            uchar *dst = image.scanLine(y);
            for (int x = 0; x < bgr.cols; ++x) {
                // Swaps blue and red, as RGB888 stores red first.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
        return image;
    } catch (const std::exception &e) {
        splog_d(QString("[TReadImage]: mat2QImage exception: %1").arg(QString::fromUtf8(e.what())));
    }
    return {};
}

// BGR, or BGRA when the picture has an alpha channel (Format_ARGB32 lies in memory as B, G, R, A).
cv::Mat tri::qimageToBgrOrBgra(const QImage &decoded)
{
    // Unlike qimage2Mat, this neither shrinks the picture nor lays it over white; the alpha
    // channel is left for the caller to handle.
    cv::Mat mat;
    if (decoded.hasAlphaChannel()) {
        const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
        mat.create(argb.height(), argb.width(), CV_8UC4);
        for (int y = 0; y < argb.height(); ++y)
            std::memcpy(mat.ptr(y), argb.constScanLine(y), size_t(argb.width()) * 4);
        return mat;
    }
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    mat.create(rgb.height(), rgb.width(), CV_8UC3);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(mat.ptr(y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
    cv::cvtColor(mat, mat, cv::COLOR_RGB2BGR);
    return mat;
}

cv::Mat TReadImage::fitMatToBox(const cv::Mat &mat)
{
    return tri::fitMatInto(mat, boxSide);
}

cv::Mat tri::fitMatInto(const cv::Mat &mat, int box)
{
    if (mat.empty() || (mat.cols <= box && mat.rows <= box))
        return mat;
    if (mat.cols < 1 || mat.rows < 1 || box < 1) {
        splog_d("[TReadImage]: Invalid image size, skip resize.");
        return {};
    }
    try {
        // The tighter side sets one scale for both, below 1 here since a side exceeds the box.
        // 4096 x 3000 in a box of 1024 gives 0.25 and 1024 x 750; for 5000 x 2 the height would be
        // cut to 0 and is raised to 1.
        const double s = std::min(double(box) / mat.cols, double(box) / mat.rows);
        const int newWidth = std::max(1, int(mat.cols * s));
        const int newHeight = std::max(1, int(mat.rows * s));
        cv::Mat fitted;
        // Area interpolation averages the source pixels under each target pixel, which avoids the
        // moire patterns that sampling single pixels gives when shrinking.
        cv::resize(mat, fitted, cv::Size(newWidth, newHeight), 0, 0, cv::INTER_AREA);
        splog_d(QString("[TReadImage]: Resized image from %1x%2 to %3x%4")
                    .arg(mat.cols)
                    .arg(mat.rows)
                    .arg(newWidth)
                    .arg(newHeight));
        return fitted;
    } catch (const cv::Exception &e) {
        splog_d(QString("[TReadImage]: cv::resize failed: %1").arg(QString::fromUtf8(e.what())));
    }
    return {};
}
