/*
 * Puts a file descriptor, a byte range in memory and a growing heap block behind std::streambuf,
 * so that the same stream code can work over each. The descriptor buffer passes reads and writes
 * straight through and holds at most the one byte that underflow fetched, which later reads and
 * seeks must account for. The memory buffer sets its get area once and then just moves the
 * position in it. The growing buffer takes a write whole or refuses it with a flag that tells why.
 */
#include "KvZipStreams.h"

#include "LINUX/KvPosixFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <unistd.h>

namespace Mirtavel
{
// Keeps reading until count bytes have come or the descriptor reports its end, so a short result
// means end of input, not a pipe that delivered little.
std::streamsize KvFdStreamBuf::xsgetn(char *bytes, std::streamsize count)
{
    std::streamsize got = 0;
    // A byte fetched by a peek has already left the descriptor, so it must go out first: with
    // "abc" and one peek, a read of 3 takes 'a' from here and "bc" from the descriptor.
    if (gptr() < egptr() && count > 0) {
        *bytes = *gptr();
        gbump(1);
        got = 1;
    }
    while (got < count) {
        const ssize_t n = ::read(m_fd, bytes + got, static_cast<size_t>(count - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::ios_base::failure("read failed");
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

KvFdStreamBuf::int_type KvFdStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        const ssize_t n = ::read(m_fd, &m_one, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::ios_base::failure("read failed");
        if (n == 0)
            return traits_type::eof();
        setg(&m_one, &m_one, &m_one + 1);
        return traits_type::to_int_type(m_one);
    }
}

std::streamsize KvFdStreamBuf::xsputn(const char *bytes, std::streamsize count)
{
    return KvWriteFully(m_fd, bytes, static_cast<size_t>(count)) == 0 ? count : 0;
}

KvFdStreamBuf::int_type KvFdStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return KvWriteFully(m_fd, &byte, 1) == 0 ? c : traits_type::eof();
}

KvFdStreamBuf::pos_type KvFdStreamBuf::seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    // A byte held by underflow has been read from the descriptor but not yet by the stream.
    const off_type held = egptr() - gptr();
    // With the descriptor at 10 and one byte held, the stream stands at 9: a seek of 0 from the
    // current place becomes -1 and lands there. The area is then emptied, and the byte is read
    // again.
    if (dir == std::ios_base::cur)
        offset -= held;
    setg(nullptr, nullptr, nullptr);
    const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::end ? SEEK_END : SEEK_CUR;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    return at < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(at));
}

KvFdStreamBuf::pos_type KvFdStreamBuf::seekpos(pos_type position, std::ios_base::openmode mode)
{
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

KvMemoryInBuf::KvMemoryInBuf(const unsigned char *bytes, size_t length)
{
    // The get area is never written through: the stream only reads.
    char *begin = const_cast<char *>(reinterpret_cast<const char *>(bytes));
    setg(begin, begin, begin + (begin ? length : 0));
}

KvMemoryInBuf::pos_type KvMemoryInBuf::seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode)
{
    const off_type base = dir == std::ios_base::beg ? 0
        : dir == std::ios_base::end                 ? egptr() - eback()
                                                    : gptr() - eback();
    const off_type at = base + offset;
    // The end itself is a valid position: in 10 bytes, -4 from the end gives 6 and 10 is accepted,
    // while 11 is refused and the position stays.
    if (at < 0 || at > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos_type(at);
}

KvMemoryInBuf::pos_type KvMemoryInBuf::seekpos(pos_type position, std::ios_base::openmode mode)
{
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

KvGrowingBuf::~KvGrowingBuf()
{
    std::free(m_bytes);
}

unsigned char *KvGrowingBuf::release()
{
    unsigned char *bytes = m_bytes;
    if (bytes && m_size < m_capacity) {
        // A realloc to 0 bytes may free the block, hence at least 1. When shrinking fails, the old
        // block is still valid and is returned at full capacity.
        if (auto *shrunk = static_cast<unsigned char *>(std::realloc(bytes, m_size ? m_size : 1)))
            bytes = shrunk;
    }
    m_bytes = nullptr;
    m_size = m_capacity = 0;
    return bytes;
}

std::streamsize KvGrowingBuf::xsputn(const char *bytes, std::streamsize count)
{
    const auto length = static_cast<size_t>(count);
    if (length == 0)
        return count;
    // m_size stays within m_limit, so the subtraction cannot wrap as m_size + length could.
    if (length > m_limit - m_size) {
        m_overflowed = true;
        return 0;
    }
    if (length > m_capacity - m_size) {
        // Capacity 65536, size 60000 and 16384 more bytes need 76384, so doubling to 131072 wins.
        // A limit of 100000 cuts that to 100000, still enough because the check above passed.
        size_t capacity = std::max<size_t>({ m_size + length, m_capacity * 2, 65536 });
        capacity = std::min(capacity, m_limit);
        auto *grown = static_cast<unsigned char *>(std::realloc(m_bytes, capacity));
        if (!grown) {
            m_outOfMemory = true;
            return 0;
        }
        m_bytes = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_bytes + m_size, bytes, length);
    m_size += length;
    return count;
}

KvGrowingBuf::int_type KvGrowingBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}
} // namespace Mirtavel
