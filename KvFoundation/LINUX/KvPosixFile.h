#pragma once

#include "WholeFile.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Mirtavel
{
// An owned file descriptor whose close is checked by whoever cares (close() returns the errno).
class KvPosixFile
{
public:
    explicit KvPosixFile(int fd)
        : m_fd(fd)
    {
    }
    KvPosixFile(const KvPosixFile &) = delete;
    KvPosixFile &operator=(const KvPosixFile &) = delete;
    ~KvPosixFile() { close(); }

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int close();

private:
    int m_fd;
};

// Both return 0 or the errno of the failed call; EINTR and short transfers are retried.
int KvWriteFully(int fd, const void *bytes, size_t length);
// Stops at end of file; *got holds the bytes read, also on error.
int KvReadFully(int fd, void *bytes, size_t length, size_t *got);

// The word in the name of KvReplaceFileContents' temporaries that tells them from a user's file.
constexpr char replacementMark[] = "kvsave";
// Puts a complete new file at path by the rule every writer of a whole file keeps (WholeFile.h): written beside
// it under a marked temporary name, flushed to disk, then renamed over the old one, so a crash or a full disk
// leaves the old file untouched. A read-only file is refused (wholefile::readOnlyTarget), and a link at path is
// treated as links says. Returns 0, the errno or the refusal.
int KvReplaceFileContents(const std::string &path, wholefile::Links links, std::string_view contents);
} // namespace Mirtavel
