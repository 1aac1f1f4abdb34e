/*
 * Draws a value as an arc, with an optional background circle, gradient and start dot. A resize
 * works out the arc's square and the dot's centre, a new value only asks for a paint, and each
 * paint takes its positions from ringGeometry and draws circle, arc and dot in that order, so the
 * dot ends up on top.
 */
#include "RoundProgressBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

RoundProgressBar::RoundProgressBar(QWidget *parent)
    : QWidget(parent)
{
    update();
}

void RoundProgressBar::setValue(float value)
{
    _value = value;
    update();
}

void RoundProgressBar::setValueIgnoringNaN(float value)
{
    if (std::isnan(value))
        return;
    _value = value;
    // Paints before returning, while setValue's update() waits for the event loop and merges
    // several calls into one paint.
    repaint();
}

RoundProgressBar::RingGeometry RoundProgressBar::ringGeometry() const
{
    RingGeometry g;
    g.drawsCircle = (m_drawingOptions & (BackgroundCircle | GradientArc | StartDot)) != 0;
    g.gradient = (m_drawingOptions & GradientArc) != 0;
    g.circlePenWidth = int(m_ringWidth);
    g.arcPenWidth = int(m_arcWidth);

    // The circle follows the arc's outer edge.
    const float halfArc = float(int(m_arcWidth / 2));
    g.circle = QRectF(m_arcOrigin - halfArc, m_arcOrigin - halfArc, m_arcSide + m_arcWidth, m_arcSide + m_arcWidth);
    g.arc = QRectF(m_arcOrigin, m_arcOrigin, m_arcSide, m_arcSide);

    // With the range 0 to 100, a value of 25 gives 90 degrees, which clockwise becomes a span of
    // -1440 sixteenths.
    float degrees = (_value - m_minimum) / (m_maximum - m_minimum) * 360.0f;
    // setValue takes any number; a NaN or infinity has no whole span, so it draws an empty arc.
    if (!std::isfinite(degrees))
        degrees = 0;
    g.startAngle16 = m_startAngle * 16;
    g.spanAngle16 = int((m_clockwise ? -degrees : degrees) * 16.0f);

    // At a width of 3 the dot is one pixel wide; below that int() would cut its diameter to 0.
    if ((m_drawingOptions & StartDot) && m_arcWidth >= 3) {
        const float sixth = m_arcWidth / 6;
        const int diameter = int(m_arcWidth / 3);
        g.dot = QRect(int(m_dotX - sixth), int(m_dotY - sixth), diameter, diameter);
    }
    return g;
}

void RoundProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const float widest = std::max(m_ringWidth, m_arcWidth);
    const int minimum = int(widest * 8);
    setMinimumSize(minimum, minimum);
    // The square starts at the top left and takes the shorter side, so a wide widget leaves its
    // spare room on the right. With widths 18 and 16 in 200 by 200 pixels, the origin is 10, the
    // side 180 and the dot's centre (100, 10).
    m_arcOrigin = widest / 2 + 1;
    m_arcSide = float(std::min(width(), height())) - widest - 2;
    m_dotX = m_arcSide / 2 + m_arcOrigin;
    m_dotY = m_arcOrigin;
}

void RoundProgressBar::paintEvent(QPaintEvent *)
{
    const RingGeometry g = ringGeometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (g.drawsCircle) {
        painter.setPen(QPen(m_ringColor, g.circlePenWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(g.circle);
    }

    QPen arcPen(m_arcStartColor, g.arcPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (g.gradient) {
        QLinearGradient gradient(0, 0, 0, m_arcSide);
        gradient.setColorAt(0, m_arcStartColor);
        gradient.setColorAt(1, m_arcEndColor);
        arcPen.setBrush(gradient);
    }
    painter.setPen(arcPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(g.arc, g.startAngle16, g.spanAngle16);

    if (!g.dot.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        painter.drawEllipse(g.dot);
    }
}
