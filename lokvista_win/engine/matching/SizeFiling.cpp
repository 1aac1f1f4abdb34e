/*
 * Chains files of equal size through nextOfSize, while sizes holds each chain's first and last
 * number and its count. take() follows the chains to lay each shared size out as one contiguous
 * run, then leaves the object empty.
 */
#include "SizeFiling.h"

#include <utility>

void SizeFiling::add(const FoundFiles &files, bool hinting)
{
    for (const FileChunkPointer &chunk : files.chunks())
        add(chunk, hinting);
}

void SizeFiling::add(FileChunkPointer chunk, bool hinting)
{
    const FileChunk &files = *chunk;
    const quint32 first = walked.add(std::move(chunk));
    for (qsizetype i = 0; i < files.count(); ++i)
        file(files.sizes[size_t(i)], first + quint32(i), hinting);
}

// Runs once per file found, on the thread the walk's batches arrive on: one lookup, no allocation but the
// vector's growth and a new size's entry.
void SizeFiling::file(qint64 size, quint32 number, bool hinting)
{
    constexpr quint32 none = 0xffffffffu;
    // One link per file in number order, so a file's number is its index here.
    nextOfSize.push_back(none);
    const auto it = sizes.find(size);
    if (it == sizes.end()) {
        sizes.insert(size, Size { number, number, 1 });
        return;
    }
    nextOfSize[it->last] = number;
    it->last = number;
    ++it->count;
    if (!hinting || !hint)
        return;
    // The first file was alone when it arrived, so it is told now, just before the second.
    if (it->count == 2)
        hint(walked.file(it->first), size);
    hint(walked.file(number), size);
}

SizeFiling::Filed SizeFiling::take(bool lonePictures)
{
    Filed filed;
    DuplicateFileFinder::SizeRuns &runs = filed.runs;
    size_t inRuns = 0;
    for (const Size &size : std::as_const(sizes))
        inRuns += size.count > 1 ? size.count : 0;
    runs.files.reserve(inRuns);
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        if (it->count == 1) {
            if (lonePictures && walked.file(it->first).isImage())
                runs.lonePictures.push_back(it->first);
            continue;
        }
        // The start is taken before the run's files are appended: runs of 2 and 3 files start at 0
        // and 2.
        runs.runs.push_back({ it.key(), quint32(runs.files.size()), it->count });
        quint32 number = it->first;
        // count ends the loop before the last file's none could be used as an index.
        for (quint32 i = 0; i < it->count; ++i, number = nextOfSize[number])
            runs.files.push_back(number);
    }
    // Moved out before clear(), which would empty it.
    filed.files = std::exchange(walked, WalkedFiles {});
    clear();
    return filed;
}

void SizeFiling::clear()
{
    walked.clear();
    sizes = {};
    nextOfSize = {};
}
