/*
 * Turns a picture file into an 8-bit BGR cv::Mat, or an RGB QImage, whose sides are kept within
 * boxSide. The read() method routes by suffix: RAW and HEIF files give their embedded preview or
 * primary image, while other files are loaded into memory and decoded by OpenCV, with a second
 * chain of readers tried when that yields nothing. Before the main decodes, the picture size is
 * taken from the header and compared with maxPixels. Width and height outputs describe the source
 * picture for ordinary files, so they can exceed the returned matrix. Failures are mostly logged
 * and come back as an empty Mat or null QImage, which is also the signal to try the next reader.
 */
#include "TReadImage.h"

#include "SharedConstants.h"
#include "TLogger.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Jpeg stands apart because its decoder can produce a reduced picture directly, so an oversized
// JPEG can still be read where another format is refused.
enum class HeaderKind { Unknown, Jpeg, Other };

// A default-constructed value means the size is not known: both sides are 0, and so is pixels().
struct HeaderSize {
    HeaderKind kind = HeaderKind::Unknown;
    qint64 width = 0;
    qint64 height = 0;
    // The 64-bit sides matter here: 50000 x 50000 is 2,500,000,000 pixels, which no longer fits a
    // 32-bit int.
    qint64 pixels() const { return width * height; }
};

quint32 be16(const uchar *p)
{
    return quint32(p[0]) << 8 | p[1];
}
// Each byte is widened to quint32 before the shift. A plain uchar would be promoted to signed int,
// and a top byte of 0x80 or more shifted by 24 would not fit it.
quint32 be32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint32 le16(const uchar *p)
{
    return quint32(p[1]) << 8 | p[0];
}
quint32 le24(const uchar *p)
{
    return quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}
quint32 le32(const uchar *p)
{
    return quint32(p[3]) << 24 | le24(p);
}

// Walks the marker segments from just after the two-byte start marker until a frame header gives
// the size. Returns false when the data ends or the scan begins first. The caller must have
// checked the first two bytes.
bool probeJpeg(const uchar *d, size_t n, HeaderSize &out)
{
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF) {
            ++pos; // tolerate padding between segments
            continue;
        }
        const uchar marker = d[pos + 1];
        // A marker may be preceded by several 0xFF fill bytes. Moving one byte at a time lets the
        // last 0xFF pair up with the real marker code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // These markers stand alone with no length field, so reading one would take the following
        // bytes for a length.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t length = be16(d + pos + 2);
        // Codes C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding conditions), whose bytes at these offsets are not a size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (pos + 9 > n)
                return false;
            // After the marker (2 bytes), length (2) and sample precision (1), the height comes
            // before the width.
            out.height = be16(d + pos + 5);
            out.width = be16(d + pos + 7);
            return true;
        }
        // Past the start of scan there is compressed data rather than a segment list, so the walk
        // ends. A length below 2 is malformed because the field counts its own two bytes.
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return false;
        // The length excludes the marker itself: a segment at position 2 with length 16 puts the
        // next marker at 2 + 2 + 16 = 20.
        pos += 2 + length;
    }
    return false;
}

// Reads the first image directory and looks for tags 256 (width) and 257 (height). Both must be
// found and nonzero for the probe to succeed.
bool probeTiff(const uchar *d, size_t n, HeaderSize &out)
{
    if (n < 8)
        return false;
    // The first letter sets the byte order for every later number, so the two lambdas below must
    // be used for all multi-byte fields.
    const bool little = d[0] == 'I';
    auto u16 = [&](size_t at) { return little ? le16(d + at) : be16(d + at); };
    auto u32 = [&](size_t at) { return little ? le32(d + at) : be32(d + at); };
    if (u16(2) != 42)
        return false; // BigTIFF and others: size unknown
    const size_t ifd = u32(4);
    if (ifd + 2 > n)
        return false;
    const size_t count = u16(ifd);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        // A directory cut short by the end of the data stops the loop, but sides found in earlier
        // entries still count.
        if (entry + 12 > n)
            break;
        const quint32 tag = u16(entry);
        const quint32 type = u16(entry + 2);
        // Type 3 is a 16-bit value held in the first two bytes of the four-byte field. Read as 32
        // bits in a big-endian file, a width of 4000 would come out as 4000 * 65536 = 262,144,000.
        const quint32 value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 256)
            out.width = value;
        else if (tag == 257)
            out.height = value;
    }
    return out.width > 0 && out.height > 0;
}

