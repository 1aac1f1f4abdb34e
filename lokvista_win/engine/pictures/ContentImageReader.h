#pragma once

#include "DecodeBudget.h"
#include "PngFile.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <optional>

// Qt's reader over a user's picture, the format taken from the content and never from the name: a text file
// named "x.png" must not reach the PNG plug-in, whose library reports it on standard error. A PNG is read as
// PngFile.h says: from memory once cleaned, and not at all when libpng would refuse it (it then reads as
// nothing); one too large to hold is left to the plug-in. Only a regular file is opened, and never through a
// link as the file itself: it reads found files, and the walk reports no link. Any pool thread,
// never the GUI thread: a PNG's share of the decode budget is taken when the reader is made.
class ContentImageReader
{
public:
    explicit ContentImageReader(const QString &path);
    ContentImageReader(const ContentImageReader &) = delete;
    ContentImageReader &operator=(const ContentImageReader &) = delete;

    QImageReader &reader() { return m_reader; }
    // Whether Qt's JPEG reader reads it, the only one that decodes at a scaled size.
    bool isJpeg() const;
    // reader().read() under one share of the process's decode budget, for a picture of storedPixels: a PNG
    // in memory holds the share it took for its bytes and pixels; any other file takes one for its pixels now.
    QImage read(qint64 storedPixels);

    // The picture's stored size from its header, before any EXIF turn; invalid when it cannot be read.
    static QSize storedSize(const QString &path);

private:
    RegularFile m_file;
    // Released after the bytes it counts are gone.
    std::optional<DecodeBudget> m_share;
    PngFile m_png;
    QBuffer m_buffer;
    QImageReader m_reader;
};
