// Shared by the TReadImage_*.cpp files only.
#pragma once

#include "ImageHeaderProbe.h"
#include "TReadImage.h"

#include <QImage>
#include <QString>

#include <opencv2/imgcodecs.hpp>

namespace tri
{
// What a decode of a picture of unknown size is counted as.
constexpr qint64 unknownPixels = qint64(TReadImage::boxSide) * TReadImage::boxSide;

// The cv::imread flag of a JPEG scale denominator (1, 2, 4 or 8).
inline int reducedColorFlag(int denom)
{
    switch (denom) {
    case 2:
        return cv::IMREAD_REDUCED_COLOR_2;
    case 4:
        return cv::IMREAD_REDUCED_COLOR_4;
    case 8:
        return cv::IMREAD_REDUCED_COLOR_8;
    default:
        return cv::IMREAD_COLOR;
    }
}

// A progressive JPEG whose full-size coefficients exceed the decode budget: every decoder of it, at any
// scale, would hold them. Logged once per refusal under the given tag.
bool coefficientsTooLarge(const ImageHeader &header, const QString &path, const char *tag);

// Largest JPEG scale denominator (1, 2, 4 or 8) whose picture still covers the fit of width x height into
// box x box.
int jpegScaleForBox(qint64 width, qint64 height, int box);

// 8-bit BGR, or BGRA when the picture has an alpha channel, from what cv::IMREAD_UNCHANGED gives (grey,
// grey with alpha, 16-bit); empty for anything else.
cv::Mat toEightBitBgrOrBgra(const cv::Mat &decoded);
// BGR from BGRA, laid over white; a BGR matrix as it is.
cv::Mat flattenOverWhite(const cv::Mat &image);
// BGR, or BGRA with an alpha channel, from a decoded QImage.
cv::Mat qimageToBgrOrBgra(const QImage &decoded);
// The picture fitted into box x box with area interpolation; as it is when it fits.
cv::Mat fitMatInto(const cv::Mat &mat, int box);
} // namespace tri
