// Images of the results window's small widgets.
#include "Art.h"

#include <QPainter>
#include <QPolygonF>

// The combo box's drop-down arrow. Drawn at twice the 10 x 6 it is shown at, so it stays sharp at ratio 2.
ART("lokvista_win/results/resources/down_arrow.png", [] {
    QImage image = Art::canvas(20, 12);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#5f6b77"));
    painter.drawPolygon(QPolygonF { QPointF(1, 1), QPointF(19, 1), QPointF(10, 11) });
    return image;
});
