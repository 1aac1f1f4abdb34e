#pragma once

#include <QtGlobal>

#include <cstddef>
#include <limits>

class RegularFile;

// What a picture's first bytes say of it, so a decode can be judged before any decoder allocates for it.
struct ImageHeader {
    enum Format { Unknown, Jpeg, Png, Tiff, Webp, Bmp, Gif, Hdr, Other };

    Format format = Unknown;
    qint64 width = 0; // 0 when the header does not say (the format may still be known)
    qint64 height = 0;
    // JPEG only: a progressive file, whose decoder keeps the coefficients of the whole picture at full size
    // whatever the scale it decodes at, and the sampling factors of its components.
    bool progressive = false;
    int components = 0;
    int samplingH[4] = { 0, 0, 0, 0 };
    int samplingV[4] = { 0, 0, 0, 0 };
    // TIFF only: where the first directory starts, for a file whose head does not reach it.
    qint64 tiffDirectoryOffset = 0;
    bool tiffLittleEndian = false;

    bool sizeKnown() const { return width > 0 && height > 0; }
    // Saturated: a TIFF may claim 2^32 - 1 a side.
    qint64 pixels() const
    {
        return width > 0 && height > std::numeric_limits<qint64>::max() / width ? std::numeric_limits<qint64>::max()
                                                                                : width * height;
    }
    // A progressive JPEG's coefficient buffers at full size, in bytes (their layout as the decoder makes it);
    // 0 for anything else.
    qint64 coefficientBytes() const;
    // What a decode may hold: the bytes of a BGR picture at the pixel cap.
    static qint64 budgetBytes();
};

// Pure parsing of the first bytes of a file (as much of it as given).
ImageHeader probeImageHeader(const uchar *data, size_t size);
// Whether the JPEG whose whole bytes are given reaches its end marker, which a decoder reading from memory
// needs to read the last row of blocks. Anything after the end marker is no concern of it.
bool jpegReachesItsEnd(const uchar *data, size_t size);
// The header of an open file: its first MiB, and for a TIFF also the directory it points to.
ImageHeader probeImageFile(const RegularFile &file);
// Smallest JPEG scale denominator (1, 2, 4, 8) that brings the decoded picture under the pixel cap; 0 when
// none does.
int jpegScaleFor(const ImageHeader &header);
