#include "KvBodyDecoder.h"

#include <QNetworkReply>

#include <algorithm>
#include <climits>

namespace Mirtavel
{
std::string KvBodyDecoder::BombText()
{
    return "The body decodes to more than " + std::to_string(bombRatio) + " times its encoded size";
}

std::string KvBodyDecoder::EncodingOf(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return encoding == "identity" ? std::string() : encoding.toStdString();
}

std::unique_ptr<KvBodyDecoder> KvBodyDecoder::ForEncoding(const std::string &encoding)
{
    // 32 reads either wrapping from the stream's header: some servers send gzip as "deflate".
    if (encoding == "gzip" || encoding == "x-gzip")
        return std::make_unique<KvBodyDecoder>(32 + MAX_WBITS);
    // Others send "deflate" without the zlib wrapping: a body whose first bytes are no header is read raw, and so
    // is one whose wrapped reading fails before it gives a byte.
    if (encoding == "deflate")
        return std::make_unique<KvBodyDecoder>(32 + MAX_WBITS, true);
    return nullptr;
}

KvBodyDecoder::KvBodyDecoder(int windowBits, bool rawWhenUnwrapped)
    : m_rawWhenUnwrapped(rawWhenUnwrapped)
    , m_out(256 * 1024)
{
    m_ready = inflateInit2(&m_stream, windowBits) == Z_OK;
}

bool KvBodyDecoder::ReadRaw()
{
    inflateEnd(&m_stream);
    m_stream = z_stream {};
    m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    return m_ready;
}

KvBodyDecoder::~KvBodyDecoder()
{
    if (m_ready)
        inflateEnd(&m_stream);
}

void KvBodyDecoder::Bound(uint64_t most, std::string text)
{
    m_most = most;
    m_tooLong = std::move(text);
}

int KvBodyDecoder::Count(uint64_t produced, std::string *damage)
{
    m_decoded += produced;
    if (m_decoded > m_most) {
        *damage = m_tooLong;
        return -1;
    }
    // Counted on what inflate took in, not on what was handed to Feed: a bomb that arrives in one piece is
    // stopped at the floor, not at 40 times the piece.
    if (m_decoded > bombFloor && m_decoded > bombRatio * m_read) {
        *damage = BombText();
        return -1;
    }
    return 0;
}

KvBodyDecoder::Head KvBodyDecoder::HeadOf(const std::string &head)
{
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    if (first == 0x1f && second == 0x8b)
        return Head::Gzip;
    // zlib's: deflate (8) with a window of at most 32 KiB, the two bytes a multiple of 31.
    const bool zlib = (first & 0x0f) == Z_DEFLATED && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
    return zlib ? Head::Zlib : Head::Raw;
}

int KvBodyDecoder::Feed(const char *bytes, size_t length, const Sink &sink, std::string *damage)
{
    if (!m_ready) {
        *damage = "The body's encoding cannot be read: no memory for its decoder";
        return -1;
    }
    // Wrapped or raw is told by the body's first two bytes, however the server splits them: a first byte that
    // came alone waits for the second.
    if (m_rawWhenUnwrapped) {
        const size_t take = std::min(length, 2 - m_head.size());
        m_head.append(bytes, take);
        bytes += take;
        length -= take;
        if (m_head.size() < 2)
            return 0;
        m_rawWhenUnwrapped = false;
        const Head head = HeadOf(m_head);
        m_mayRetryRaw = head == Head::Zlib;
        if (head == Head::Raw && !ReadRaw()) {
            *damage = "The body's encoding cannot be read: no memory for its decoder";
            return -1;
        }
        const std::string first = std::move(m_head);
        if (const int error = InflateOrRetryRaw(first.data(), first.size(), sink, damage))
            return error;
    }
    return InflateOrRetryRaw(bytes, length, sink, damage);
}

int KvBodyDecoder::InflateOrRetryRaw(const char *bytes, size_t length, const Sink &sink, std::string *damage)
{
    if (!m_mayRetryRaw)
        return Inflate(bytes, length, sink, damage);
    const int result = Inflate(bytes, length, sink, damage);
    // Failures after the first decoded byte are the stream's own: what went to the sink cannot be taken back.
    if (m_decoded > 0 || (result != -1 && m_kept.size() + length > retryBytes)) {
        m_mayRetryRaw = false;
        std::string().swap(m_kept);
        return result;
    }
    if (result != -1) {
        m_kept.append(bytes, length);
        return result;
    }
    // A stored first block whose padding bits are not zero can start with a zlib header's two bytes.
    std::string body = std::move(m_kept);
    body.append(bytes, length);
    m_mayRetryRaw = false;
    const std::string wrapped = std::move(*damage);
    damage->clear();
    if (!ReadRaw()) {
        *damage = "The body's encoding cannot be read: no memory for its decoder";
        return -1;
    }
    m_read = 0;
    m_ended = false;
    const int raw = Inflate(body.data(), body.size(), sink, damage);
    // Neither way gives a byte: the damage is told as the wrapped stream's, which the header announced.
    if (raw == -1 && m_decoded == 0)
        *damage = wrapped;
    return raw;
}

int KvBodyDecoder::Inflate(const char *bytes, size_t length, const Sink &sink, std::string *damage)
{
    while (length > 0) {
        const uInt portion = length > UINT_MAX ? UINT_MAX : uInt(length);
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
        m_stream.avail_in = portion;
        while (m_stream.avail_in > 0) {
            if (m_ended) {
                inflateReset(&m_stream);
                m_ended = false;
            }
            const uInt before = m_stream.avail_in;
            m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                *damage = std::string("The body's encoding is damaged: ")
                    + (m_stream.msg ? m_stream.msg : "error " + std::to_string(result));
                return -1;
            }
            m_read += before - m_stream.avail_in;
            const size_t produced = m_out.size() - m_stream.avail_out;
            if (produced > 0) {
                if (Count(produced, damage) != 0)
                    return -1;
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
