#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QNetworkReply;

namespace Mirtavel
{
// Undoes the Content-Encoding of a body the server encoded though the download or the fetch asked for it as it
// is (gzip, or deflate with or without its zlib wrapping), and knows whether the encoded stream reached its end: the
// bytes on the wire of an encoded body cut short may still look whole, its stream never does. The decoded bytes are
// bounded however few encoded bytes bring them. Used by one thread at a time.
class KvBodyDecoder
{
public:
    // 0 or the errno of a failed write of decoded bytes.
    using Sink = std::function<int(const char *bytes, size_t length)>;

    // A decompression bomb, by the rule Qt's own decoding keeps: past bombFloor decoded bytes, a body grown to
    // more than bombRatio times the encoded bytes read so far is refused. No installer or reply of ours comes
    // near it; zeros, which a bomb is made of, compress about a thousand times.
    static constexpr uint64_t bombFloor = 10 * 1024 * 1024;
    static constexpr uint64_t bombRatio = 40;
    static std::string BombText();
    // The most of a zlib-wrapped start kept to be read again as raw: a stream gives its first bytes long before.
    static constexpr size_t retryBytes = 64 * 1024;

    // The body's encoding as the reply labels it, lower case; "" for none and for "identity".
    static std::string EncodingOf(const QNetworkReply &reply);
    // Null for an encoding that is not read here. "identity" and "" need no decoder either.
    static std::unique_ptr<KvBodyDecoder> ForEncoding(const std::string &encoding);
    // rawWhenUnwrapped: a first stream without a zlib or gzip header is read as raw deflate.
    explicit KvBodyDecoder(int windowBits, bool rawWhenUnwrapped = false);
    KvBodyDecoder(const KvBodyDecoder &) = delete;
    KvBodyDecoder &operator=(const KvBodyDecoder &) = delete;
    ~KvBodyDecoder();

    // Past most decoded bytes, Feed refuses the body with text as its damage. Before the first Feed.
    void Bound(uint64_t most, std::string text);
    // Decodes the next encoded bytes into sink. 0, the sink's errno, or -1 with *damage set when the bytes
    // are no stream of the encoding or decode past a bound (nothing past it reaches the sink). Bytes after a
    // stream's end start another one (gzip's members); the bounds count every stream of the body.
    int Feed(const char *bytes, size_t length, const Sink &sink, std::string *damage);
    // Whether the last stream fed has ended; never while a first byte waits for the second that tells wrapped
    // from raw.
    bool Ended() const { return m_ended; }

private:
    // -1 with *damage set when decoded bytes that many more pass a bound.
    int Count(uint64_t produced, std::string *damage);
    // What the body's first two bytes are: a gzip header, a zlib header, or neither (a raw stream's start).
    enum class Head { Raw, Zlib, Gzip };
    static Head HeadOf(const std::string &head);
    // Starts again on a raw deflate stream; false when no decoder could be made.
    bool ReadRaw();
    // Decodes into sink with the stream as it is: Feed's work once wrapped or raw is known.
    int Inflate(const char *bytes, size_t length, const Sink &sink, std::string *damage);
    // Inflate, and while a zlib-wrapped start has decoded nothing, a failure starts the body again as raw
    // deflate: a raw stream can begin with bytes that form a zlib header.
    int InflateOrRetryRaw(const char *bytes, size_t length, const Sink &sink, std::string *damage);

    z_stream m_stream {};
    bool m_ready = false;
    bool m_ended = false;
    bool m_rawWhenUnwrapped; // still to tell wrapped from raw
    std::string m_head; // the body's first bytes until there are two
    bool m_mayRetryRaw = false; // a zlib-wrapped start that has decoded nothing yet
    std::string m_kept; // the body's bytes while it may be read again as raw
    std::vector<char> m_out;
    uint64_t m_read = 0; // encoded bytes the decoder has taken in
    uint64_t m_decoded = 0;
    uint64_t m_most = UINT64_MAX;
    std::string m_tooLong;
};
} // namespace Mirtavel
