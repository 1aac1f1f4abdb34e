#pragma once

#include "PoolFutures.h"

#include <QFuture>
#include <QList>
#include <QThreadPool>

#include <algorithm>

// The items for which keep() is true, in the order of items. Chunks of chunkSize run as tasks on the
// global pool; the caller waits, so items and keep need live only for the call. keep is called from
// several threads at once and must read nothing but the item and what it captured.
template <typename T, typename Predicate>
QList<T> fastParallelFilter(const QList<T> &items, Predicate &&keep, int chunkSize)
{
    const qsizetype n = items.size();
    const qsizetype step = std::max(1, chunkSize);
    QList<QFuture<QList<T>>> chunks;
    for (qsizetype start = 0; start < n; start += step) {
        const qsizetype end = std::min(n, start + step);
        chunks.append(pool::run(QThreadPool::globalInstance(), [&items, &keep, start, end] {
            QList<T> kept;
            for (qsizetype i = start; i < end; ++i) {
                if (keep(items.at(i)))
                    kept.append(items.at(i));
            }
            return kept;
        }));
    }
    QList<T> out;
    for (QFuture<QList<T>> &chunk : chunks)
        out.append(pool::takeResult(chunk));
    return out;
}
