// The whole-file decode (readWithWin32): the file's bytes read into memory under one share of the decode budget
// and decoded from there, in steps: the file checked, the decode planned by its header, the bytes read and
// decoded, the picture's own size reported and the picture shrunk into its box.
#include "TReadImage.h"

#include "LogSink.h"
#include "RegularFile.h"
#include "TReadImage_p.h"

#include <QSize>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <new>

using namespace tri;

namespace
{
// Formats whose decoder keeps an alpha channel with cv::IMREAD_UNCHANGED, and which need no EXIF turn.
bool mayHaveAlpha(ImageHeader::Format format)
{
    return format == ImageHeader::Png || format == ImageHeader::Webp;
}

// Kept free after a file's bytes, for the end marker a JPEG may be given.
constexpr qint64 endMarkerBytes = 2;

// The file's bytes for the whole-file decode, read under the share its caller holds: a PNG as PngFile
// gives it, cleaned, any other file as it is. False with the line its failure logs.
bool readWholeFile(const RegularFile &file, PngFile &png, qint64 size, const QString &path, QByteArray &buffer)
{
    file.adviseSequential();
    if (png.state() != PngFile::NotPng) {
        switch (png.read()) {
        case PngFile::Held:
            buffer = std::move(png.bytes());
            return true;
        case PngFile::TooLarge:
            splog_d(QString("[TImageRead]: Memory allocation failed: %1").arg(path));
            return false;
        case PngFile::ReadFailed:
            splog_d(QString("[TImageRead]: ReadFile failed: %1").arg(path));
            return false;
        default:
            // Damaged: the decoder would fail on it, and say so on standard error.
            splog_d(QString("[TImageRead]: imdecode returned empty: %1").arg(path));
            return false;
        }
    }
    try {
        // No more than the share was taken for.
        if (file.readAll(buffer, size, endMarkerBytes))
            return true;
        splog_d(QString("[TImageRead]: ReadFile failed: %1").arg(path));
    } catch (const std::bad_alloc &) {
        splog_d(QString("[TImageRead]: Memory allocation failed: %1").arg(path));
    }
    return false;
}

// The cv::imdecode flags for the picture the header describes, read for a box x box box; *denom gets the
// JPEG scale denominator, 0 when the picture is too large to decode at all (cv::IMREAD_UNCHANGED is -1:
// no flag value can say so).
int wholeDecodeFlags(const ImageHeader &header, int box, const QString &path, int *denom)
{
    *denom = 1;
    if (header.pixels() > TReadImage::maxPixels) {
        *denom = header.format == ImageHeader::Jpeg ? jpegScaleFor(header) : 0;
        if (*denom == 0) {
            splog_d(QString("[TImageRead]: Image too large, skip. File: %1, Size: %2x%3")
                        .arg(path)
                        .arg(header.width)
                        .arg(header.height));
            return cv::IMREAD_COLOR;
        }
    }
    if (header.format == ImageHeader::Jpeg && header.sizeKnown())
        *denom = std::max(*denom, jpegScaleForBox(header.width, header.height, box));
    if (*denom > 1)
        return reducedColorFlag(*denom);
    return mayHaveAlpha(header.format) ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR;
}

// How the whole-file decode reads the picture a header describes; refused when it must not be decoded.
struct WholeDecode {
    ImageHeader header;
    bool refused = false;
    int flags = cv::IMREAD_COLOR;
    int denom = 1;
    qint64 pixels = unknownPixels; // decoded
};

WholeDecode planWholeDecode(const ImageHeader &header, int box, const QString &path)
{
    WholeDecode plan;
    plan.header = header;
    if (coefficientsTooLarge(header, path, "[TImageRead]")) {
        plan.refused = true;
        return plan;
    }
    plan.flags = wholeDecodeFlags(header, box, path, &plan.denom);
    plan.refused = plan.denom == 0;
    if (header.sizeKnown() && !plan.refused)
        plan.pixels = ((header.width + plan.denom - 1) / plan.denom) * ((header.height + plan.denom - 1) / plan.denom);
    return plan;
}

// The size of the file, when the whole-file decode may read it (1 byte to maxFileBytes); -1 with the line its
// failure logs.
qint64 wholeFileSize(const RegularFile &file, const QString &path)
{
    if (!file.isOpen()) {
        splog_d(QString("[TImageRead]: Cannot open file: %1").arg(path));
        return -1;
    }
    const qint64 size = file.size();
    if (size < 0) {
        splog_d(QString("[TImageRead]: Failed to get file size: %1").arg(path));
        return -1;
    }
    if (size < 1 || size > TReadImage::maxFileBytes) {
        splog_d(QString("[TImageRead]: File too large or empty: %1").arg(path));
        return -1;
    }
    return size;
}

// The file's bytes decoded as planned, under one share of the budget for them and the pixels: planned again by
// the bytes' own header where the file's head did not give the size. False when it stopped before the decoder
// (with the line it logged); decoded is empty when the decoder gave nothing.
bool decodeHeldBytes(const RegularFile &file, PngFile &png, qint64 size, WholeDecode &plan, int box,
    const QString &path, cv::Mat &decoded)
{
    const ImageHeader head = plan.header;
    // A picture whose size the head does not give (a JPEG may keep its frame header past it) is counted at the
    // pixel cap, more than any decode of it holds.
    const bool mayGrow = !head.sizeKnown() && head.format != ImageHeader::Unknown;
    const TReadImage::DecodeBudget share(size, mayGrow ? TReadImage::maxPixels : plan.pixels);
    QByteArray buffer;
    if (!readWholeFile(file, png, size, path, buffer))
        return false;
    if (!head.sizeKnown()) {
        plan = planWholeDecode(
            probeImageHeader(reinterpret_cast<const uchar *>(buffer.constData()), size_t(buffer.size())), box, path);
        if (plan.refused)
            return false;
    }
    // Decoding from memory stops short of the last row of blocks of data without its end marker, silently:
    // given one, as libjpeg's own file source does, complete data decodes whole and cut data says so.
    if (plan.header.format == ImageHeader::Jpeg
        && !jpegReachesItsEnd(reinterpret_cast<const uchar *>(buffer.constData()), size_t(buffer.size())))
        buffer.append("\xFF\xD9", 2);
    decoded
        = cv::imdecode(cv::Mat(1, int(buffer.size()), CV_8UC1, reinterpret_cast<uchar *>(buffer.data())), plan.flags);
    buffer = QByteArray();
    if (plan.flags == cv::IMREAD_UNCHANGED)
        decoded = toEightBitBgrOrBgra(decoded);
    return true;
}

// The picture's own size: for one decoded at a reduced scale its header's, turned as the decoder turned the
// picture by its EXIF orientation.
QSize ownSize(const cv::Mat &decoded, const WholeDecode &plan)
{
    if (plan.denom == 1)
        return QSize(decoded.cols, decoded.rows);
    const ImageHeader &header = plan.header;
    const bool turned = (decoded.cols > decoded.rows) != (header.width > header.height);
    return QSize(int(turned ? header.height : header.width), int(turned ? header.width : header.height));
}

// The picture shrunk into box x box; as it is when it fits.
cv::Mat shrunkInto(const cv::Mat &decoded, int box)
{
    if (decoded.cols <= box && decoded.rows <= box)
        return decoded;
    // Scale factors, not a size: OpenCV rounds each side (3000 x 2000 becomes 1024 x 683).
    const double s = std::min(double(box) / decoded.cols, double(box) / decoded.rows);
    cv::Mat shrunk;
    cv::resize(decoded, shrunk, cv::Size(), s, s, cv::INTER_AREA);
    return shrunk;
}
} // namespace

