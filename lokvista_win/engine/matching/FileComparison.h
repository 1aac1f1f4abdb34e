#pragma once

#include <QtGlobal>

#include <atomic>

class RegularFile;

// What two regular files' bytes tell, compared block by block up to the first difference. The removal reads
// with it, right before a copy goes, whether a kept copy still holds the same bytes.
// The block two files are read by to be compared: large enough for read-ahead to pay, small enough that a stop is
// seen soon.
constexpr qint64 fileReadBlock = 256 * 1024;

enum class Comparison { Same, Different, SameFile, Unreadable, Stopped };

// Two open files, as the caller opened and checked them. SameFile: both are one file (a hard link), which is no
// copy of itself. stop (may be null) is tested between blocks.
Comparison compareFiles(const RegularFile &a, const RegularFile &b, const std::atomic_bool *stop = nullptr);
