#pragma once

#include <QPushButton>

// A flat category button; a row of them with rounded outer corners reads as one segmented control.
class TRoundCornerButton : public QPushButton
{
    Q_OBJECT

public:
    enum RoundedCorners {
        NoCorners = 0,
        LeftCorners = 1,
        RightCorners = 2,
        AllCorners = 3,
    };
    Q_ENUM(RoundedCorners)

    explicit TRoundCornerButton(QWidget *parent = nullptr);
    ~TRoundCornerButton() override;

    // One of RoundedCorners; any other value paints a plain rectangle.
    void setRoundedCorners(int mode);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool hover = false;
    bool pressed = false;
    int cornerMode = NoCorners;
};