// The three WebP layouts store their size differently. The minimum of 30 bytes covers the furthest
// field read, the three height bytes at offsets 27 to 29.
bool probeWebp(const uchar *d, size_t n, HeaderSize &out)
{
    if (n < 30)
        return false;
    if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        // In the lossy layout the low 14 bits hold the side and the top two bits a scaling hint,
        // which the mask removes.
        out.width = le16(d + 26) & 0x3FFF;
        out.height = le16(d + 28) & 0x3FFF;
    } else if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        // Lossless files pack both sides, each less one, into 28 bits. For 800 x 600 the value is
        // 799 + 599 * 16384 = 9,814,815; the low 14 bits give 799 + 1 and the next 14 give 599 +
        // 1.
        const quint32 bits = le32(d + 21);
        out.width = (bits & 0x3FFF) + 1;
        out.height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(d + 12, "VP8X", 4) == 0) {
        out.width = qint64(le24(d + 24)) + 1;
        out.height = qint64(le24(d + 27)) + 1;
    } else {
        return false;
    }
    return true;
}

// The picture size from the header alone, so a decode can be refused before it allocates anything.
HeaderSize probeHeader(const uchar *d, size_t n)
{
    HeaderSize size;
    bool known = false;
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        size.kind = HeaderKind::Jpeg;
        known = probeJpeg(d, n, size);
    } else if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
        // The PNG header chunk comes first, so width and height sit at fixed offsets 16 and 20.
        size.width = be32(d + 16);
        size.height = be32(d + 20);
        known = true;
    } else if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) {
        known = probeTiff(d, n, size);
    } else if (n >= 16 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        known = probeWebp(d, n, size);
    } else if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        // A negative BMP height marks rows stored top to bottom, so the sign is dropped. Widening
        // to qint64 before std::abs keeps the smallest 32-bit value representable once negated.
        size.width = std::abs(qint64(qint32(le32(d + 18))));
        size.height = std::abs(qint64(qint32(le32(d + 22))));
        known = true;
    } else if (n >= 10 && std::memcmp(d, "GIF8", 4) == 0) {
        size.width = le16(d + 6);
        size.height = le16(d + 8);
        known = true;
    } else if (n > 0) {
        // Formats of Qt's own (PPM and kin) answer without decoding.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(d), qsizetype(n));
        // The buffer refers to bytes, which in turn wraps d without copying, so d must stay valid
        // until the reader has finished.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize qsize = reader.size();
        if (qsize.isValid()) {
            size.width = qsize.width();
            size.height = qsize.height();
            known = true;
        }
    }
    // A failed probe clears any half-filled size, such as a TIFF width without a height. The
    // resulting pixel count of 0 passes the callers' cap tests, so an unknown size leaves the
    // attempt to the decoder.
    if (!known) {
        size.width = size.height = 0;
        if (size.kind != HeaderKind::Jpeg)
            size.kind = HeaderKind::Unknown;
        return size;
    }
    if (size.kind == HeaderKind::Unknown)
        size.kind = HeaderKind::Other;
    return size;
}

// Smallest JPEG scale denominator (1, 2, 4, 8) that brings the decode under the pixel cap; 0 when none does.
int jpegScaleFor(const HeaderSize &size)
{
    for (int denom : { 1, 2, 4, 8 }) {
        // Sides round up, as the JPEG decoder's own scaling does: 4001 at 1/2 is 2001. The largest
        // JPEG side, 65535, becomes 65542 / 8 = 8192 at 1/8, so 0 can result only if the cap is
        // below 8192 * 8192 = 67,108,864.
        const qint64 w = (size.width + denom - 1) / denom;
        const qint64 h = (size.height + denom - 1) / denom;
        if (w * h <= TReadImage::maxPixels)
            return denom;
    }
    return 0;
}

// Maps a denominator from jpegScaleFor to the OpenCV flag. Its 0 would fall into the default and
// mean a full-size decode, so callers must reject 0 first.
int reducedColorFlag(int denom)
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

