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
    if (m_rotating == on)
        return;
    m_rotating = on;
    updateTimer();
    update(); // stopping clears the picture, starting shows it before the first tick
}

// A still picture costs nothing: the timer runs only while the label is visible and turning, so an
// idle scan page does not wake the program 50 times a second.
void CRotateLabel::updateTimer()
{
    const bool wanted = m_rotating && isVisible();
    if (wanted && !m_timer->isActive())
        m_timer->start(20);
    else if (!wanted && m_timer->isActive())
        m_timer->stop();
}

void CRotateLabel::rotateStep()
{
    m_angle += 8;
    update();
    if (m_angle >= 360)
        m_angle = 0;
}

// The angle is kept between showings.
void CRotateLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    updateTimer();
}

void CRotateLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    updateTimer();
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
