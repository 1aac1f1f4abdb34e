// Reads one picture through TReadImage in a process of its own and prints how far its peak memory grew, so
// a test can bound a decode's memory without the peaks of whatever ran before in the test process.
//
//   lv_read_image_peak FILE     prints "grown <bytes> size <columns>x<rows>"
#include "TReadImage.h"

#include <QCoreApplication>

#include <cstdio>

#include <sys/resource.h>

namespace
{
qint64 peakBytes()
{
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lv_read_image_peak FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // The decoders' own libraries are loaded by a first read of nothing, outside the measure.
    (void)TReadImage::instance()->read(QStringLiteral("/nonexistent.jpg"));
    const qint64 before = peakBytes();
    const cv::Mat image = TReadImage::instance()->read(path);
    std::printf("grown %lld size %dx%d\n", static_cast<long long>(peakBytes() - before), image.cols, image.rows);
    return 0;
}
