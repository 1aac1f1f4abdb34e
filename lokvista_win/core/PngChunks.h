#pragma once

#include <QByteArray>
#include <QSize>

// Pure functions over a PNG's chunk layer (no disk, any thread): check it and drop what libpng would complain of.
// The chunk layer is the signature, then per chunk its length, type, data and CRC. No decoder is handed a file
// that makes libpng print on standard error: it reports a damaged file, a colour profile it does not like and
// chunks past its limits there, under OpenCV and under Qt alike, and neither lets a caller ask it to keep quiet.
// Neither sets limits of its own, so libpng's built-in ones below are the ones that hold.
namespace pngchunks
{
// The widest and tallest picture libpng reads.
inline constexpr quint32 maxSide = 1000000;
// The largest data libpng reads in a chunk other than IDAT (an IDAT may be as large as the picture needs).
inline constexpr quint32 maxChunkData = 8000000;

// Whether the bytes start with the PNG signature.
bool hasSignature(const QByteArray &bytes);

struct Cleaned {
    // Every chunk up to IEND is complete and of a type libpng takes, IHDR describes a picture it reads (sides
    // from 1 to maxSide, a depth, colour type and methods it knows), and the critical chunks (IHDR, PLTE,
    // IDAT, IEND) carry the right CRC and sizes within its limits: a decoder can read the file to its end
    // without a complaint. Only then was anything dropped.
    bool whole = false;
    // Whole: the chunks dropped, whose bytes are gone from the array. Not whole: 0, the bytes as they came.
    int dropped = 0;
};
// Drops, in place, what no decoder here uses and libpng would warn about: iCCP (it checks profiles that no
// decoder here applies), the text chunks tEXt, zTXt and iTXt and the palettes of sPLT (it keeps at most 1000
// such chunks and says so past that), ancillary chunks larger than maxChunkData, and ancillary chunks with a
// wrong CRC. The whole file is checked before anything moves, so bytes that are not whole are never
// changed. No second copy is made when bytes holds the only reference to its data (else Qt copies it once
// on the first write, as it does for any shared array).
Cleaned clean(QByteArray &bytes);

// The picture's size from its IHDR chunk; invalid unless the bytes start with a PNG signature and an IHDR
// of sides from 1 to maxSide.
QSize storedSize(const QByteArray &head);
} // namespace pngchunks
