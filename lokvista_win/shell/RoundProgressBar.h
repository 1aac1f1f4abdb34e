#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QWidget>

// The scan page's progress ring: an arc growing clockwise from the top, optionally over a thin
// background circle, with a gradient pen and a white dot where it starts.
class RoundProgressBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(float _value READ value WRITE setValueIgnoringNaN STORED true DESIGNABLE true SCRIPTABLE true)

public:
    // Bits of the drawing options; -1 turns every one on. Any of the three draws the background circle.
    enum DrawingOption { BackgroundCircle = 0x2, GradientArc = 0x4, StartDot = 0x8 };

    // Where the next paint puts each part, in widget pixels. The dot is empty when it is not drawn.
    struct RingGeometry {
        QRectF circle;
        QRectF arc;
        QRect dot;
        int startAngle16 = 0; // sixteenths of a degree, counter-clockwise from three o'clock
        int spanAngle16 = 0; // negative: clockwise
        int circlePenWidth = 0;
        int arcPenWidth = 0;
        bool drawsCircle = false;
        bool gradient = false;
    };

    explicit RoundProgressBar(QWidget *parent = nullptr);

    float value() const { return _value; }
    // No NaN test here: callers pass the scan's percentage.
    void setValue(float value);
    // The widths take effect at the next resize, the options at the next paint.
    void setRingWidth(float width) { m_ringWidth = width; }
    void setArcWidth(float width) { m_arcWidth = width; }
    void setDrawingOptions(int options) { m_drawingOptions = options; }

    RingGeometry ringGeometry() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The property's writer: a NaN would leave the painter an undefined span, so it is dropped.
    void setValueIgnoringNaN(float value);

    int m_startAngle = 90;
    bool m_clockwise = true;
    float m_ringWidth = 18;
    float m_arcWidth = 16;
    float m_dotX = 0;
    float m_dotY = 0;
    float m_minimum = 0;
    float m_maximum = 100;
    float _value = 0;
    QColor m_ringColor { 194, 220, 255 };
    QColor m_arcStartColor { 69, 146, 220 };
    QColor m_arcEndColor { 69, 146, 220 };
    float m_arcOrigin = 0;
    float m_arcSide = 0;
    int m_drawingOptions = 0;
};
