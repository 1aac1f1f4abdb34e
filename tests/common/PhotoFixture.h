#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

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

// Two photos and their smaller, re-encoded copies (p1.jpg, p1-small.jpg, p2.jpg, p2-half.jpg in folder). The
// feature points of the first pair match at about the confirmation's threshold (50 %), where an index whose
// hash functions were drawn at random decided either way from one run to the next; the second pair's match
// well above it.
inline bool writePhotoPairs(const std::string &folder)
{
    struct Pair {
        int seed;
        double scale;
        const char *copy;
    };
    for (const Pair &pair : { Pair { 1, 0.30, "/p1-small.jpg" }, Pair { 2, 0.5, "/p2-half.jpg" } }) {
        const cv::Mat photo = makePhoto(pair.seed, (pair.seed * 37) % 180, 800, 600);
        cv::Mat copy;
        cv::resize(photo, copy, cv::Size(), pair.scale, pair.scale, cv::INTER_AREA);
        if (!cv::imwrite(folder + "/p" + std::to_string(pair.seed) + ".jpg", photo, { cv::IMWRITE_JPEG_QUALITY, 92 })
            || !cv::imwrite(folder + pair.copy, copy, { cv::IMWRITE_JPEG_QUALITY, 70 }))
            return false;
    }
    return true;
}
