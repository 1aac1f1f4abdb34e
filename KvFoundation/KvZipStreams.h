#pragma once

// Standard-stream buffers for the zlib loops: over a file descriptor (unbuffered, so each 16 KiB chunk is
// one system call and nothing is copied twice), over a byte range in memory, and into a string that
// refuses to grow past a limit. A hard read error throws from the buffer, which the stream turns into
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

class KvLimitedStringBuf final : public std::streambuf
{
public:
    explicit KvLimitedStringBuf(size_t limit)
        : m_limit(limit)
    {
    }
    std::string &text() { return m_text; }
    bool overflowed() const { return m_overflowed; }

protected:
    std::streamsize xsputn(const char *bytes, std::streamsize count) override;
    int_type overflow(int_type c) override;

private:
    std::string m_text;
    size_t m_limit;
    bool m_overflowed = false;
};
} // namespace Mirtavel
