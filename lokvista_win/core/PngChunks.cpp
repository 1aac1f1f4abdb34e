#include "PngChunks.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
constexpr char signature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype signatureSize = 8;
// Length, type and CRC around each chunk's data.
constexpr qsizetype frameSize = 12;
// libpng's limit on any length field.
constexpr quint32 maxLength = 0x7fffffffu;

quint32 be32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

bool isType(const char *type, const char (&name)[5])
{
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks have a lower-case first letter in their type.
bool isAncillary(const char *type)
{
    return (type[0] & 0x20) != 0;
}

// libpng refuses a chunk type of anything but four ASCII letters.
bool isLetters(const char *type)
{
    for (int i = 0; i < 4; ++i) {
        const char c = char(type[i] & ~0x20);
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

// The critical chunks libpng knows; any other stops it.
bool isKnownCritical(const char *type)
{
    return isType(type, "IHDR") || isType(type, "PLTE") || isType(type, "IDAT") || isType(type, "IEND");
}

// Chunks no decoder here uses and libpng checks or counts: a profile it may find wrong, and the kinds it
// keeps at most 1000 of.
bool isDroppedKind(const char *type)
{
    return isType(type, "iCCP") || isType(type, "tEXt") || isType(type, "zTXt") || isType(type, "iTXt")
        || isType(type, "sPLT");
}

// The IHDR data (13 bytes) of a picture libpng reads.
bool isReadableHeader(const char *data)
{
    const quint32 width = be32(data);
    const quint32 height = be32(data + 4);
    if (width < 1 || height < 1 || width > pngchunks::maxSide || height > pngchunks::maxSide)
        return false;
    const int depth = quint8(data[8]);
    const int colour = quint8(data[9]);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return false;
    switch (colour) {
    case 0: // grey: every depth
        break;
    case 3: // palette
        if (depth > 8)
            return false;
        break;
    case 2: // RGB, grey with alpha, RGBA
    case 4:
    case 6:
        if (depth < 8)
            return false;
        break;
    default:
        return false;
    }
    // Compression and filter method 0, interlace none or Adam7.
    return data[10] == 0 && data[11] == 0 && quint8(data[12]) <= 1;
}

bool crcMatches(const char *chunk, quint32 length)
{
    // The CRC covers the type and the data.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk + 4), uInt(length) + 4);
    return quint32(crc) == be32(chunk + 8 + length);
}

// Per chunk up to IEND, whether it goes; empty when the file is not whole.
std::vector<bool> chunksToDrop(const char *data, qsizetype size)
{
    std::vector<bool> drop;
    bool sawData = false;
    qsizetype at = signatureSize;
    while (at <= size - frameSize) {
        const quint32 length = be32(data + at);
        if (length > maxLength || qsizetype(length) > size - frameSize - at)
            return {};
        const char *chunk = data + at;
        const char *type = chunk + 4;
        if (!isLetters(type))
            return {};
        // libpng refuses a file that does not open with the IHDR of a picture it reads.
        if (at == signatureSize && (!isType(type, "IHDR") || length != 13 || !isReadableHeader(chunk + 8)))
            return {};
        if (isAncillary(type)) {
            // The CRC of a chunk that goes anyway is not worth reading its data for.
            drop.push_back(isDroppedKind(type) || length > pngchunks::maxChunkData || !crcMatches(chunk, length));
        } else {
            if (!isKnownCritical(type) || (length > pngchunks::maxChunkData && !isType(type, "IDAT"))
                || !crcMatches(chunk, length))
                return {};
            drop.push_back(false);
            if (isType(type, "IDAT"))
                sawData = true;
            else if (isType(type, "IEND"))
                return sawData ? drop : std::vector<bool> {};
        }
        at += frameSize + qsizetype(length);
    }
    return {};
}
} // namespace

bool pngchunks::hasSignature(const QByteArray &bytes)
{
    return bytes.size() >= signatureSize && std::memcmp(bytes.constData(), signature, signatureSize) == 0;
}

pngchunks::Cleaned pngchunks::clean(QByteArray &bytes)
{
    if (!hasSignature(bytes))
        return {};
    const std::vector<bool> drop = chunksToDrop(bytes.constData(), bytes.size());
    if (drop.empty())
        return {};
    Cleaned result { true, 0 };
    for (const bool gone : drop)
        result.dropped += gone ? 1 : 0;
    if (result.dropped == 0)
        return result;
    // Runs of kept chunks move towards the front; each lands before any byte not yet read.
    char *data = bytes.data();
    qsizetype out = signatureSize;
    qsizetype runStart = signatureSize;
    const auto keep = [&](qsizetype from, qsizetype to) {
        if (out != from)
            std::memmove(data + out, data + from, size_t(to - from));
        out += to - from;
    };
    qsizetype at = signatureSize;
    for (const bool gone : drop) {
        const qsizetype next = at + frameSize + qsizetype(be32(data + at));
        if (gone) {
            keep(runStart, at);
            runStart = next;
        }
        at = next;
    }
    // IEND was the last chunk looked at; whatever follows it stays too.
    keep(runStart, bytes.size());
    bytes.truncate(out);
    return result;
}

QSize pngchunks::storedSize(const QByteArray &head)
{
    if (!hasSignature(head) || head.size() < signatureSize + 16)
        return {};
    const char *ihdr = head.constData() + signatureSize;
    if (be32(ihdr) != 13 || !isType(ihdr + 4, "IHDR"))
        return {};
    const quint32 width = be32(ihdr + 8);
    const quint32 height = be32(ihdr + 12);
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return {};
    return QSize(int(width), int(height));
}
