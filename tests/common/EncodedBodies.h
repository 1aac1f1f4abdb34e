#pragma once

// Bodies for servers that encode what they send (Content-Encoding gzip or deflate). Tests that include this
// link zlib.

#include <QByteArray>

#include <zlib.h>

// A megabyte that compresses to about half: letters from a seeded generator, so each run sends the same bytes.
inline QByteArray halfCompressible()
{
    QByteArray bytes(1024 * 1024, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char('a' + (state >> 28));
    }
    return bytes;
}

// bytes as a gzip stream (16 + window bits) or a zlib stream (window bits alone); empty when zlib fails.
inline QByteArray compressed(const QByteArray &bytes, int windowBits)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}
