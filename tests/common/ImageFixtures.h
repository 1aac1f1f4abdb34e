#pragma once

// Image files for the reader, cache and record tests, all made here: OpenCV writers for the common
// formats, hand-made bytes for the rest (GIF, a DNG around a JPEG preview, bombs, damaged files), and
// heif-enc for HEIC.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>

#include <vector>

namespace fixtures
{
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A BGR picture with structure (quadrants of different colours, a circle, lines), so that decoders,
// hashes and feature points all have something to work on. seed changes the layout.
inline cv::Mat pattern(int width, int height, int seed = 0)
{
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(30 + seed * 20 % 200, 90, 160));
    cv::RNG rng(quint64(1234 + seed));
    for (int i = 0; i < 12; ++i) {
        const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Point b(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        if (i % 3 == 0)
            cv::rectangle(image, a, b, colour, cv::FILLED);
        else if (i % 3 == 1)
            cv::circle(image, a, std::max(2, std::min(width, height) / 6), colour, cv::FILLED);
        else
            cv::line(image, a, b, colour, std::max(1, std::min(width, height) / 40));
    }
    return image;
}

inline QByteArray encode(const cv::Mat &image, const char *ext, const std::vector<int> &params = {})
{
    std::vector<uchar> bytes;
    if (!cv::imencode(ext, image, bytes, params))
        return {};
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

inline bool writeImage(const QString &path, const cv::Mat &image)
{
    return cv::imwrite(path.toStdString(), image);
}

// A JPEG whose EXIF block says how the picture is to be turned (1 = as stored, 6 = 90 degrees clockwise).
inline QByteArray jpegWithOrientation(const cv::Mat &image, quint16 orientation)
{
    const QByteArray jpeg = encode(image, ".jpg");
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray("\0\0\0\0\0\0", 6); // value padding, no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((app1.size() + 2) >> 8);
    segment += char((app1.size() + 2) & 0xFF);
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A JPEG of a few hundred bytes whose frame header claims width x height.
// A small JPEG whose frame header claims width x height; progressive makes it a progressive file, whose
// decoder keeps the coefficients of the claimed size.
inline QByteArray jpegClaiming(int width, int height, bool progressive = false)
{
    QByteArray jpeg = progressive ? encode(pattern(16, 16), ".jpg", { cv::IMWRITE_JPEG_PROGRESSIVE, 1 })
                                  : encode(pattern(16, 16), ".jpg");
    const uchar frame = progressive ? 0xC2 : 0xC0;
    for (int i = 2; i + 9 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == frame) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            break;
        }
    }
    return jpeg;
}

enum JpegEncoding { Baseline, Progressive, Restarts };
inline QByteArray encodeJpeg(const cv::Mat &picture, JpegEncoding encoding, int quality)
{
    std::vector<int> params { cv::IMWRITE_JPEG_QUALITY, quality };
    if (encoding == Progressive)
        params.insert(params.end(), { cv::IMWRITE_JPEG_PROGRESSIVE, 1 });
    else if (encoding == Restarts)
        params.insert(params.end(), { cv::IMWRITE_JPEG_RST_INTERVAL, 8 });
    return encode(picture, ".jpg", params);
}

// Edits of a whole JPEG that cameras, editors and broken copies leave.
namespace jpegedit
{
    // Bytes that belong to no segment, before the end marker.
    inline QByteArray strayBeforeEnd(const QByteArray &jpeg)
    {
        return QByteArray(jpeg).insert(jpeg.size() - 2, QByteArray(16, '\x11'));
    }
    // The same bytes before the first restart marker past the middle of the file, inside the coded data; the
    // bytes unchanged without one.
    inline QByteArray strayBeforeRestart(const QByteArray &jpeg)
    {
        for (qsizetype at = jpeg.size() / 2; at + 1 < jpeg.size(); ++at) {
            if (uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) >= 0xD0 && uchar(jpeg[at + 1]) <= 0xD7)
                return QByteArray(jpeg).insert(at, QByteArray(16, '\x11'));
        }
        return jpeg;
    }
    // A JFIF header of a major revision no decoder knows (3.01); the bytes unchanged without a JFIF header.
    inline QByteArray jfifRevision(const QByteArray &jpeg)
    {
        if (jpeg.mid(2, 2) != "\xFF\xE0" || jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
            return jpeg;
        QByteArray edited = jpeg;
        edited[11] = 3;
        return edited;
    }
    // An ICC chunk that claims to be chunk 0 of 0, after the start marker.
    inline QByteArray badIcc(const QByteArray &jpeg)
    {
        const QByteArray body = QByteArray("ICC_PROFILE\0\0\0", 14) + QByteArray(128, '\x22');
        QByteArray segment("\xFF\xE2", 2);
        segment += char((body.size() + 2) >> 8);
        segment += char((body.size() + 2) & 0xFF);
        return jpeg.left(2) + segment + body + jpeg.mid(2);
    }
    // Cut where most of the picture is read, so that one taken as whole would still look like the clean one.
    inline QByteArray cut(const QByteArray &jpeg)
    {
        return jpeg.left(jpeg.size() * 9 / 10);
    }

    enum Edit {
        Unedited,
        StrayBeforeEnd,
        NoEndMarker,
        BytesAfterEnd,
        JfifRevision,
        Cut,
        StrayBeforeRestart,
        JfifRevisionThenCut,
        BadIccThenCut,
    };
    // The JPEG edited; empty when it has nothing the edit needs (an end marker, a restart marker, a JFIF
    // header), so a test never takes the unedited bytes for edited ones.
    inline QByteArray edited(const QByteArray &jpeg, Edit edit)
    {
        if (!jpeg.endsWith("\xFF\xD9"))
            return {};
        QByteArray out;
        switch (edit) {
        case Unedited:
            return jpeg;
        case StrayBeforeEnd:
            return strayBeforeEnd(jpeg);
        case NoEndMarker:
            return jpeg.chopped(2);
        case BytesAfterEnd:
            return jpeg + QByteArray(300, '\0');
        case JfifRevision:
            out = jfifRevision(jpeg);
            break;
        case Cut:
            return cut(jpeg);
        case StrayBeforeRestart:
            out = strayBeforeRestart(jpeg);
            break;
        case JfifRevisionThenCut:
            out = jfifRevision(jpeg);
            return out == jpeg ? QByteArray() : cut(out);
        case BadIccThenCut:
            return cut(badIcc(jpeg));
        }
        return out == jpeg ? QByteArray() : out;
    }
} // namespace jpegedit

// A Radiance HDR picture of width x height in one colour, every scanline run-length encoded: a few bytes per
// 127 pixels, so a huge picture stays a small file.
inline QByteArray hdrOfSize(int width, int height)
{
    QByteArray out("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
    out += "-Y " + QByteArray::number(height) + " +X " + QByteArray::number(width) + "\n";
    QByteArray line;
    line += char(2);
    line += char(2);
    line += char(width >> 8);
    line += char(width & 0xFF);
    const char rgbe[4] = { char(128), char(64), char(32), char(129) };
    for (char value : rgbe) {
        for (int left = width; left > 0;) {
            const int run = std::min(left, 127);
            line += char(128 + run);
            line += value;
            left -= run;
        }
    }
    out.reserve(out.size() + line.size() * qsizetype(height));
    for (int y = 0; y < height; ++y)
        out += line;
    return out;
}

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(body), crc.data());
    return chunk + body + crc;
}

