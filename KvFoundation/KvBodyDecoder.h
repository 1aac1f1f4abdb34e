#pragma once

#include <zlib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// Undoes the Content-Encoding of a body the server encoded though the download asked for it as it is (gzip,
// or deflate in its zlib wrapping), and knows whether the encoded stream reached its end: the bytes on the
// wire of an encoded body cut short may still look whole, its stream never does. Used by one thread at a time.
class KvBodyDecoder
{
public:
    // 0 or the errno of a failed write of decoded bytes.
    using Sink = std::function<int(const char *bytes, size_t length)>;

    // Null for an encoding that is not read here. "identity" and "" need no decoder either.
    static std::unique_ptr<KvBodyDecoder> ForEncoding(const std::string &encoding);
    explicit KvBodyDecoder(int windowBits);
    KvBodyDecoder(const KvBodyDecoder &) = delete;
    KvBodyDecoder &operator=(const KvBodyDecoder &) = delete;
    ~KvBodyDecoder();

    // Decodes the next encoded bytes into sink. 0, the sink's errno, or -1 with *damage set when the bytes
    // are no stream of the encoding. Bytes after a stream's end start another one (gzip's members).
    int Feed(const char *bytes, size_t length, const Sink &sink, std::string *damage);
    // Whether the last stream fed has ended.
    bool Ended() const { return m_ended; }

private:
    z_stream m_stream {};
    bool m_ready = false;
    bool m_ended = false;
    std::vector<char> m_out;
};
} // namespace Mirtavel
