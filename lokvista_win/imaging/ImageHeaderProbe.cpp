// Picture sizes from the first bytes of a file: own parsers for JPEG, PNG, TIFF, WebP, BMP, GIF and Radiance
// HDR, Qt's header readers for the rest. Nothing here decodes a pixel.
#include "ImageHeaderProbe.h"

#include "RegularFile.h"
#include "TReadImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// A frame header behind more than this much metadata is not found, and the picture's size then
// stays unknown.
constexpr qint64 headBytes = 1024 * 1024;
// Room for 5461 entries of 12 bytes after the two-byte count: (65536 - 2) / 12.
constexpr qint64 tiffDirectoryBytes = 64 * 1024;

// None of these byte readers checks a bound; the caller has to make sure that the bytes exist.
quint32 be16(const uchar *p)
{
    return quint32(p[0]) << 8 | p[1];
}
quint32 be32(const uchar *p)
{
    // Each byte is widened to unsigned before its shift: as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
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

bool isProgressiveFrame(uchar marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Walks the segments after the start marker up to the first frame header, which holds the size.
// Reaching a scan, the end marker or the end of the bytes first means the size is unknown.
bool probeJpeg(const uchar *d, size_t n, ImageHeader &out)
{
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF) {
            ++pos; // tolerate padding between segments
            continue;
        }
        const uchar marker = d[pos + 1];
        // Fill bytes: any number of 0xFF may precede a marker, so one step keeps the last of them
        // paired with the marker's code.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // These markers stand alone. Reading a length after them would take the next marker for a
        // number and lose the walk.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t length = be16(d + pos + 2);
        // C4, C8 and CC lie within the range of the frame markers but are Huffman tables, a
        // reserved code and arithmetic coding conditions.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (pos + 10 > n)
                return false;
            // After marker and length, two bytes each, comes one byte of sample precision, then
            // the height before the width.
            out.height = be16(d + pos + 5);
            out.width = be16(d + pos + 7);
            out.progressive = isProgressiveFrame(marker);
            const int components = d[pos + 9];
            // When the count is out of range or the factors are cut off, components stays 0 and
            // coefficientBytes() falls back on its cautious estimate; the size is still reported.
            if (components >= 1 && components <= 4 && pos + 10 + size_t(components) * 3 <= n) {
                out.components = components;
                for (int c = 0; c < components; ++c) {
                    // Three bytes per component: id, factors, table number. A factor byte of 0x21
                    // means 2 across and 1 down.
                    const uchar factors = d[pos + 10 + size_t(c) * 3 + 1];
                    out.samplingH[c] = factors >> 4;
                    out.samplingV[c] = factors & 0x0F;
                }
            }
            return true;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return false;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        pos += 2 + length;
    }
    return false;
}

} // namespace

bool jpegReachesItsEnd(const uchar *d, size_t n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    // Starts behind the start marker and goes from marker to marker. A segment length that points
    // past the given bytes ends the loop, so a file cut inside a segment counts as incomplete.
    size_t pos = 2;
    bool coded = false; // inside a scan's coded data, where a marker is 0xFF followed by neither 0 nor RSTn
    while (pos + 1 < n) {
        if (d[pos] != 0xFF) {
            const void *next = std::memchr(d + pos, 0xFF, n - pos);
            if (!next)
                return false;
            pos = size_t(static_cast<const uchar *>(next) - d);
            continue;
        }
        const uchar marker = d[pos + 1];
        // In coded data 0xFF 0x00 is a data byte of 0xFF and RSTn only a restart point, so both
        // are stepped over whole. A fill byte moves one step, since the next 0xFF may begin the
        // real marker.
        if (marker == 0xFF || (coded && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)))) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > n)
            return false;
        // A segment: skipped by its length (an embedded thumbnail's end marker is no end of this file).
        pos += 2 + be16(d + pos + 2);
        // Coded data follows only a scan header. Any other segment, such as the tables between the
        // scans of a progressive file, switches back to reading plain segments.
        coded = marker == 0xDA;
    }
    return false;
}

