/*
 * Settles what it can before reading: open state, identity and size come first, then files of
 * equal size are read in step into two per-thread buffers until a block differs.
 */
#include "FileComparison.h"

#include "RegularFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Two buffers per thread, reused by every comparison made on it.
char *threadBuffer(int which)
{
    thread_local std::unique_ptr<char[]> buffers[2]
        = { std::unique_ptr<char[]>(new char[fileReadBlock]), std::unique_ptr<char[]>(new char[fileReadBlock]) };
    return buffers[which].get();
}
} // namespace

Comparison compareFiles(const RegularFile &a, const RegularFile &b, const std::atomic_bool *stop)
{
    if (!a.isOpen() || !b.isOpen())
        return Comparison::Unreadable;
    const FileStatus mine = a.status();
    const FileStatus theirs = b.status();
    // Tested before any read, since a hard link would otherwise compare as Same.
    if (mine.isSameItem(theirs))
        return Comparison::SameFile;
    const qint64 size = mine.size;
    if (size != theirs.size)
        return Comparison::Different;
    if (size > fileReadBlock) {
        a.adviseSequential();
        b.adviseSequential();
    }
    char *ours = threadBuffer(0);
    char *others = threadBuffer(1);
    // Two empty files skip the loop and come out Same.
    for (qint64 offset = 0; offset < size; offset += fileReadBlock) {
        if (stop && stop->load(std::memory_order_relaxed))
            return Comparison::Stopped;
        // The last block is cut to what remains: 600 KiB is read as 256, 256 and 88.
        const qint64 want = std::min(fileReadBlock, size - offset);
        // A short read ends here too, so bytes left in a buffer from an earlier block are not
        // compared.
        if (a.readAt(ours, want, offset) != want || b.readAt(others, want, offset) != want)
            return Comparison::Unreadable;
        if (std::memcmp(ours, others, size_t(want)) != 0)
            return Comparison::Different;
    }
    // Grown meanwhile: what was compared is not all there is.
    return a.size() == size && b.size() == size ? Comparison::Same : Comparison::Different;
}
