#pragma once

#include "DuplicateFileFinder.h"
#include "scan/FoundFiles.h"

#include <QHash>

#include <functional>
#include <utility>
#include <vector>

// Owns the walk's files, filed by exact size as they arrive, until take() hands them to the matcher; one thread
// only (the controller's, where the walk's batches are delivered).
// A size seen twice may hold duplicates, so from its second file on each of its files is told to the hint (the
// matcher's keying ahead) as it arrives, while the walk goes on. Each file links to the next of its size: 4 bytes a
// file beside the walk's own record, where a list per size cost 40.
class SizeFiling
{
public:
    // Told of a file whose size another file has too: the first file of a size with the second, then each one.
    using Hint = std::function<void(const FilePath &file, qint64 size)>;
    // What take() hands on: the walk's files, numbered in arrival order, and their size runs.
    struct Filed {
        WalkedFiles files;
        DuplicateFileFinder::SizeRuns runs;
    };

    explicit SizeFiling(Hint hint = {})
        : hint(std::move(hint))
    {
    }

    // One batch of the walk, its files filed in order; with hinting off (a stopped scan) the hint is told nothing.
    void add(const FoundFiles &files, bool hinting);
    void add(FileChunkPointer chunk, bool hinting);
    // Files filed since the last take() or clear().
    quint32 count() const { return walked.count(); }
    // Hands everything over and starts empty. The runs keep each size's files in walk order; lonePictures says
    // whether the pictures alone in their size are kept for the similar-image stage.
    Filed take(bool lonePictures);
    void clear();

private:
    struct Size {
        quint32 first = 0;
        quint32 last = 0;
        quint32 count = 0;
    };

    void file(qint64 size, quint32 number, bool hinting);

    Hint hint;
    WalkedFiles walked;
    QHash<qint64, Size> sizes;
    std::vector<quint32> nextOfSize; // by walk number; the last file of a size links nowhere
};
