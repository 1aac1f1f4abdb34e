// Conversions between the reader's BGR matrices and QImage, and the fit into the 1024 x 1024 box.
#include "TReadImage.h"

#include "TLogger.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

// Shrinks pictures into the 1024 box and converts them between QImage and BGR matrices. qimage2Mat
// fits its image first, so the colour conversion handles only the reduced pixels, while mat2QImage
// keeps the size of its matrix. Both converters return pixels of their own, independent of the
// argument, and turn a std::exception, which includes OpenCV's, into a log line and an empty
// result.
QImage TReadImage::fitImageToBox(const QImage &image)
{
    if (image.isNull() || (image.width() <= boxSide && image.height() <= boxSide))
        return image;
    // The longer side becomes 1024 and the other follows by integer division: 4000 x 3000 gives
    // 3000 * 1024 / 4000 = 768. For 10 x 20000 the division yields 0, which max raises to 1.
    QSize target;
    if (image.height() >= image.width())
        target = QSize(std::max(1, image.width() * boxSide / image.height()), boxSide);
    else
        target = QSize(boxSide, std::max(1, image.height() * boxSide / image.width()));
    return image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

cv::Mat qimage2Mat(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    try {
        QImage fitted = TReadImage::fitImageToBox(image);
        cv::Mat result;
        switch (fitted.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied: {
            // The view borrows the pixels of fitted, and constBits avoids a detaching copy.
            // cvtColor writes into memory owned by result, which therefore outlives fitted.
            const cv::Mat view(fitted.height(), fitted.width(), CV_8UC4, const_cast<uchar *>(fitted.constBits()),
                size_t(fitted.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_BGRA2BGR);
            break;
        }
        case QImage::Format_RGB888: {
            // QImage pads rows to 4 bytes, so the stride must be passed: 5 RGB pixels take 15
            // bytes in a 16-byte row.
            const cv::Mat view(fitted.height(), fitted.width(), CV_8UC3, const_cast<uchar *>(fitted.constBits()),
                size_t(fitted.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_RGB2BGR);
            break;
        }
        default: {
            // Other layouts, such as indexed or grayscale, go through ARGB32; argb must live until
            // cvtColor has read the view.
            const QImage argb = fitted.convertToFormat(QImage::Format_ARGB32);
            const cv::Mat view(argb.height(), argb.width(), CV_8UC4, const_cast<uchar *>(argb.constBits()),
                size_t(argb.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_BGRA2BGR);
            break;
        }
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
        cv::Mat bgr;
        // This assignment shares the caller's pixels, so bgr must only be read.
        if (mat.type() == CV_8UC3)
            bgr = mat;
        else if (mat.type() == CV_8UC1)
            cv::cvtColor(mat, bgr, cv::COLOR_GRAY2BGR);
        else if (mat.type() == CV_8UC4)
            cv::cvtColor(mat, bgr, cv::COLOR_BGRA2BGR);
        else
            return {};
        QImage image(bgr.cols, bgr.rows, QImage::Format_RGB888);
        if (image.isNull())
            return {};
        // Matrix and image may pad rows differently, so each row is located separately.
        for (int y = 0; y < bgr.rows; ++y) {
            const uchar *src = bgr.ptr<uchar>(y);
            uchar *dst = image.scanLine(y);
            for (int x = 0; x < bgr.cols; ++x) {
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
