/*
 * A push button that paints its whole face itself. The mouse and hover handlers keep two flags,
 * ask for a repaint and pass the event on to QPushButton, which still does the clicking and
 * checking. paintEvent turns the flags, the checked state and the corner mode into colours and a
 * contour, draws them with the text into a pixmap and copies that to the widget.
 */
#include "TRoundCornerButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace
{
constexpr qreal kRadius = 5.0;

// Gives the closed contour that is both filled and stroked. Each quadTo uses the square corner as
// its control point, so the curve leaves one edge 5 pixels before the corner and meets the next
// edge 5 pixels after it.
QPainterPath outline(const QRectF &r, int mode)
{
    QPainterPath path;
    switch (mode) {
    case TRoundCornerButton::AllCorners:
        path.addRoundedRect(r, kRadius, kRadius);
        break;
    case TRoundCornerButton::LeftCorners:
        // Runs from the top right over the left side and back; with r starting at 0.5, the top
        // left curve goes from x 5.5 to y 5.5. The right side stays square to sit flush against a
        // neighbour.
        path.moveTo(r.topRight());
        path.lineTo(r.left() + kRadius, r.top());
        path.quadTo(r.topLeft(), QPointF(r.left(), r.top() + kRadius));
        path.lineTo(r.left(), r.bottom() - kRadius);
        path.quadTo(r.bottomLeft(), QPointF(r.left() + kRadius, r.bottom()));
        path.lineTo(r.bottomRight());
        path.lineTo(r.topRight());
        break;
    case TRoundCornerButton::RightCorners:
        path.moveTo(r.topLeft());
        path.lineTo(r.right() - kRadius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
        path.lineTo(r.right(), r.bottom() - kRadius);
        path.quadTo(r.bottomRight(), QPointF(r.right() - kRadius, r.bottom()));
        path.lineTo(r.bottomLeft());
        path.lineTo(r.topLeft());
        break;
    default:
        path.addRect(r);
        break;
    }
    return path;
}
} // namespace

TRoundCornerButton::TRoundCornerButton(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

TRoundCornerButton::~TRoundCornerButton() = default;

void TRoundCornerButton::setRoundedCorners(int mode)
{
    cornerMode = mode;
    update();
}

void TRoundCornerButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void TRoundCornerButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressed) {
        pressed = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}

void TRoundCornerButton::enterEvent(QEnterEvent *event)
{
    hover = true;
    update();
    QPushButton::enterEvent(event);
}

void TRoundCornerButton::leaveEvent(QEvent *event)
{
    hover = false;
    update();
    QPushButton::leaveEvent(event);
}

// QPushButton's own painting is not called, so whatever is not drawn here, such as an icon or a
// focus frame, does not appear.
void TRoundCornerButton::paintEvent(QPaintEvent *)
{
    // Painted at the screen's ratio into a pixmap first, so the 0.8 px outline stays crisp on hi-DPI
    // screens instead of being scaled up.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 100 x 30 at ratio 1.5 gives 150 x 45. With the ratio set on the
    // pixmap, the drawing below keeps to widget coordinates.
    QPixmap face(QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio))));
    face.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the area outside the rounded corners must let the
    // parent show through.
    face.fill(Qt::transparent);

    QColor border = Qt::black;
    QColor background("#efefef");
    QColor text = Qt::black;
    // Checked wins over pressed, and pressed over hover, so the blue border appears in the hover
    // case alone.
    if (isChecked()) {
        background = QColor("#3b99fc");
        text = Qt::white;
    } else if (pressed) {
        background = QColor(0, 120, 215);
    } else if (hover) {
        background = QColor("#e5f1fb");
        border = QColor("#0078d7");
    }

    {
        // The block ends this painter before the pixmap it paints on is drawn below.
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side: a width of 100 gives 0.5 to 99.5, so the outline runs
        // along pixel centres and its outer half is not cut off.
        const QRectF r(0.5, 0.5, width() - 1, height() - 1);
        const QPainterPath path = outline(r, cornerMode);
        painter.fillPath(path, background);
        painter.setPen(QPen(border, 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawPath(path);
        // A pixmap painter starts with the application font, not the button's.
        painter.setFont(font());
        painter.setPen(text);
        painter.drawText(r, Qt::AlignCenter, this->text());
    }

    QPainter(this).drawPixmap(0, 0, face);
}