// The PNG of the picture with an iCCP chunk after IHDR holding a bare 132-byte profile header, which libpng
// checks and reports on standard error ("libpng warning: iCCP: ..."), under OpenCV and under Qt.
inline QByteArray pngWithBadProfile(const cv::Mat &image)
{
    const QByteArray png = encode(image, ".png");
    QByteArray profile(132, '\0');
    qToBigEndian<quint32>(quint32(profile.size()), profile.data());
    profile.replace(12, 4, "mntr").replace(16, 4, "RGB ").replace(20, 4, "XYZ ").replace(36, 4, "acsp");
    // qCompress puts the length in front of a zlib stream, which is what the chunk holds.
    const QByteArray iccp = pngChunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(profile).mid(4));
    // The signature and IHDR (8 + 25 bytes) come first.
    return png.left(33) + iccp + png.mid(33);
}

// The IHDR chunk of an 8-bit picture; colourType 0 is grey, 2 RGB.
inline QByteArray pngIhdr(quint32 width, quint32 height, char colourType = 2)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = colourType;
    return pngChunk("IHDR", ihdr);
}

// A zlib stream of count zero bytes: one fixed-Huffman block of a literal and back-references of 258.
inline QByteArray zlibZeros(quint64 count)
{
    QByteArray out("\x78\x01", 2);
    quint64 bits = 0;
    int nbits = 0;
    auto put = [&](quint32 value, int width) { // LSB first
        bits |= quint64(value) << nbits;
        nbits += width;
        while (nbits >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            nbits -= 8;
        }
    };
    auto putCode = [&](quint32 code, int width) { // Huffman codes go most significant bit first
        quint32 reversed = 0;
        for (int i = 0; i < width; ++i)
            reversed |= ((code >> i) & 1u) << (width - 1 - i);
        put(reversed, width);
    };
    put(1, 1); // last block
    put(1, 2); // fixed codes
    putCode(0x30, 8); // literal 0
    quint64 left = count - 1;
    for (; left >= 258; left -= 258) {
        putCode(0xC5, 8); // length 258
        putCode(0, 5); // distance 1
    }
    for (; left > 0; --left)
        putCode(0x30, 8);
    putCode(0, 7); // end of block
    if (nbits > 0)
        put(0, 8 - nbits);
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>(quint32((count % 65521) << 16 | 1), adler.data());
    return out + adler;
}

