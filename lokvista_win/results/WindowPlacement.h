#pragma once

#include <QRect>

class QWidget;

// Where a top-level window goes, shared by the main window, the settings dialog and the results window so
// that none of them can open out of reach. Where wanted fits into available it is kept as it is; else it is
// shrunk to available's size and moved inside it, so the title bar and its buttons stay on the screen.
QRect placementInside(const QRect &available, const QRect &wanted);

// The primary screen's available area; an empty rectangle without a screen.
QRect availableScreenArea();

// Gives window placementInside(availableScreenArea(), wanted), shrinking it before it grows to a size
// that would not fit (a stored 40000 x 40000 would cost its backing store first). Without a screen the
// window takes wanted as it is.
void placeWindow(QWidget &window, const QRect &wanted);