// Owns one descriptor, so every early return after the open still closes it, while close() allows
// an earlier release.
class FdCloser
{
public:
    explicit FdCloser(int fd)
        : fd(fd)
    {
    }
    ~FdCloser() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        // Resetting to -1 stops the destructor from closing the same number again, which might by
        // then belong to a file opened by another thread.
        fd = -1;
    }

private:
    int fd;
};

// Owns whatever readHeif has obtained so far. Members start null and are filled in as the calls
// succeed, so a return at any stage frees just what exists, from the decoded image back to the
// context.
struct HeifReleaser {
    heif_context *context = nullptr;
    heif_image_handle *primary = nullptr;
    heif_image_handle *thumbnail = nullptr;
    heif_image *image = nullptr;
    ~HeifReleaser()
    {
        if (image)
            heif_image_release(image);
        if (thumbnail)
            heif_image_handle_release(thumbnail);
        if (primary)
            heif_image_handle_release(primary);
        if (context)
            heif_context_free(context);
    }
};

// The size of the file's picture from its mapped header; Unknown when the file cannot be mapped.
HeaderSize probeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    uchar *map = file.map(0, file.size());
    if (!map) {
        // Without a mapping, the first 1 MiB is probed instead. A JPEG whose frame header lies
        // beyond that, behind large metadata segments, then has an unknown size.
        const QByteArray head = file.read(1024 * 1024);
        return probeHeader(reinterpret_cast<const uchar *>(head.constData()), size_t(head.size()));
    }
    const HeaderSize size = probeHeader(map, size_t(file.size()));
    file.unmap(map);
    return size;
}
} // namespace

// The local static is built on the first call, and C++ guarantees that concurrent first calls
// still construct it once.
TReadImage *TReadImage::instance()
{
    static TReadImage reader;
    return &reader;
}

// Either output pointer may be null; locals then take its place so later code can write without
// checks. Both are zeroed first, so a failed read reports 0 x 0.
cv::Mat TReadImage::read(const QString &path, int *width, int *height) const
{
    int localWidth = 0;
    int localHeight = 0;
    if (!width)
        width = &localWidth;
    if (!height)
        height = &localHeight;
    *width = 0;
    *height = 0;

    const QString suffix = QFileInfo(path).suffix().toLower();
    // RAW and HEIF have no further fallback here: an empty preview is returned as it is. The size
    // reported is that of the preview after fitting, not of the full photograph.
    if (rawSuffixes.contains(suffix) || heifSuffixes.contains(suffix)) {
        cv::Mat preview = getFileThumbnailToMat(path);
        *width = preview.empty() ? 0 : preview.cols;
        *height = preview.empty() ? 0 : preview.rows;
        return preview;
    }
    // An empty result covers every kind of failure, including a picture over the cap, so the
    // second reader repeats the size check for itself.
    cv::Mat image = readWithWin32(path, width, height);
    if (!image.empty())
        return image;
    return readWithQImageReader(path, width, height);
}

QImage TReadImage::readAsQImage(const QString &path, int *width, int *height) const
{
    return mat2QImage(read(path, width, height));
}

