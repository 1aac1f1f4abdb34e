#pragma once

#include "DecodeShare.h"

#include <QtGlobal>

// A share of the bytes that all picture reads of the process may hold at once (DecodeShare.h), taken for one
// read: waits while others hold too much. A read larger than the whole budget waits until it is alone. Any
// pool thread; never the GUI thread. The picture module takes its shares from this same budget.
class DecodeBudget
{
public:
    static constexpr qint64 budget = DecodeShare::budget;
    // For a read holding heldBytes of its file and decoding pixels.
    DecodeBudget(qint64 heldBytes, qint64 pixels);
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget &) = delete;
    DecodeBudget &operator=(const DecodeBudget &) = delete;

    // Shares of DecodeShare::of, in bytes (the picture module's, through its host).
    static void take(qint64 share);
    static void give(qint64 share);
    // Bytes held by all reads now (for tests).
    static qint64 inFlight();

private:
    qint64 held;
};
