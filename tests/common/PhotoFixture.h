#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

// A synthetic photo: a smooth background under many shapes, in colours around one hue, so that hashes,
// histograms and feature points all have something to work on.
inline cv::Mat makePhoto(int seed, int hue, int width, int height)
{
    cv::RNG rng(uint64(seed) * 7919 + 17);
    cv::Mat hsv(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            hsv.at<cv::Vec3b>(y, x) = cv::Vec3b(
                uchar((hue + x * 20 / width) % 180), uchar(80 + y * 100 / height), uchar(120 + x * 80 / width));
    for (int i = 0; i < 120; ++i) {
        const cv::Scalar colour((hue + rng.uniform(-15, 15) + 180) % 180, rng.uniform(60, 255), rng.uniform(40, 255));
        const cv::Point c(rng.uniform(0, width), rng.uniform(0, height));
        switch (rng.uniform(0, 3)) {
        case 0:
            cv::circle(hsv, c, rng.uniform(5, width / 10), colour, cv::FILLED, cv::LINE_AA);
            break;
        case 1:
            cv::rectangle(
                hsv, c, c + cv::Point(rng.uniform(5, width / 8), rng.uniform(5, height / 8)), colour, cv::FILLED);
            break;
        default:
            cv::line(hsv, c, cv::Point(rng.uniform(0, width), rng.uniform(0, height)), colour, rng.uniform(1, 6),
                cv::LINE_AA);
        }
    }
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    return bgr;
}
