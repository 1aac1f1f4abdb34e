// Shared by the TReadImage_*.cpp files only.
#pragma once

#include "ImageHeaderProbe.h"

#include <QString>

#include <opencv2/imgcodecs.hpp>

namespace tri
{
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
} // namespace tri
