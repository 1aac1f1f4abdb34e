#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace
{
// The start of a span of length inside [low, high]; low when it is longer than that.
int startInside(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high + 1 - length));
}
} // namespace

QRect placementInside(const QRect &available, const QRect &wanted)
{
    if (!available.isValid() || wanted.size().boundedTo(available.size()) == wanted.size())
        return wanted;
    const QSize size = wanted.size().boundedTo(available.size());
    return QRect(startInside(wanted.x(), size.width(), available.left(), available.right()),
        startInside(wanted.y(), size.height(), available.top(), available.bottom()), size.width(), size.height());
}

QRect availableScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void placeWindow(QWidget &window, const QRect &wanted)
{
    // The frame, once the window has one, must fit too: it holds the title bar.
    const QSize frame = window.frameGeometry().size() - window.size();
    QRect area = availableScreenArea();
    area.setSize(area.size() - frame);
    const QRect place = placementInside(area, wanted);
    window.resize(place.size());
    QPoint at = place.topLeft();
    // A minimum size larger than the area wins over the resize: then at least the top left stays inside.
    if (window.size() != place.size() && place != wanted) {
        at = QPoint(startInside(at.x(), window.width(), area.left(), area.right()),
            startInside(at.y(), window.height(), area.top(), area.bottom()));
    }
    window.move(at);
}