namespace
{
// Here at is an offset into d, not into the file: the caller with a separately read directory
// passes 0. Width and height stay as they were when their tags are not found.
void readTiffDirectory(const uchar *d, size_t n, size_t at, bool little, ImageHeader &out)
{
    auto u16 = [&](size_t i) { return little ? le16(d + i) : be16(d + i); };
    auto u32 = [&](size_t i) { return little ? le32(d + i) : be32(d + i); };
    if (at + 2 > n)
        return;
    const size_t count = u16(at);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = at + 2 + 12 * i;
        // A directory cut off by the end of the bytes still gives what its complete entries say.
        if (entry + 12 > n)
            break;
        const quint32 tag = u16(entry);
        const quint32 type = u16(entry + 2);
        // Type 3 is a 16-bit value stored in the first half of the four-byte field. Read as 32
        // bits in a big-endian file, 800 would come out as 52428800.
        const quint32 value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 256)
            out.width = value;
        else if (tag == 257)
            out.height = value;
    }
}

bool probeTiff(const uchar *d, size_t n, ImageHeader &out)
{
    if (n < 8)
        return false;
    const bool little = d[0] == 'I';
    const quint32 magic = little ? le16(d + 2) : be16(d + 2);
    if (magic != 42)
        return false; // BigTIFF and others: size unknown
    // Stored before the directory is tried, because probeImageFile() needs both fields to fetch a
    // directory that lies beyond the head.
    out.tiffLittleEndian = little;
    out.tiffDirectoryOffset = little ? le32(d + 4) : be32(d + 4);
    readTiffDirectory(d, n, size_t(out.tiffDirectoryOffset), little, out);
    return out.sizeKnown();
}

bool probeWebp(const uchar *d, size_t n, ImageHeader &out)
{
    // The 30 bytes cover the furthest read of the three branches, bytes 27 to 29.
    if (n < 30)
        return false;
    if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        // Only the low 14 bits are the size; the upper two hold a scaling hint.
        out.width = le16(d + 26) & 0x3FFF;
        out.height = le16(d + 28) & 0x3FFF;
    } else if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        // Lossless files pack both sides, each less one, into 14 bits apiece: the low bits are the
        // width, the next ones the height.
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

// Radiance: "#?..." and header lines up to an empty line, then the size line, "-Y h +X w" for the usual
// orientation; the axis letters say which number is which.
bool probeHdr(const uchar *d, size_t n, ImageHeader &out)
{
    const char *text = reinterpret_cast<const char *>(d);
    size_t pos = 0;
    bool blank = false;
    while (pos < n && !blank) {
        const char *end = static_cast<const char *>(std::memchr(text + pos, '\n', n - pos));
        if (!end)
            return false;
        const size_t lineEnd = size_t(end - text);
        blank = lineEnd == pos;
        pos = lineEnd + 1;
    }
    if (!blank)
        return false;
    const char *lineEnd = static_cast<const char *>(std::memchr(text + pos, '\n', n - pos));
    if (!lineEnd)
        return false;
    const QByteArray line(text + pos, qsizetype(lineEnd - (text + pos)));
    // "-Y 512 +X 768" splits into four parts and gives height 512 and width 768. The signs are
    // checked but only tell the direction of the rows and columns.
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; i += 2) {
        const QByteArray &axis = parts.at(i);
        bool ok = false;
        const qint64 value = parts.at(i + 1).toLongLong(&ok);
        if (!ok || value <= 0 || axis.size() != 2 || (axis[0] != '+' && axis[0] != '-'))
            return false;
        if (axis[1] == 'Y')
            out.height = value;
        else if (axis[1] == 'X')
            out.width = value;
        else
            return false;
    }
    return out.sizeKnown();
}
} // namespace

qint64 ImageHeader::coefficientBytes() const
{
    if (format != Jpeg || !progressive || !sizeKnown())
        return 0;
    // Without the sampling factors, count three components at full resolution: never below the real need.
    if (components < 1) {
        const qint64 blocks = ((width + 7) / 8) * ((height + 7) / 8);
        return 3 * blocks * 64 * 2;
    }
    // Starting at 1 keeps the divisions below valid even when every stored factor is 0.
    int maxH = 1;
    int maxV = 1;
    for (int c = 0; c < components; ++c) {
        maxH = std::max(maxH, samplingH[c]);
        maxV = std::max(maxV, samplingV[c]);
    }
    qint64 total = 0;
    for (int c = 0; c < components; ++c) {
        const qint64 h = std::max(1, samplingH[c]);
        const qint64 v = std::max(1, samplingV[c]);
        // Blocks of the component's own plane, rounded up to whole sampling units as the decoder keeps them.
        const qint64 columns = (width * h + maxH - 1) / maxH;
        const qint64 rows = (height * v + maxV - 1) / maxV;
        // For 1000 x 1000 with factors 2x2, 1x1, 1x1: the first plane has 125 block columns,
        // rounded up to 126, and the others 63. That is 126 * 126 + 2 * 63 * 63 = 23814 blocks, or
        // 3048192 bytes.
        const qint64 blockColumns = ((columns + 7) / 8 + h - 1) / h * h;
        const qint64 blockRows = ((rows + 7) / 8 + v - 1) / v * v;
        total += blockColumns * blockRows * 64 * 2; // 64 coefficients of two bytes per block
    }
    return total;
}

