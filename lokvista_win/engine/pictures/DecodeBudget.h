#pragma once

#include "DecodeShare.h"

#include <QtGlobal>

// A share of the pixels that all picture decoders of the process may hold at once, taken for one decode:
// waits while others hold too much. A decode larger than the whole budget waits until it is alone. Any
// pool thread; never the GUI thread. The picture module takes its shares from this same budget.
class DecodeBudget
{
public:
    static constexpr qint64 budget = DecodeShare::budget;
    explicit DecodeBudget(qint64 pixels);
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget &) = delete;
    DecodeBudget &operator=(const DecodeBudget &) = delete;

    // The share a decode of pixels takes (the picture module takes the same shares through its host).
    static constexpr qint64 shareOf(qint64 pixels) { return DecodeShare::of(pixels); }
    static void take(qint64 share);
    static void give(qint64 share);
    // Pixels held by all decodes now (for tests).
    static qint64 inFlight();

private:
    qint64 held;
};
