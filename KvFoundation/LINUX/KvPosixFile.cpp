#include "KvPosixFile.h"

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
    const char *data = static_cast<const char *>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return 0;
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

int KvReplaceFileContents(const std::string &path, std::string_view contents)
{
    std::string temporary = path + ".XXXXXX";
    KvPosixFile file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return errno;
    // Keep the permissions the old file had; a new file stays private to the user (mkstemp's 0600). A link
    // planted there lends no mode: the rename replaces the link, not what it points to.
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.fd(), old.st_mode & 07777);
    int error = KvWriteFully(file.fd(), contents.data(), contents.size());
    if (error == 0 && ::fsync(file.fd()) != 0)
        error = errno;
    const int closeError = file.close();
    if (error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    KvPosixFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.fd());
    return 0;
}
} // namespace Mirtavel
