#include "CRotateLabel.h"

#include <QPainter>
#include <QTimer>

CRotateLabel::CRotateLabel(QWidget *parent)
    : QLabel(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, [this] { rotateStep(); });
}

void CRotateLabel::setRotating(bool on)
{
    m_rotating = on;
}

void CRotateLabel::rotateStep()
{
    m_angle += 8;
    update();
    if (m_angle >= 360)
        m_angle = 0;
}

// The timer runs exactly while the label is visible; the angle is kept between showings.
void CRotateLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    if (!m_timer->isActive())
        m_timer->start(20);
}

void CRotateLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    if (m_timer->isActive())
        m_timer->stop();
}

void CRotateLabel::paintEvent(QPaintEvent *)
{
    if (!m_rotating)
        return;
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.translate(w / 2, h / 2);
    painter.rotate(m_angle);
    painter.drawPixmap(QRect(-w / 2, -h / 2, w, h), picture);
}
