// Image reader: decoding a file into a picture of at most 1024 x 1024, for the similar-image records, the
// results window's thumbnails and its preview, from any pool thread.
//
// In: a path. The suffix decides: camera RAW and HEIC/HEIF files give their embedded preview
// (TReadImage_previews.cpp); every other file is read whole into memory and decoded from there
// (readWithWin32), and when that gives nothing, the fallback chain decodes it by name: a full OpenCV read, a
// 1/8 OpenCV read, then Qt's reader. Before each decoder the header says how large the picture is: beyond
// the pixel cap a JPEG is decoded at a reduced scale and anything else is refused, and a progressive JPEG
// whose full-size coefficients exceed the budget is refused at every scale. A JPEG is also decoded at the
// smallest scale that still fills the box it is read for. Each read first takes one share of the shared
// budget (DecodeBudget) for all it will hold, the file's bytes when it reads them whole and the pixels it
// decodes, so eight pool threads never hold eight huge pictures or files at once. PNG and WebP keep their
// alpha through the decode; read() lays it over white, readAsQImage() hands it on. A PNG reaches the decoders
// as PngFile.h says: from memory once cleaned, never when libpng would refuse it (libpng would report it
// on standard error), and by name only when it is too large to hold. A JPEG held without its end marker is
// given one. A picture whose decoder filled in pixels it could not read, by libjpeg's warnings
// (DecoderMessages.h), is not compared; it is still drawn as far as it was read. The whole-file decode is told
// in TReadImage_whole.cpp.
#include "TReadImage.h"

#include "DecoderMessages.h"
#include "ImagingHostAccess.h"
#include "LogSink.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TReadImage_p.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <new>
#include <optional>

using namespace tri;

bool tri::coefficientsTooLarge(const ImageHeader &header, const QString &path, const char *tag)
{
    const qint64 bytes = header.coefficientBytes();
    if (bytes <= ImageHeader::budgetBytes())
        return false;
    splog_d(QStringLiteral("%1: Progressive image too large, skip. File: %2, Size: %3x%4, coefficients: %5 MiB")
                .arg(QLatin1String(tag), path)
                .arg(header.width)
                .arg(header.height)
                .arg(bytes >> 20));
    return true;
}

TReadImage *TReadImage::instance()
{
    static TReadImage reader;
    return &reader;
}

namespace
{
// The out-parameters of a public read: the caller's ints, or ours where it passed none.
struct ReportedSize {
    ReportedSize(int *w, int *h)
        : width(w ? *w : own[0])
        , height(h ? *h : own[1])
    {
    }
    int own[2] = { 0, 0 };
    int &width;
    int &height;
};
} // namespace

// The budget is the program's: its own readers draw from it too.
TReadImage::DecodeBudget::DecodeBudget(qint64 heldBytes, qint64 pixels)
    : held(DecodeShare::of(heldBytes, pixels))
{
    imagingHost().takeDecodeShare(held);
}

TReadImage::DecodeBudget::~DecodeBudget()
{
    imagingHost().giveDecodeShare(held);
}

qint64 TReadImage::DecodeBudget::inFlight()
{
    return imagingHost().decodeBytesInFlight();
}

int tri::jpegScaleForBox(qint64 width, qint64 height, int box)
{
    if (width < 1 || height < 1 || box < 1)
        return 1;
    const double s = std::min(double(box) / double(width), double(box) / double(height));
    int denom = 1;
    while (denom < 8 && s * (denom * 2) <= 1.0)
        denom *= 2;
    return denom;
}

cv::Mat TReadImage::read(const QString &path, int *width, int *height) const
{
    ReportedSize size(width, height);
    return decode(path, size.width, size.height, Request {});
}

QImage TReadImage::readAsQImage(const QString &path, int *width, int *height, int box) const
{
    Request request;
    request.box = std::clamp(box, 1, int(boxSide));
    request.keepAlpha = true;
    ReportedSize size(width, height);
    return mat2QImage(decode(path, size.width, size.height, request));
}

cv::Mat TReadImage::decode(const QString &path, int &width, int &height, const Request &request) const
{
    width = 0;
    height = 0;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (rawSuffixes.contains(suffix) || heifSuffixes.contains(suffix)) {
        cv::Mat preview = fitMatInto(getFileThumbnailToMat(path), request.box);
        width = preview.empty() ? 0 : preview.cols;
        height = preview.empty() ? 0 : preview.rows;
        return preview;
    }
    takeJpegWarnings(); // what decodes before this one left on the thread
    cv::Mat image = decodeWhole(path, width, height, request);
    JpegWarnings warnings = takeJpegWarnings();
    if (image.empty() && !warnings.damaged) {
        image = decodeByName(path, width, height, request);
        warnings = takeJpegWarnings();
    }
    // What a decoder filled in for data it could not read would make damaged pictures look alike: such a
    // picture is not compared. It is still drawn as far as it was read. A warning that leaves every pixel
    // read keeps a picture in.
    if (warnings.damaged && !request.keepAlpha) {
        splog_d(QString("[TReadImage]: Damaged picture, not read. File: %1 (%2)").arg(path, warnings.text()));
        return {}; // its size from the header stays known, as for a picture refused for its size
    }
    if (warnings.count > 0 && !image.empty() && !request.keepAlpha)
        splog_d(
            QString("[TReadImage]: Read whole despite a decoder warning. File: %1 (%2)").arg(path, warnings.text()));
    return request.keepAlpha ? image : flattenOverWhite(image);
}

