#include "KvBodyDecoder.h"

#include <climits>

namespace Mirtavel
{
std::unique_ptr<KvBodyDecoder> KvBodyDecoder::ForEncoding(const std::string &encoding)
{
    // 32 reads either wrapping from the stream's header: some servers send gzip as "deflate".
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
        return std::make_unique<KvBodyDecoder>(32 + MAX_WBITS);
    return nullptr;
}

KvBodyDecoder::KvBodyDecoder(int windowBits)
    : m_out(256 * 1024)
{
    m_ready = inflateInit2(&m_stream, windowBits) == Z_OK;
}

KvBodyDecoder::~KvBodyDecoder()
{
    if (m_ready)
        inflateEnd(&m_stream);
}

int KvBodyDecoder::Feed(const char *bytes, size_t length, const Sink &sink, std::string *damage)
{
    if (!m_ready) {
        *damage = "The body's encoding cannot be read: no memory for its decoder";
        return -1;
    }
    while (length > 0) {
        const uInt portion = length > UINT_MAX ? UINT_MAX : uInt(length);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
        m_stream.avail_in = portion;
        while (m_stream.avail_in > 0) {
            if (m_ended) {
                inflateReset(&m_stream);
                m_ended = false;
            }
            m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                *damage = std::string("The body's encoding is damaged: ")
                    + (m_stream.msg ? m_stream.msg : "error " + std::to_string(result));
                return -1;
            }
            const size_t produced = m_out.size() - m_stream.avail_out;
            if (produced > 0) {
                if (const int error = sink(m_out.data(), produced))
                    return error;
            }
            m_ended = result == Z_STREAM_END;
        }
        bytes += portion;
        length -= portion;
    }
    return 0;
}
} // namespace Mirtavel