// readWithWin32 is the name of the first decoder; here it reads the file with POSIX calls (RegularFile).
cv::Mat TReadImage::decodeWhole(const QString &path, int &width, int &height, const Request &request) const
{
    try {
        const RegularFile file(path, RegularFile::RefuseLinks);
        const qint64 size = wholeFileSize(file, path);
        if (size < 0)
            return {};
        PngFile png(file);
        if (png.state() == PngFile::Unreadable) {
            splog_d(QString("[TImageRead]: imdecode returned empty: %1").arg(path));
            return {};
        }
        // The header from the file's head, so that the read's share is known before it reads.
        WholeDecode plan = planWholeDecode(probeImageFile(file), request.box, path);
        cv::Mat decoded;
        if (plan.refused || !decodeHeldBytes(file, png, size, plan, request.box, path, decoded))
            return {};
        if (decoded.empty()) {
            splog_d(QString("[TImageRead]: imdecode returned empty: %1").arg(path));
            return {};
        }
        const QSize own = ownSize(decoded, plan);
        width = own.width();
        height = own.height();
        return shrunkInto(decoded, request.box);
    } catch (const std::exception &e) {
        splog_d(QString("[TImageRead]: Exception: %1 | File: %2").arg(QString::fromUtf8(e.what()), path));
    } catch (...) {
        splog_d(QString("[TImageRead]: Unknown exception occurred: %1").arg(path));
    }
    return {};
}
