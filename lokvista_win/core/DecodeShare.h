#pragma once

#include <QtGlobal>

#include <algorithm>

// The pixels that all picture decoders of the process may hold at once, and the share of it one decode takes.
// The program's DecodeBudget keeps the count; the picture module takes its shares through its host.
namespace DecodeShare
{
inline constexpr qint64 budget = 64LL * 1024 * 1024;
// A decode larger than the whole budget takes all of it, and so waits until it is alone.
constexpr qint64 of(qint64 pixels)
{
    return std::clamp<qint64>(pixels, 1, budget);
}
} // namespace DecodeShare