// Loads the whole file through one descriptor, probes the bytes, then decodes them once at a scale
// chosen from the header. The outputs are written only after a successful decode.
cv::Mat TReadImage::readWithWin32(const QString &path, int *width, int *height) const
{
    int localWidth = 0;
    int localHeight = 0;
    if (!width)
        width = &localWidth;
    if (!height)
        height = &localHeight;
    try {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            splog_d(QString("[TImageRead]: Cannot open file: %1").arg(path));
            return {};
        }
        FdCloser closer(fd);
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            splog_d(QString("[TImageRead]: Failed to get file size: %1").arg(path));
            return {};
        }
        const qint64 size = info.st_size;
        // Checked before the buffer is allocated. The byte count must also fit an int, because it
        // later becomes the column count of a one-row Mat.
        if (size < 1 || size > maxFileBytes) {
            splog_d(QString("[TImageRead]: File too large or empty: %1").arg(path));
            return {};
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

        std::vector<uchar> buffer;
        // The inner try separates a failed file buffer from later allocation failures in the
        // decoder, so each gets its own log message.
        try {
            buffer.assign(size_t(size), 0);
        } catch (const std::bad_alloc &) {
            splog_d(QString("[TImageRead]: Memory allocation failed: %1").arg(path));
            return {};
        }
        qint64 got = 0;
        // One read may deliver fewer bytes than asked, so the loop goes on from got until the size
        // is reached or the file ends. A call interrupted by a signal is simply repeated.
        while (got < size) {
            const size_t chunk = size_t(std::min(readChunkBytes, size - got));
            const ssize_t n = ::read(fd, buffer.data() + got, chunk);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                splog_d(QString("[TImageRead]: ReadFile failed: %1").arg(path));
                return {};
            }
            if (n == 0)
                break; // the file shrank meanwhile: decode what is there
            got += n;
        }
        closer.close();

        // The probe and the decode both use got rather than size: after a short read the rest of
        // the buffer is just zero filling.
        const HeaderSize header = probeHeader(buffer.data(), size_t(got));
        int flags = cv::IMREAD_COLOR;
        int denom = 1;
        if (header.pixels() > maxPixels) {
            // Over the cap, a JPEG gets the mildest reduction that fits; other formats get 0 and
            // are refused before decoding.
            denom = header.kind == HeaderKind::Jpeg ? jpegScaleFor(header) : 0;
            if (denom == 0) {
                splog_d(QString("[TImageRead]: Image too large, skip. File: %1, Size: %2x%3")
                            .arg(path)
                            .arg(header.width)
                            .arg(header.height));
                return {};
            }
            flags = reducedColorFlag(denom);
        }
        // The input Mat borrows the buffer without copying it, so the buffer must live until
        // imdecode returns. The decoded picture has its own pixels.
        cv::Mat decoded = cv::imdecode(cv::Mat(1, int(got), CV_8UC1, buffer.data()), flags);
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // the capacity during the resize below.
        std::vector<uchar>().swap(buffer);
        if (decoded.empty()) {
            splog_d(QString("[TImageRead]: imdecode returned empty: %1").arg(path));
            return {};
        }
        // A 12000 x 9000 header decoded at 1/4 and turned gives 2250 x 3000. The decode is upright
        // while the header is wide, so 9000 x 12000 is reported.
        if (denom > 1) {
            // Report the picture's own size; the decoder may have turned it by its EXIF orientation.
            const bool turned = (decoded.cols > decoded.rows) != (header.width > header.height);
            *width = int(turned ? header.height : header.width);
            *height = int(turned ? header.width : header.height);
        } else {
            *width = decoded.cols;
            *height = decoded.rows;
        }
        if (decoded.cols > boxSide || decoded.rows > boxSide) {
            const double s = std::min(double(boxSide) / decoded.cols, double(boxSide) / decoded.rows);
            if (s < 1.0) {
                cv::Mat shrunk;
                cv::resize(decoded, shrunk, cv::Size(), s, s, cv::INTER_AREA);
                return shrunk;
            }
        }
        return decoded;
    } catch (const std::exception &e) {
        // OpenCV's exception type derives from std::exception, so decoder errors end here, and the
        // empty return lets read() move on to the next reader.
        splog_d(QString("[TImageRead]: Exception: %1 | File: %2").arg(QString::fromUtf8(e.what()), path));
    } catch (...) {
        splog_d(QString("[TImageRead]: Unknown exception occurred: %1").arg(path));
    }
    return {};
}

