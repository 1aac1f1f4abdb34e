#pragma once

#include <QLabel>

class QTimer;

// The scan page's picture that spins while a scan runs. It paints nothing while not rotating, so the
// owner turns it on for the scan and off when the scan has ended.
class CRotateLabel : public QLabel
{
public:
    explicit CRotateLabel(QWidget *parent = nullptr);

    void setRotating(bool on);
    bool isRotating() const { return m_rotating; }
    // Degrees the picture is turned by, 0 to 352.
    double angle() const { return m_angle; }
    // One timer tick: 8 degrees, so a turn takes 45 ticks of 20 ms.
    void rotateStep();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    QTimer *m_timer;
    double m_angle = 0;
    bool m_rotating = false;
};
