#pragma once

#include "RegularFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSize>
#include <QString>

// Qt's reader over a user's picture, the format taken from the content and never from the name: a text file
// named "x.png" must not reach the PNG plug-in, whose library reports it on standard error. A PNG is read
// from memory without the chunks that make libpng talk (PngChunks.h); a damaged one reaches no decoder and
// reads as nothing. Only a regular file is opened. Any thread.
class ContentImageReader
{
public:
    // Larger PNG files are left to the plug-in, as every decoder here refuses files past this size anyway.
    static constexpr qint64 maxPngBytes = 512LL * 1024 * 1024;

    explicit ContentImageReader(const QString &path);
    ContentImageReader(const ContentImageReader &) = delete;
    ContentImageReader &operator=(const ContentImageReader &) = delete;

    QImageReader &reader() { return m_reader; }

    // The picture's stored size from its header, before any EXIF turn; invalid when it cannot be read.
    static QSize storedSize(const QString &path);

private:
    RegularFile m_file;
    QByteArray m_png;
    QBuffer m_buffer;
    QImageReader m_reader;
};