cv::Mat TReadImage::readWithWin32(const QString &path, int *width, int *height) const
{
    ReportedSize size(width, height);
    return flattenOverWhite(decodeWhole(path, size.width, size.height, Request {}));
}

cv::Mat TReadImage::readWithQImageReader(const QString &path, int *width, int *height) const
{
    ReportedSize size(width, height);
    return flattenOverWhite(decodeByName(path, size.width, size.height, Request {}));
}

namespace
{
// The decoders that open a file by name, tried in order until one gives a picture.
struct ByName {
    QString path;
    std::string name; // of the checked, open regular file
    ImageHeader header;
    int box = TReadImage::boxSide;
    // A PNG is decoded from these bytes instead of by name (PngFile.h); empty for other formats.
    QByteArray png;
    // The read holds one share for every decoder below (a PNG's bytes and pixels): none takes its own.
    bool shareHeld = false;
};

cv::Mat openCvRead(const ByName &in, int flags, int scale, int *width, int *height)
{
    const qint64 pixels = in.header.sizeKnown() ? in.header.pixels() / (scale * scale) : unknownPixels;
    std::optional<TReadImage::DecodeBudget> share;
    if (!in.shareHeld)
        share.emplace(0, pixels);
    cv::Mat image = in.png.isEmpty()
        ? cv::imread(in.name, flags)
        : cv::imdecode(cv::Mat(1, int(in.png.size()), CV_8UC1, const_cast<char *>(in.png.constData())), flags);
    if (!image.empty()) {
        *width = image.cols * scale;
        *height = image.rows * scale;
    }
    return image;
}

cv::Mat fullRead(const ByName &in, int *width, int *height)
{
    return openCvRead(in, cv::IMREAD_COLOR, 1, width, height);
}

cv::Mat reducedRead(const ByName &in, int *width, int *height)
{
    return openCvRead(in, cv::IMREAD_REDUCED_COLOR_8, 8, width, height);
}

// Qt's reader, scaled to the box while it decodes where the plug-in can.
cv::Mat qtRead(const ByName &in, int *width, int *height)
{
    // The format comes from the content: the reopened name has no suffix, and a forced one would hand a
    // text file named "x.png" to libpng, which says so on standard error.
    QByteArray png = in.png;
    QBuffer buffer(&png);
    QImageReader reader;
    if (png.isEmpty()) {
        reader.setFileName(QString::fromStdString(in.name));
    } else {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QSize size = reader.size();
    if (size.width() >= 0 && size.height() >= 0) {
        *width = size.width();
        *height = size.height();
        splog_d(QString("[TReadImage]: QImageReader size. File: %1, Size: %2x%3")
                    .arg(in.path)
                    .arg(size.width())
                    .arg(size.height()));
        if (qint64(size.width()) * size.height() > TReadImage::maxPixels) {
            splog_d(QString("[TReadImage]: Image too large, skip. File: %1, Size: %2x%3")
                        .arg(in.path)
                        .arg(size.width())
                        .arg(size.height()));
            return {};
        }
    }
    if (size.width() > in.box || size.height() > in.box) {
        size.scale(in.box, in.box, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
        splog_d(QString("[TReadImage]: QImageReader scaled size. File: %1, Scaled Size: %2x%3")
                    .arg(in.path)
                    .arg(size.width())
                    .arg(size.height()));
    }
    QImage decoded;
    {
        // Most of Qt's readers decode the whole picture before they scale it.
        std::optional<TReadImage::DecodeBudget> share;
        if (!in.shareHeld)
            share.emplace(0, *width > 0 && *height > 0 ? qint64(*width) * *height : unknownPixels);
        decoded = reader.read();
    }
    if (decoded.isNull()) {
        splog_d(QString("[TReadImage]: QImageReader failed. File: %1").arg(in.path));
        return {};
    }
    return qimageToBgrOrBgra(decoded);
}

// One decoder of the ladder with its log lines (%1 the path; a null line is not written).
struct Attempt {
    // Whether the header lets this decoder try: only JPEG decodes at the reduced size, every other decoder
    // reads the full picture first.
    bool (*allowed)(const ImageHeader &header);
    cv::Mat (*decode)(const ByName &in, int *width, int *height);
    const char *success; // %2 x %3: the decoded size
    const char *openCvError; // %2: OpenCV's text; null: as otherError
    const char *outOfMemory; // null: as otherError
    const char *otherError;
};

bool fitsWhole(const ImageHeader &h)
{
    return h.pixels() <= TReadImage::maxPixels;
}

bool fitsReduced(const ImageHeader &h)
{
    return h.format == ImageHeader::Jpeg ? h.pixels() / 64 <= TReadImage::maxPixels : fitsWhole(h);
}

const Attempt attempts[] = {
    { fitsWhole, fullRead, "[TReadImage]: Full read success. File: %1, Size: %2x%3",
        "[TReadImage]: cv::imread Exception full read. File: %1, Error: %2",
        "[TReadImage]: cv::imread Out of memory full read. File: %1",
        "[TReadImage]: Unknown exception full read. File: %1" },
    { fitsReduced, reducedRead, "[TReadImage]: Reduced read success (1/8). File: %1, Size: %2x%3", nullptr, nullptr,
        "[TReadImage]: Exception or out of memory on reduced read. File: %1" },
    { [](const ImageHeader &) { return true; }, qtRead, nullptr, nullptr, nullptr,
        "[TReadImage]: QImageReader failed. File: %1" },
};

// One decoder, its failures logged as its lines say; empty when it gave nothing.
cv::Mat tryAttempt(const Attempt &attempt, const ByName &in, int *width, int *height)
{
    try {
        cv::Mat image = attempt.decode(in, width, height);
        if (!image.empty() && attempt.success)
            splog_d(QString(attempt.success).arg(in.path).arg(image.cols).arg(image.rows));
        return image;
    } catch (const cv::Exception &e) {
        if (attempt.openCvError) {
            splog_d(QString(attempt.openCvError).arg(in.path, QString::fromUtf8(e.what())));
            return {};
        }
    } catch (const std::bad_alloc &) {
        if (attempt.outOfMemory) {
            splog_d(QString(attempt.outOfMemory).arg(in.path));
            return {};
        }
    } catch (...) {
    }
    splog_d(QString(attempt.otherError).arg(in.path));
    return {};
}

// A PNG's bytes for the decoders below, read under one share for them and every decode of them; false (with
// the line) when no decoder may see the file. One too large to hold is left to the decoders by name.
bool readPng(PngFile &png, ByName &in, std::optional<TReadImage::DecodeBudget> &share)
{
    if (png.state() == PngFile::Fits) {
        // No decoder below decodes more than the pixel cap.
        share.emplace(png.heldBytes(), std::min(in.header.pixels(), TReadImage::maxPixels));
        png.read();
    }
    switch (png.state()) {
    case PngFile::NotPng:
        return true;
    case PngFile::TooLarge:
        share.reset();
        return true;
    case PngFile::Held:
        in.png = std::move(png.bytes());
        in.shareHeld = true;
        return true;
    default:
        // Every decoder would fail on it, and say so on standard error.
        splog_d(QString("[TReadImage]: QImageReader failed. File: %1").arg(in.path));
        return false;
    }
}
} // namespace

cv::Mat TReadImage::decodeByName(const QString &path, int &width, int &height, const Request &request) const
{
    width = 0;
    height = 0;
    // The decoders below open files by name: each is given the name of this checked, open regular file.
    const RegularFile file(path, RegularFile::RefuseLinks);
    if (!file.isOpen()) {
        splog_d(QString("[TReadImage]: Cannot open file: %1 (%2)").arg(path, file.errorText()));
        return {};
    }
    PngFile png(file);
    if (png.state() == PngFile::Unreadable) {
        // Nothing of it is read: its header says no decoder takes it.
        splog_d(QString("[TReadImage]: QImageReader failed. File: %1").arg(path));
        return {};
    }
    // Given back after the bytes it counts are gone.
    std::optional<DecodeBudget> share;
    ByName in { path, QFile::encodeName(file.reopenablePath()).toStdString(), probeImageFile(file), request.box, {},
        false };
    if (coefficientsTooLarge(in.header, path, "[TReadImage]"))
        return {};
    if (!readPng(png, in, share))
        return {};
    for (const Attempt &attempt : attempts) {
        if (!attempt.allowed(in.header))
            continue;
        const cv::Mat image = tryAttempt(attempt, in, &width, &height);
        if (!image.empty())
            return fitMatInto(image, request.box);
    }
    return {};
}

int TReadImage::thumbnailKind(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (rawSuffixes.contains(suffix))
        return RawThumbnail;
    if (heifSuffixes.contains(suffix))
        return HeifThumbnail;
    return info.isDir() ? FolderThumbnail : OtherThumbnail;
}

cv::Mat TReadImage::getFileThumbnailToMat(const QString &path) const
{
    try {
        QImage image;
        switch (thumbnailKind(path)) {
        case RawThumbnail:
            image = readRawThumbnail(path);
            break;
        case HeifThumbnail:
            image = readHeif(path);
            break;
        default:
            return {};
        }
        return qimage2Mat(image);
    } catch (...) {
        splog_d("[TReadImage]: getFileThumbnailToMat Exception occurred while reading file to cv::Mat.");
    }
    return {};
}