// Tries up to three decoders in turn: OpenCV at full size, OpenCV at 1/8, then Qt. Each runs only
// if the earlier ones left no picture, and the size outputs are reset first.
cv::Mat TReadImage::readWithQImageReader(const QString &path, int *width, int *height) const
{
    int localWidth = 0;
    int localHeight = 0;
    if (!width)
        width = &localWidth;
    if (!height)
        height = &localHeight;
    *width = 0;
    *height = 0;
    const std::string name = path.toUtf8().toStdString();
    const HeaderSize header = probeFile(path);
    cv::Mat image;

    if (header.pixels() <= maxPixels) {
        try {
            image = cv::imread(name, cv::IMREAD_COLOR);
            if (!image.empty()) {
                *width = image.cols;
                *height = image.rows;
                splog_d(QString("[TReadImage]: Full read success. File: %1, Size: %2x%3")
                            .arg(path)
                            .arg(image.cols)
                            .arg(image.rows));
            }
        } catch (const cv::Exception &e) {
            splog_d(QString("[TReadImage]: cv::imread Exception full read. File: %1, Error: %2")
                        .arg(path, QString::fromUtf8(e.what())));
            image.release();
        } catch (const std::bad_alloc &) {
            splog_d(QString("[TReadImage]: cv::imread Out of memory full read. File: %1").arg(path));
            image.release();
        } catch (...) {
            splog_d(QString("[TReadImage]: Unknown exception full read. File: %1").arg(path));
            image.release();
        }
    }

    // Only JPEG decodes at the reduced size; every other decoder reads the full picture first.
    const bool reducedFits
        = header.kind == HeaderKind::Jpeg ? header.pixels() / 64 <= maxPixels : header.pixels() <= maxPixels;
    // A 1/8 scale on both sides leaves 1/64 of the pixels: a 40000 x 30000 JPEG has 1,200,000,000
    // and decodes to 18,750,000. For other formats this is a second attempt after a failed full
    // read.
    if (image.empty() && reducedFits) {
        try {
            image = cv::imread(name, cv::IMREAD_REDUCED_COLOR_8);
            // The reported size is scaled back from the reduced picture, so it is a multiple of 8:
            // a width of 4001 decodes to 501 columns and is reported as 4008.
            if (!image.empty()) {
                *width = image.cols * 8;
                *height = image.rows * 8;
                splog_d(QString("[TReadImage]: Reduced read success (1/8). File: %1, Size: %2x%3")
                            .arg(path)
                            .arg(image.cols)
                            .arg(image.rows));
            }
        } catch (...) {
            splog_d(QString("[TReadImage]: Exception or out of memory on reduced read. File: %1").arg(path));
            image.release();
        }
    }
    // The outputs already hold the source size, so fitting changes only the returned pixels.
    if (!image.empty())
        return fitMatToBox(image);

    try {
        QImageReader reader(path);
        QSize size = reader.size();
        // Qt reports -1 x -1 when it cannot tell the size before decoding; the size report and the
        // cap check are then passed over.
        if (size.width() >= 0 && size.height() >= 0) {
            *width = size.width();
            *height = size.height();
            splog_d(QString("[TReadImage]: QImageReader size. File: %1, Size: %2x%3")
                        .arg(path)
                        .arg(size.width())
                        .arg(size.height()));
            if (qint64(size.width()) * size.height() > maxPixels) {
                splog_d(QString("[TReadImage]: Image too large, skip. File: %1, Size: %2x%3")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height()));
                return {};
            }
        }
        if (size.width() > boxSide || size.height() > boxSide) {
            size.scale(boxSide, boxSide, Qt::KeepAspectRatio);
            // Must be set before read(), since it asks the image plugin to deliver the smaller
            // picture instead of scaling a full one afterwards.
            reader.setScaledSize(size);
            splog_d(QString("[TReadImage]: QImageReader scaled size. File: %1, Scaled Size: %2x%3")
                        .arg(path)
                        .arg(size.width())
                        .arg(size.height()));
        }
        const QImage decoded = reader.read();
        if (decoded.isNull()) {
            splog_d(QString("[TReadImage]: QImageReader failed. File: %1").arg(path));
            return {};
        }
        const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
        cv::Mat mat(rgb.height(), rgb.width(), CV_8UC3);
        // Copied row by row because QImage pads each line to a multiple of 4 bytes while this Mat
        // is packed: 5 pixels take 15 bytes here but 16 in the QImage.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(mat.ptr(y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
        cv::cvtColor(mat, mat, cv::COLOR_RGB2BGR);
        // Fitting once more covers pictures whose size was unknown before the decode and so were
        // not scaled by the reader.
        return fitMatToBox(mat);
    } catch (...) {
        splog_d(QString("[TReadImage]: QImageReader failed. File: %1").arg(path));
    }
    return {};
}

