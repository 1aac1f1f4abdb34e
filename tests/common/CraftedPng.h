#pragma once

// PNG files that pass a naive check and still make libpng refuse them or print: a size it refuses in IHDR,
// more text chunks than it keeps, a private chunk larger than it reads. The large ones are written with a
// hole where their zeros are, so they take no disk.

#include "ImageFixtures.h"
#include "PngChunks.h"

#include <QFile>
#include <QString>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace crafted
{
// The signature and IHDR of an encoded PNG, and the chunks after them.
inline QByteArray headOf(const QByteArray &png)
{
    return png.left(33);
}
inline QByteArray bodyOf(const QByteArray &png)
{
    return png.mid(33);
}

// A PNG whose IHDR claims width x height, followed by the image data and end of a small real one.
inline QByteArray claiming(quint32 width, quint32 height)
{
    const QByteArray real = fixtures::encode(fixtures::pattern(16, 16), ".png");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + fixtures::pngIhdr(width, height) + bodyOf(real);
}

// The picture's PNG with count tEXt chunks after its IHDR: libpng keeps 1000 and says so past that.
inline QByteArray withTextFlood(const cv::Mat &image, int count)
{
    const QByteArray png = fixtures::encode(image, ".png");
    const QByteArray text = fixtures::pngChunk("tEXt", QByteArray("Comment\0flood", 13));
    return headOf(png) + text.repeated(count) + bodyOf(png);
}

// The picture's PNG with a valid private chunk of padBytes zeros after its IHDR, the zeros a hole in the file.
inline bool writePadded(const QString &path, const cv::Mat &image, quint32 padBytes)
{
    const QByteArray png = fixtures::encode(image, ".png");
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>("prVt"), 4);
    const QByteArray zeros(1 << 20, '\0');
    for (quint32 left = padBytes; left > 0;) {
        const quint32 n = std::min<quint32>(left, quint32(zeros.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(zeros.constData()), n);
        left -= n;
    }
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(padBytes, length.data());
    QByteArray crcBytes(4, '\0');
    qToBigEndian<quint32>(quint32(crc), crcBytes.data());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray before = headOf(png) + length + "prVt";
    const QByteArray after = crcBytes + bodyOf(png);
    return out.write(before) == before.size() && out.seek(before.size() + qint64(padBytes))
        && out.write(after) == after.size();
}

// The picture of the readers' table below.
inline cv::Mat tablePicture()
{
    return fixtures::pattern(64, 48, 6);
}

// The table every reader of PNG files is tested on, for a _data function: the file's name, its bytes (empty:
// the table's picture padded past libpng's chunk limit, which writeRow makes) and whether it reads as the
// table's picture.
inline void addTable()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("width 0") << "zero.png" << claiming(0, 16) << false;
    QTest::newRow("height 1,000,001") << "tall.png" << claiming(16, 1000001) << false;
    QTest::newRow("width 2^31 - 1") << "wide.png" << claiming(0x7fffffffu, 16) << false;
    QTest::newRow("both 0xffffffff") << "huge.png" << claiming(0xffffffffu, 0xffffffffu) << false;
    QTest::newRow("200,000 text chunks") << "flood.png" << withTextFlood(tablePicture(), 200000) << true;
    QTest::newRow("private chunk past the limit") << "padded.png" << QByteArray() << true;
}

inline bool writeRow(const QString &path, const QByteArray &bytes)
{
    return bytes.isEmpty() ? writePadded(path, tablePicture(), pngchunks::maxChunkData + 1)
                           : fixtures::writeBytes(path, bytes);
}
} // namespace crafted
