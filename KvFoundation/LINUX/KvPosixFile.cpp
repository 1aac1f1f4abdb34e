#include "KvPosixFile.h"

#include "WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
int KvPosixFile::close()
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    // Linux releases the descriptor even when close reports EINTR; the data question is then open, so
    // only a real error counts.
    return result == 0 || errno == EINTR ? 0 : errno;
}

int KvWriteFully(int fd, const void *bytes, size_t length)
{
    return wholefile::writeAll(fd, static_cast<const char *>(bytes), length);
}

int KvReadFully(int fd, void *bytes, size_t length, size_t *got)
{
    char *data = static_cast<char *>(bytes);
    *got = 0;
    while (*got < length) {
        const ssize_t count = ::read(fd, data + *got, length - *got);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (count == 0)
            break;
        *got += static_cast<size_t>(count);
    }
    return 0;
}

int KvReplaceFileContents(const std::string &path, wholefile::Links links, std::string_view contents)
{
    // A new file stays private to the user; one replaced keeps its owner and permissions.
    wholefile::Temporary temporary;
    if (const int error = wholefile::create(path, links, replacementMark, 0600, &temporary))
        return error;
    if (const int error = wholefile::writeAll(temporary.fd(), contents.data(), contents.size()))
        return error; // the temporary goes with it
    return wholefile::commit(temporary);
}
} // namespace Mirtavel