// A complete, valid grey PNG of width x height zero pixels: small on disk, huge once decoded.
inline QByteArray pngBomb(int width, int height)
{
    const QByteArray idat = zlibZeros(quint64(width + 1) * quint64(height));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngIhdr(quint32(width), quint32(height), 0) + pngChunk("IDAT", idat)
        + pngChunk("IEND", QByteArray());
}

// Peak resident memory of this process so far, in bytes.
inline qint64 peakRssBytes()
{
    struct rusage usage {
    };
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A GIF of width x height whose pixels take the colours of palette (RGB triples, 4 entries). Literal LZW
// codes with a clear code after every two, so every code stays 3 bits wide.
// transparent: the palette index drawn as transparent, or -1 for none.
inline QByteArray gif(
    int width, int height, const std::vector<int> &indices, const std::vector<quint8> &palette, int transparent = -1)
{
    QByteArray out("GIF89a", 6);
    auto le16 = [&](int v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    le16(width);
    le16(height);
    out += char(0x81); // global colour table of 4 entries
    out += char(0);
    out += char(0);
    for (quint8 c : palette)
        out += char(c);
    if (transparent >= 0) {
        out += QByteArray("\x21\xF9\x04\x01\0\0", 6); // graphic control: a transparent index
        out += char(transparent);
        out += char(0);
    }
    out += ',';
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    out += char(0);
    out += char(2); // minimum code size
    QByteArray data;
    quint32 bitBuffer = 0;
    int bitCount = 0;
    auto putCode = [&](int code) {
        bitBuffer |= quint32(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data += char(bitBuffer & 0xFF);
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            putCode(4);
        putCode(indices[i]);
    }
    putCode(5);
    if (bitCount > 0)
        data += char(bitBuffer & 0xFF);
    for (int pos = 0; pos < data.size(); pos += 255) {
        const QByteArray block = data.mid(pos, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// A minimal DNG: a 128 x 128 16-bit CFA picture and, in a sub-IFD, its preview: the given JPEG
// (compression 7), or packed 8-bit pixels of samples colours (compression 1). orientation is the TIFF
// orientation of the raw picture (6: turn 90 degrees clockwise).
inline QByteArray dngWithPreview(const QByteArray &jpeg, int jpegWidth, int jpegHeight, quint16 orientation,
    quint16 compression = 7, quint16 samples = 3)
{
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value; // little-endian bytes
    };
    auto u16 = [](std::initializer_list<quint16> values) {
        QByteArray b;
        for (quint16 v : values) {
            b += char(v & 0xFF);
            b += char(v >> 8);
        }
        return b;
    };
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const int rawSide = 128;
    QByteArray raw(rawSide * rawSide * 2, '\0');
    for (int i = 0; i < raw.size(); i += 2)
        raw[i + 1] = char((i / 2) % 251);

    // Layout: header, IFD0 (18 entries), sub-IFD (9 entries), out-of-line values, raw data, JPEG.
    auto ifdBytes = [](int entries) { return quint32(2 + 12 * entries + 4); };
    const quint32 ifd0At = 8;
    const quint32 subAt = ifd0At + ifdBytes(18);
    const quint32 extraAt = subAt + ifdBytes(9);
    QByteArray extra;
    auto outOfLine = [&](const QByteArray &value) {
        const quint32 at = extraAt + quint32(extra.size());
        extra += value;
        if (extra.size() % 2)
            extra += '\0';
        return at;
    };
    QByteArray matrix;
    for (int i = 0; i < 9; ++i) {
        matrix += u32(i % 4 == 0 ? 1 : 0);
        matrix += u32(1);
    }
    const quint32 matrixAt = outOfLine(matrix);
    const quint32 modelAt = outOfLine(QByteArray("Lokvista Test\0", 14));
    const quint32 bpsAt = outOfLine(u16({ 8, 8, 8 }));
    const quint32 rawAt = extraAt + quint32(extra.size());
    const quint32 jpegAt = rawAt + quint32(raw.size());

    const std::vector<Entry> ifd0 = {
        { 254, 4, 1, u32(0) },
        { 256, 4, 1, u32(rawSide) },
        { 257, 4, 1, u32(rawSide) },
        { 258, 3, 1, u16({ 16, 0 }) },
        { 259, 3, 1, u16({ 1, 0 }) },
        { 262, 3, 1, u16({ 32803, 0 }) },
        { 271, 2, 4, QByteArray("Lkv\0", 4) },
        { 273, 4, 1, u32(rawAt) },
        { 274, 3, 1, u16({ orientation, 0 }) },
        { 277, 3, 1, u16({ 1, 0 }) },
        { 278, 4, 1, u32(rawSide) },
        { 279, 4, 1, u32(quint32(raw.size())) },
        { 330, 4, 1, u32(subAt) },
        { 33421, 3, 2, u16({ 2, 2 }) },
        { 33422, 1, 4, QByteArray("\0\x01\x01\x02", 4) },
        { 50706, 1, 4, QByteArray("\x01\x04\0\0", 4) },
        { 50708, 2, 14, u32(modelAt) },
        { 50721, 10, 9, u32(matrixAt) },
    };
    const std::vector<Entry> sub = {
        { 254, 4, 1, u32(1) },
        { 256, 4, 1, u32(quint32(jpegWidth)) },
        { 257, 4, 1, u32(quint32(jpegHeight)) },
        samples == 3 ? Entry { 258, 3, 3, u32(bpsAt) } : Entry { 258, 3, 1, u16({ 8, 0 }) },
        { 259, 3, 1, u16({ compression, 0 }) },
        { 262, 3, 1,
            u16({ quint16(compression == 7 ? 6
                          : samples == 3   ? 2
                                           : 1),
                0 }) },
        { 273, 4, 1, u32(jpegAt) },
        { 277, 3, 1, u16({ samples, 0 }) },
        { 279, 4, 1, u32(quint32(jpeg.size())) },
    };
    auto writeIfd = [&](const std::vector<Entry> &entries) {
        QByteArray b = u16({ quint16(entries.size()) });
        for (const Entry &e : entries) {
            b += u16({ e.tag, e.type });
            b += u32(e.count);
            b += e.value.leftJustified(4, '\0', true);
        }
        return b + u32(0);
    };
    QByteArray file("II*\0", 4);
    file += u32(ifd0At);
    file += writeIfd(ifd0);
    file += writeIfd(sub);
    file += extra;
    file += raw;
    file += jpeg;
    return file;
}
} // namespace fixtures
