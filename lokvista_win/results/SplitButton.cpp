#include "SplitButton.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace
{
constexpr int kArrowWidth = 24;
} // namespace

SplitButton::SplitButton(QWidget *parent)
    : QPushButton(parent)
    , caption(tr("Delete"))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFixedHeight(32);
    // Moves without a pressed button must arrive, so the arrow part can light up on its own.
    setMouseTracking(true);
}

SplitButton::~SplitButton() = default;

void SplitButton::setDropDownMenu(QMenu *dropDown)
{
    menu = dropDown;
}

QRect SplitButton::arrowRect() const
{
    return QRect(width() - kArrowWidth, 0, kArrowWidth, height());
}

void SplitButton::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    update();
    if (menu && arrowRect().contains(event->position().toPoint())) {
        menu->exec(mapToGlobal(rect().bottomLeft()));
        // The press belonged to the menu: handed to the push button it would leave the button down,
        // and the next release would "click" it, deleting with a method the user may just have
        // declined to pick.
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void SplitButton::mouseMoveEvent(QMouseEvent *event)
{
    arrowHover = arrowRect().contains(event->position().toPoint());
    update();
}

void SplitButton::enterEvent(QEnterEvent *)
{
    hover = true;
    update();
}

void SplitButton::leaveEvent(QEvent *)
{
    // The press colour stays after a click until the pointer leaves.
    pressed = false;
    hover = false;
    arrowHover = false;
    update();
}

void SplitButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor base(66, 133, 244);
    QColor textColor = Qt::white;
    QColor arrowColor = Qt::white;
    QColor background;
    if (!isEnabled()) {
        background = QColor(200, 200, 200);
        textColor = arrowColor = QColor(240, 240, 240);
    } else if (pressed) {
        background = base.darker(120);
    } else if (hover && !arrowHover) {
        background = base.lighter(110);
    } else {
        background = base;
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(rect(), 6.0, 6.0);

    const int textWidth = fontMetrics().horizontalAdvance(caption);
    const QRect textRect((width() - textWidth - 12) / 2, 0, textWidth, height());
    painter.setPen(textColor);
    painter.drawText(textRect, Qt::AlignVCenter, caption);

    if (arrowHover && isEnabled())
        arrowColor = arrowColor.darker(150);
    const QPoint c = arrowRect().center();
    const QPolygonF triangle { QPointF(c.x() - 4, c.y() - 8.0 / 3), QPointF(c.x() + 4, c.y() - 8.0 / 3),
        QPointF(c.x(), c.y() + 4) };
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrowColor);
    painter.drawPolygon(triangle, Qt::OddEvenFill);
}
