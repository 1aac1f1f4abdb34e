#pragma once

class QThreadPool;

// The pool for the results window's background work: group rows, file rows, totals, rules, statistics,
// previews and thumbnails. Not QThreadPool::globalInstance(): Qt's raster painting splits large fills and
// image conversions over the global pool and waits for them on the GUI thread, so long tasks there would
// hold every repaint (and the event loop) until they end. Work the GUI thread itself waits for, such as
// a filter's parallel pass, stays on the global pool, where nothing long queues ahead of it.
QThreadPool *windowWorkPool();
