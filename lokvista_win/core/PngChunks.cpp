#include "PngChunks.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace
{
constexpr char signature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype signatureSize = 8;
// Length, type and CRC around each chunk's data.
constexpr qsizetype frameSize = 12;

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

// Ancillary chunks have a lower-case first letter in their type.
bool isAncillary(const char *type)
{
    return (type[0] & 0x20) != 0;
}

bool crcMatches(const char *chunk, quint32 length)
{
    // The CRC covers the type and the data.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk + 4), uInt(length) + 4);
    return quint32(crc) == be32(chunk + 8 + length);
}
} // namespace

bool pngchunks::hasSignature(const QByteArray &bytes)
{
    return bytes.size() >= signatureSize && std::memcmp(bytes.constData(), signature, signatureSize) == 0;
}

pngchunks::Cleaned pngchunks::cleaned(const QByteArray &bytes)
{
    Cleaned result { false, bytes };
    if (!hasSignature(bytes))
        return result;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    QByteArray kept;
    bool dropped = false;
    bool sawData = false;
    qsizetype at = signatureSize;
    qsizetype keptUpTo = 0; // bytes before this offset are in kept, or dropped
    while (at <= size - frameSize) {
        const quint32 length = be32(data + at);
        // libpng's own limit; a larger length is a damaged file.
        if (length > 0x7fffffffu || qsizetype(length) > size - frameSize - at)
            return result;
        const char *chunk = data + at;
        const char *type = chunk + 4;
        // libpng refuses a file that does not open with a 13-byte IHDR, or ends before any image data.
        if (at == signatureSize && (std::memcmp(type, "IHDR", 4) != 0 || length != 13))
            return result;
        const bool good = crcMatches(chunk, length);
        if (!good && !isAncillary(type))
            return result;
        const qsizetype next = at + frameSize + qsizetype(length);
        if (!good || std::memcmp(type, "iCCP", 4) == 0) {
            kept.append(data + keptUpTo, at - keptUpTo);
            keptUpTo = next;
            dropped = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            result.whole = sawData;
            if (!sawData)
                return result;
            if (dropped) {
                kept.append(data + keptUpTo, size - keptUpTo);
                result.bytes = kept;
            }
            return result;
        }
        at = next;
    }
    return result;
}

QSize pngchunks::storedSize(const QByteArray &head)
{
    if (!hasSignature(head) || head.size() < signatureSize + 16)
        return {};
    const char *ihdr = head.constData() + signatureSize;
    if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return {};
    const quint32 width = be32(ihdr + 8);
    const quint32 height = be32(ihdr + 12);
    if (width < 1 || height < 1 || width > 0x7fffffffu || height > 0x7fffffffu)
        return {};
    return QSize(int(width), int(height));
}
