#pragma once

// Standard-stream buffers for the zlib loops: over a file descriptor (unbuffered, so each 16 KiB chunk is
// one system call and nothing is copied twice), over a byte range in memory, and into a growing block
// that refuses to pass a limit. A hard read error throws from the buffer, which the stream turns into
// badbit; a refused write makes the stream bad.

#include <cstddef>
#include <streambuf>
#include <string>

namespace Mirtavel
{
class KvFdStreamBuf final : public std::streambuf
{
public:
    explicit KvFdStreamBuf(int fd)
        : m_fd(fd)
    {
    }

protected:
    std::streamsize xsgetn(char *bytes, std::streamsize count) override;
    int_type underflow() override;
    std::streamsize xsputn(const char *bytes, std::streamsize count) override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

private:
    int m_fd;
    char m_one = 0; // underflow's one-byte get area, for peek and get
};

class KvMemoryInBuf final : public std::streambuf
{
public:
    KvMemoryInBuf(const unsigned char *bytes, size_t length);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
};

// Output gathered in one malloc'ed block that grows by doubling (realloc moves large blocks by remapping
// pages, not by copying), for a byte buffer to adopt without a further copy.
class KvGrowingBuf final : public std::streambuf
{
public:
    explicit KvGrowingBuf(size_t limit)
        : m_limit(limit)
    {
    }
    KvGrowingBuf(const KvGrowingBuf &) = delete;
    KvGrowingBuf &operator=(const KvGrowingBuf &) = delete;
    ~KvGrowingBuf() override;

    size_t size() const { return m_size; }
    bool overflowed() const { return m_overflowed; } // a write would have passed the limit
    bool outOfMemory() const { return m_outOfMemory; }
    // Hands over the block (shrunk to its size; null when empty); the caller frees it.
    unsigned char *release();

protected:
    std::streamsize xsputn(const char *bytes, std::streamsize count) override;
    int_type overflow(int_type c) override;

private:
    unsigned char *m_bytes = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_limit;
    bool m_overflowed = false;
    bool m_outOfMemory = false;
};
} // namespace Mirtavel