qint64 ImageHeader::budgetBytes()
{
    return TReadImage::maxPixels * 3;
}

// Picks the parser by signature and never by file name; only bytes that match none of the
// signatures go to Qt's reader.
ImageHeader probeImageHeader(const uchar *d, size_t n)
{
    ImageHeader header;
    bool known = false;
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
        header.format = ImageHeader::Jpeg;
        known = probeJpeg(d, n, header);
    } else if (n >= 24 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) {
        header.format = ImageHeader::Png;
        // The size sits at a fixed place: IHDR is the first chunk, and its data starts after 8
        // bytes of signature, 4 of length and 4 of type.
        header.width = be32(d + 16);
        header.height = be32(d + 20);
        known = true;
    } else if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) {
        header.format = ImageHeader::Tiff;
        known = probeTiff(d, n, header);
    } else if (n >= 16 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        header.format = ImageHeader::Webp;
        known = probeWebp(d, n, header);
    } else if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        header.format = ImageHeader::Bmp;
        // A negative height marks rows stored from the top down. Widening before abs matters: the
        // magnitude of the lowest 32-bit value does not fit in 32 bits.
        header.width = std::abs(qint64(qint32(le32(d + 18))));
        header.height = std::abs(qint64(qint32(le32(d + 22))));
        known = true;
    } else if (n >= 10 && std::memcmp(d, "GIF8", 4) == 0) {
        header.format = ImageHeader::Gif;
        header.width = le16(d + 6);
        header.height = le16(d + 8);
        known = true;
    } else if (n >= 2 && d[0] == '#' && d[1] == '?') {
        header.format = ImageHeader::Hdr;
        known = probeHdr(d, n, header);
    } else if (n > 0) {
        // Formats of Qt's own (PPM and kin) answer without decoding.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(d), qsizetype(n));
        // The array only refers to the caller's bytes without copying them, which suffices because
        // buffer and reader end with this block.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid()) {
            header.format = ImageHeader::Other;
            header.width = size.width();
            header.height = size.height();
            known = true;
        }
    }
    // A parser may fail after setting one side, as with an HDR line "-Y 512 +Z 768". Clearing both
    // keeps half a size from leaking out, while the format stays known.
    if (!known) {
        header.width = 0;
        header.height = 0;
    }
    return header;
}

ImageHeader probeImageFile(const RegularFile &file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    // Left uninitialized since only the bytes actually read are passed on to the parser.
    QByteArray head(std::min(size, headBytes), Qt::Uninitialized);
    const qint64 got = file.readAt(head.data(), head.size(), 0);
    if (got <= 0)
        return {};
    ImageHeader header = probeImageHeader(reinterpret_cast<const uchar *>(head.constData()), size_t(got));
    // A TIFF may keep its directory anywhere, often behind the picture data.
    if (header.format == ImageHeader::Tiff && !header.sizeKnown() && header.tiffDirectoryOffset >= got
        && header.tiffDirectoryOffset < size) {
        // This buffer begins at the directory itself, hence the offset 0 below; the byte order
        // comes from the header parsed first.
        QByteArray directory(tiffDirectoryBytes, Qt::Uninitialized);
        const qint64 read = file.readAt(directory.data(), directory.size(), header.tiffDirectoryOffset);
        if (read > 0) {
            readTiffDirectory(reinterpret_cast<const uchar *>(directory.constData()), size_t(read), 0,
                header.tiffLittleEndian, header);
        }
        if (!header.sizeKnown())
            header.width = header.height = 0;
    }
    return header;
}

int jpegScaleFor(const ImageHeader &header)
{
    for (int denom : { 1, 2, 4, 8 }) {
        // Rounded up, as a partly filled last column still yields a pixel: 1001 at half scale is
        // 501. An unknown size of 0 x 0 gives denominator 1.
        const qint64 w = (header.width + denom - 1) / denom;
        const qint64 h = (header.height + denom - 1) / denom;
        if (w * h <= TReadImage::maxPixels)
            return denom;
    }
    return 0;
}
