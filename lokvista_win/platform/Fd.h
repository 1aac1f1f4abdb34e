#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

// A descriptor that closes itself: whoever holds it owns it, and ownership only moves. Closing keeps errno, so a
// descriptor that goes between a failed call and the look at its errno changes nothing. -1 when none.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) noexcept
        : m_fd(fd)
    {
    }
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes what is held, then holds fd.
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0) {
            const int err = errno;
            ::close(m_fd);
            errno = err;
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