// A picture that already fits comes back as the same Mat, sharing its pixels with the argument; a
// larger one is shrunk into new memory.
cv::Mat TReadImage::fitMatToBox(const cv::Mat &mat)
{
    if (mat.empty() || (mat.cols <= boxSide && mat.rows <= boxSide))
        return mat;
    if (mat.cols < 1 || mat.rows < 1) {
        splog_d("[TReadImage]: Invalid image size, skip resize.");
        return {};
    }
    try {
        const double s = std::min(double(boxSide) / mat.cols, double(boxSide) / mat.rows);
        // Truncation can take the short side of a thin strip to 0, which cv::resize rejects. A
        // strip 4 * boxSide wide and 1 high has s = 0.25 and a height of 0, raised to 1.
        const int newWidth = std::max(1, int(mat.cols * s));
        const int newHeight = std::max(1, int(mat.rows * s));
        cv::Mat fitted;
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

// Returns 0 for RAW, 1 for HEIF, 3 for a directory and 4 for the rest. Suffixes are tested first,
// so a directory with a HEIF suffix counts as 1.
int TReadImage::thumbnailKind(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (rawSuffixes.contains(suffix))
        return 0;
    if (heifSuffixes.contains(suffix))
        return 1;
    return info.isDir() ? 3 : 4;
}

// Kinds other than RAW and HEIF give an empty Mat. A null image from either reader also becomes
// empty in qimage2Mat, which does the fitting to boxSide too.
cv::Mat TReadImage::getFileThumbnailToMat(const QString &path) const
{
    try {
        QImage image;
        switch (thumbnailKind(path)) {
        case 0:
            image = readRawThumbnail(path);
            break;
        case 1:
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

// Unpacks just the preview embedded by the camera, without developing the sensor data, then turns
// it upright. LibRaw needs open_file to succeed before unpack_thumb.
QImage TReadImage::readRawThumbnail(const QString &path) const
{
    // LibRaw's object is large: keep it off the (small) pool thread stacks.
    auto raw = std::make_unique<LibRaw>(0);
    int rc = raw->open_file(QFile::encodeName(path).constData());
    if (rc != LIBRAW_SUCCESS) {
        splog_d(QString("[TReadImage]: LibRaw open_file failed,error code %1. fies:%2").arg(rc).arg(path));
        return {};
    }
    rc = raw->unpack_thumb();
    if (rc != LIBRAW_SUCCESS) {
        splog_d(QString("[TReadImage]: LibRaw unpack_thumb failed. fies:%1").arg(path));
        return {};
    }
    // This reference and its pixel pointer belong to raw, so they must not be used after recycle()
    // below.
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    const qint64 tw = thumb.twidth;
    const qint64 th = thumb.theight;
    const qint64 length = thumb.tlength;
    QImage image;
    switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_UNKNOWN:
        splog_d(QString("[TReadImage]: LIBRAW_THUMBNAIL_UNKNOWN. fies:%1").arg(path));
        return {};
    case LIBRAW_THUMBNAIL_JPEG:
        if (length >= 1 && thumb.thumb) {
            QByteArray bytes = QByteArray::fromRawData(thumb.thumb, qsizetype(length));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            // The preview's own JPEG header decides whether it is decoded; one with no readable
            // size is skipped.
            if (size.isValid() && qint64(size.width()) * size.height() <= maxPixels)
                image = reader.read();
            if (!image.isNull() && tw > 0 && th > 0)
                image = image.scaled(int(tw), int(th), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        break;
    case LIBRAW_THUMBNAIL_BITMAP: {
        // Packed 8-bit samples, 3 colours or 1; anything else, or fewer bytes than claimed, is no picture.
        const int colors = thumb.tcolors;
        const bool shapeOk = (colors == 3 || colors == 1) && tw > 0 && th > 0 && tw * th <= maxPixels;
        // The byte count must cover every row before any copying starts: a 160 x 120 colour
        // preview needs 160 * 120 * 3 = 57,600 bytes.
        if (!shapeOk || !thumb.thumb || length < tw * th * colors) {
            splog_d(QString("[TReadImage]: UNKNOWN. fies:%1").arg(path));
            break;
        }
        image = QImage(int(tw), int(th), colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        if (image.isNull())
            break;
        const size_t rowBytes = size_t(tw) * size_t(colors);
        const uchar *src = reinterpret_cast<const uchar *>(thumb.thumb);
        // Source rows follow each other without padding, but QImage rows are 4-byte aligned: at
        // 161 colour pixels a row is 483 bytes in the source and 484 in the image.
        for (int y = 0; y < int(th); ++y)
            std::memcpy(image.scanLine(y), src + size_t(y) * rowBytes, rowBytes);
        image = image.scaled(int(tw), int(th), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        break;
    }
    default:
        splog_d(QString("[TReadImage]: UNKNOWN. fies:%1").arg(path));
        break;
    }
    // Read before recycle(), which resets LibRaw's data. The image holds its own pixels by now, so
    // it outlives that call.
    const int flip = raw->imgdata.sizes.flip;
    raw->recycle();
    if (image.isNull())
        return image;
    int degrees = 0;
    // LibRaw's codes are 3 for a half turn, 6 for a quarter turn clockwise and 5 for one
    // anticlockwise; 8 is the EXIF number for that same turn. QTransform rotates clockwise on
    // screen, hence 270 for the last two.
    if (flip == 3)
        degrees = 180;
    else if (flip == 6)
        degrees = 90;
    else if (flip == 5 || flip == 8)
        degrees = 270;
    // Right-angle turns only move pixels, so the fast mode loses no quality. A 160 x 120 preview
    // with flip 6 becomes 120 x 160.
    if (degrees != 0)
        image = image.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    return image;
}

// Decodes the first embedded thumbnail when there is one, and the primary image otherwise. If a
// listed thumbnail fails, the result is null; the primary is not tried instead.
QImage TReadImage::readHeif(const QString &path) const
{
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The first box stores its size in bytes 0 to 3 and its type in bytes 4 to 7, so this
        // turns away files that merely carry a HEIF suffix. The scope closes the file before
        // libheif opens it by path.
        const QByteArray head = file.read(12);
        if (head.size() != 12 || head.mid(4, 4) != "ftyp")
            return {};
    }
    HeifReleaser heif;
    heif.context = heif_context_alloc();
    if (!heif.context)
        return {};
    heif_error err = heif_context_read_from_file(heif.context, path.toUtf8().constData(), nullptr);
    if (err.code != heif_error_Ok) {
        splog_d(QString("[TReadImage]: Failed to read HEIF. message=%1. fies:%2")
                    .arg(QString::fromUtf8(err.message), path));
        return {};
    }
    err = heif_context_get_primary_image_handle(heif.context, &heif.primary);
    if (err.code != heif_error_Ok || !heif.primary) {
        // A damaged file has no primary image to fall back on: nothing more can be read from it.
        splog_d(QString("[TReadImage]: Failed to get primary image handle:=%1. fies:%2")
                    .arg(QString::fromUtf8(err.message), path));
        return {};
    }

    int width = 0;
    int height = 0;
    const int thumbnails = heif_image_handle_get_number_of_thumbnails(heif.primary);
    if (thumbnails < 1) {
        const qint64 pixels
            = qint64(heif_image_handle_get_width(heif.primary)) * heif_image_handle_get_height(heif.primary);
        // The handle knows its size without decoding, so the cap is applied before the costly
        // step.
        if (pixels > TReadImage::maxPixels) {
            splog_d(QString("[TReadImage]: Image too large, skip. File: %1, Size: %2x%3")
                        .arg(path)
                        .arg(heif_image_handle_get_width(heif.primary))
                        .arg(heif_image_handle_get_height(heif.primary)));
            return {};
        }
        err = heif_decode_image(heif.primary, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
        if (err.code != heif_error_Ok || !heif.image) {
            splog_d(QString("[TReadImage]: Failed to decode primary image. message=%1. fies:%2")
                        .arg(QString::fromUtf8(err.message), path));
        }
        width = heif_image_handle_get_width(heif.primary);
        height = heif_image_handle_get_height(heif.primary);
    } else {
        std::vector<heif_item_id> ids(size_t(thumbnails), 0);
        const int listed = heif_image_handle_get_list_of_thumbnail_IDs(heif.primary, ids.data(), thumbnails);
        // The list must be complete before its first entry is used; otherwise no image is decoded
        // and the null check below ends the read.
        if (listed < thumbnails) {
            splog_d(QString("[TReadImage]: Failed to get thumbnail IDs. fies:%1").arg(path));
        } else {
            err = heif_image_handle_get_thumbnail(heif.primary, ids.front(), &heif.thumbnail);
            if (err.code != heif_error_Ok || !heif.thumbnail) {
                splog_d(QString("[TReadImage]: Failed to get thumbnail handle. fies:%1").arg(path));
            } else if (qint64(heif_image_handle_get_width(heif.thumbnail))
                    * heif_image_handle_get_height(heif.thumbnail)
                > TReadImage::maxPixels) {
                splog_d(QString("[TReadImage]: Image too large, skip. File: %1").arg(path));
            } else {
                err = heif_decode_image(
                    heif.thumbnail, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
                if (err.code != heif_error_Ok || !heif.image) {
                    splog_d(QString("[TReadImage]: Failed to decode thumbnail. message=%1. fies:%2")
                                .arg(QString::fromUtf8(err.message), path));
                }
                width = heif_image_handle_get_width(heif.thumbnail);
                height = heif_image_handle_get_height(heif.thumbnail);
            }
        }
    }

    // Failed decodes and skipped thumbnails from both branches meet here, so the branches above
    // need not return themselves.
    if (!heif.image) {
        splog_d(QString("[TReadImage]: Image is nullptr. fies:%1").arg(path));
        return {};
    }
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    // The decoded plane may be smaller than the handle claims; never read past it.
    const int planeWidth = heif_image_get_width(heif.image, heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(heif.image, heif_channel_interleaved);
    // The handle's size sets how much is read, so it must lie within the plane, and each row must
    // hold three bytes per pixel: a width of 321 needs a stride of at least 963.
    if (!plane || width <= 0 || height <= 0 || stride <= 0 || width > planeWidth || height > planeHeight
        || stride < width * 3) {
        splog_d(QString("[TReadImage]: Failed to get image plane or invalid image size. fies:%1").arg(path));
        return {};
    }
    // This QImage only wraps libheif's memory, which the releaser frees on return; copy() gives
    // the caller its own pixels first.
    return QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
}

// The longer side becomes boxSide and the other follows by integer division, with a minimum of 1:
// 3000 x 4000 gives three quarters of boxSide by boxSide. An image that fits, or a null one, is
// returned unchanged.
QImage TReadImage::fitImageToBox(const QImage &image)
{
    if (image.isNull() || (image.width() <= boxSide && image.height() <= boxSide))
        return image;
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
        // Shrinking first leaves fewer pixels to convert. The local copy must stay alive because
        // the Mat views below point into its memory.
        QImage fitted = TReadImage::fitImageToBox(image);
        cv::Mat result;
        switch (fitted.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied: {
            // On little-endian machines these 32-bit formats lie in memory as B, G, R, A, so the
            // view matches OpenCV's order. It passes bytesPerLine as the step to allow for row
            // padding, and cvtColor writes to separate memory, so the result does not depend on
            // the QImage.
            const cv::Mat view(fitted.height(), fitted.width(), CV_8UC4, const_cast<uchar *>(fitted.constBits()),
                size_t(fitted.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_BGRA2BGR);
            break;
        }
        case QImage::Format_RGB888: {
            const cv::Mat view(fitted.height(), fitted.width(), CV_8UC3, const_cast<uchar *>(fitted.constBits()),
                size_t(fitted.bytesPerLine()));
            cv::cvtColor(view, result, cv::COLOR_RGB2BGR);
            break;
        }
        default: {
            // Remaining formats, such as grayscale or indexed, are brought to one known layout
            // first. The converted image has to outlive the view onto it.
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

// Accepts 8-bit matrices with 1, 3 or 4 channels and brings them to BGR; other types give a null
// image. Alpha is dropped, and the returned image owns its pixels.
QImage mat2QImage(const cv::Mat &mat)
{
    if (mat.empty())
        return {};
    try {
        cv::Mat bgr;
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
        // Both sides are addressed by row, since a Mat may have gaps between rows and QImage pads
        // its lines. Swapping the outer channels turns BGR 10, 20, 30 into RGB 30, 20, 10.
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
