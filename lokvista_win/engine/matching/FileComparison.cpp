#include "FileComparison.h"

#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
// The block the matcher reads by: large enough for read-ahead to pay, small enough that a stop is seen soon.
constexpr qint64 compareBlock = 256 * 1024;

// Two buffers per thread, reused by every comparison made on it.
char *threadBuffer(int which)
{
    thread_local std::unique_ptr<char[]> buffers[2]
        = { std::unique_ptr<char[]>(new char[compareBlock]), std::unique_ptr<char[]>(new char[compareBlock]) };
    return buffers[which].get();
}
} // namespace

Comparison compareFiles(const QString &path, const QString &other, const std::atomic_bool *stop)
{
    const RegularFile a(path);
    if (!a.isOpen())
        return a.error() == ENOENT ? Comparison::Gone : Comparison::Unreadable;
    const RegularFile b(other, RegularFile::RefuseLinks);
    if (!b.isOpen())
        return Comparison::Unreadable;
    const FileStatus mine = a.status();
    const FileStatus theirs = b.status();
    if (mine.isSameItem(theirs))
        return Comparison::SameFile;
    const qint64 size = mine.size;
    if (size != theirs.size)
        return Comparison::Different;
    if (size > compareBlock) {
        a.adviseSequential();
        b.adviseSequential();
    }
    char *ours = threadBuffer(0);
    char *others = threadBuffer(1);
    for (qint64 offset = 0; offset < size; offset += compareBlock) {
        if (stop && stop->load(std::memory_order_relaxed))
            return Comparison::Stopped;
        const qint64 want = std::min(compareBlock, size - offset);
        if (a.readAt(ours, want, offset) != want || b.readAt(others, want, offset) != want)
            return Comparison::Unreadable;
        if (std::memcmp(ours, others, size_t(want)) != 0)
            return Comparison::Different;
    }
    // Grown meanwhile: what was compared is not all there is.
    return a.size() == size && b.size() == size ? Comparison::Same : Comparison::Different;
}
