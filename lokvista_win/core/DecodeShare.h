#pragma once

#include <QtGlobal>

#include <algorithm>

// Pure functions, any thread: the bytes all picture reads of the process may hold at once, and one read's share.
// The budget counts the bytes a read holds of its file (a whole file read into memory, a PNG cleaned in place) and
// its decoded pixels, each pixel counted as the 4 bytes of an 8-bit pixel with alpha (BGRA, ARGB32), the widest
// form the decoders here hand out. A read takes its share once, before it reads: a thread holding a share never
// takes a second, which could wait for its own. The program's DecodeBudget keeps the count (thread-safe); the
// picture module takes its shares through its host.
namespace DecodeShare
{
inline constexpr qint64 bytesPerPixel = 4;
// 64 Mi pixels of 4 bytes.
inline constexpr qint64 budget = 256LL * 1024 * 1024;

// The bytes of a decode of pixels, no more than the whole budget.
constexpr qint64 pixelBytes(qint64 pixels)
{
    return pixels > budget / bytesPerPixel ? budget : std::max<qint64>(pixels, 0) * bytesPerPixel;
}

// The share of a read holding heldBytes of its file and decoding pixels. One larger than the whole budget
// takes all of it, and so waits until it is alone.
constexpr qint64 of(qint64 heldBytes, qint64 pixels)
{
    return std::clamp<qint64>(std::min(std::max<qint64>(heldBytes, 0), budget) + pixelBytes(pixels), 1, budget);
}
} // namespace DecodeShare
