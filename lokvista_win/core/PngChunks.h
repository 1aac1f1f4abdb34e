#pragma once

#include <QByteArray>
#include <QSize>

// The chunk layer of a PNG file (the signature, then per chunk its length, type, data and CRC), read on
// bytes alone, so that no decoder is handed a file that makes libpng print on standard error: libpng reports
// a damaged file and a colour profile it does not like there, under OpenCV and under Qt alike, and neither
// lets a caller ask it to keep quiet.
namespace pngchunks
{
// Whether the bytes start with the PNG signature.
bool hasSignature(const QByteArray &bytes);

struct Cleaned {
    // Every chunk up to IEND is complete, and the critical ones (IHDR, IDAT, ...) carry the right CRC: a
    // decoder can read the file to its end without a complaint.
    bool whole = false;
    // Whole: the bytes without their iCCP chunks and without ancillary chunks whose CRC is wrong. Not whole
    // or not PNG: the bytes as they came.
    QByteArray bytes;
};
// No decoder here applies the profile of an iCCP chunk; libpng checks it all the same and warns about
// profiles it knows to be wrong. An ancillary chunk with a wrong CRC is one libpng would drop with a warning.
Cleaned cleaned(const QByteArray &bytes);

// The picture's size from its IHDR chunk; invalid unless the bytes start with a PNG signature and an IHDR
// of sizes from 1 to 2^31 - 1.
QSize storedSize(const QByteArray &head);
} // namespace pngchunks
