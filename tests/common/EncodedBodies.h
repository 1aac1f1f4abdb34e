#pragma once

// Bodies for servers that encode what they send (Content-Encoding gzip or deflate). Tests that include this
// link zlib.

#include <QByteArray>
#include <QList>

#include <algorithm>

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

// count zero bytes as one stream (window bits as for compressed(); negative: raw deflate), compressed a
// megabyte at a time, so a body that decodes to gigabytes costs only what it is: 512 MiB of zeros come to
// about 520 KB.
inline QByteArray compressedZeros(qint64 count, int windowBits)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char piece[64 * 1024];
    int result = Z_OK;
    for (qint64 left = count; result != Z_STREAM_END;) {
        const qint64 now = std::min<qint64>(left, zeros.size());
        left -= now;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(now);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(piece);
            stream.avail_out = sizeof piece;
            result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(piece, qsizetype(sizeof piece - stream.avail_out));
        } while (stream.avail_out == 0 && result != Z_STREAM_ERROR);
        if (result == Z_STREAM_ERROR)
            break;
    }
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Bodies that decode to hundreds of times what they are, as a hostile server sends them, labelled with
// their Content-Encoding. Made once per process (a few seconds).
struct DecodingBomb {
    const char *name;
    QByteArray encoding;
    QByteArray body;
};

inline const QList<DecodingBomb> &decodingBombs()
{
    static const QList<DecodingBomb> bombs = [] {
        const qint64 mib = 1024 * 1024;
        const QByteArray member = compressedZeros(64 * mib, 16 + MAX_WBITS);
        QByteArray members; // 4160 MiB decoded: the bomb rule must stop it long before the 4 GiB bound
        for (int i = 0; i < 65; ++i)
            members += member;
        return QList<DecodingBomb> {
            { "gzip, 512 MiB of zeros", "gzip", compressedZeros(512 * mib, 16 + MAX_WBITS) },
            { "gzip, 65 members of 64 MiB", "gzip", members },
            { "zlib, 64 MiB of zeros", "deflate", compressedZeros(64 * mib, MAX_WBITS) },
            { "raw deflate, 64 MiB of zeros", "deflate", compressedZeros(64 * mib, -MAX_WBITS) },
        };
    }();
    return bombs;
}
