#pragma once

// What pngchunks::clean promises for any bytes at all, checked alike by tst_PngChunks on seeded mutations and
// by the fuzzer (fuzz_PngChunks.cpp):
// - bytes that are not whole come back untouched, with nothing counted as dropped;
// - whole bytes come back as their signature, their chunks up to IEND less the dropped ones, in order and
//   each intact, and whatever followed IEND; no critical chunk goes, and none left is of a kind clean drops,
//   an ancillary chunk above libpng's limit or a chunk with a wrong CRC;
// - cleaning them again changes nothing.

#include "PngChunks.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace pngcontract
{
struct Chunk {
    qsizetype at = 0;
    qsizetype size = 0; // length, type, data and CRC
    QByteArray type;
};

// The chunks from the signature up to IEND, and where IEND ends; false when a chunk is cut short or there is
// no IEND.
inline bool chunksOf(const QByteArray &bytes, std::vector<Chunk> &chunks, qsizetype &end)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint64(bytes.size() - at - 12))
            return false;
        chunks.push_back({ at, 12 + qsizetype(length), bytes.mid(at + 4, 4) });
        at += 12 + qsizetype(length);
        if (chunks.back().type == "IEND") {
            end = at;
            return true;
        }
    }
    return false;
}

inline bool crcMatches(const QByteArray &bytes, const Chunk &chunk)
{
    const uLong crc = crc32(
        crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData() + chunk.at + 4), uInt(chunk.size - 8));
    return quint32(crc) == qFromBigEndian<quint32>(bytes.constData() + chunk.at + chunk.size - 4);
}

inline bool isAncillary(const QByteArray &type)
{
    return (type.at(0) & 0x20) != 0;
}

// Empty when clean kept its promise on in; else what it broke.
inline QString broken(const QByteArray &in)
{
    QByteArray bytes(in.constData(), in.size()); // data of its own, as a reader's buffer
    const pngchunks::Cleaned result = pngchunks::clean(bytes);
    if (!result.whole) {
        if (result.dropped != 0)
            return QStringLiteral("counted chunks as dropped in a file that is not whole");
        return bytes == in ? QString() : QStringLiteral("changed a file that is not whole");
    }
    std::vector<Chunk> before;
    std::vector<Chunk> after;
    qsizetype beforeEnd = 0;
    qsizetype afterEnd = 0;
    if (!chunksOf(in, before, beforeEnd) || !chunksOf(bytes, after, afterEnd))
        return QStringLiteral("whole, but its chunks do not reach IEND");
    if (bytes.left(8) != in.left(8) || bytes.mid(afterEnd) != in.mid(beforeEnd))
        return QStringLiteral("changed the signature or what follows IEND");
    if (qsizetype(before.size() - after.size()) != result.dropped)
        return QStringLiteral("dropped %1 chunks, counted %2").arg(before.size() - after.size()).arg(result.dropped);
    size_t kept = 0;
    for (const Chunk &chunk : before) {
        if (kept < after.size() && bytes.mid(after[kept].at, after[kept].size) == in.mid(chunk.at, chunk.size)) {
            ++kept;
            continue;
        }
        if (!isAncillary(chunk.type))
            return QStringLiteral("dropped the critical chunk %1").arg(QString::fromLatin1(chunk.type));
    }
    if (kept != after.size())
        return QStringLiteral("moved or changed a chunk");
    for (const Chunk &chunk : after) {
        if (!crcMatches(bytes, chunk))
            return QStringLiteral("kept %1 with a wrong CRC").arg(QString::fromLatin1(chunk.type));
        if (!isAncillary(chunk.type))
            continue;
        if (chunk.size - 12 > qsizetype(pngchunks::maxChunkData))
            return QStringLiteral("kept %1 above the limit").arg(QString::fromLatin1(chunk.type));
        for (const char *gone : { "iCCP", "tEXt", "zTXt", "iTXt", "sPLT" }) {
            if (chunk.type == gone)
                return QStringLiteral("kept %1").arg(QLatin1String(gone));
        }
    }
    QByteArray again(bytes.constData(), bytes.size());
    const pngchunks::Cleaned twice = pngchunks::clean(again);
    if (!twice.whole || twice.dropped != 0 || again != bytes)
        return QStringLiteral("cleaning it again changed it");
    return {};
}
} // namespace pngcontract
