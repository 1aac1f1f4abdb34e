#pragma once

#include <QPushButton>

class QMenu;

// The results window's delete button: the right 24 pixels are an arrow part that drops down the
// removal-method menu, the rest is an ordinary push button. It paints its own caption; the
// push-button text is ignored.
class SplitButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SplitButton(QWidget *parent = nullptr);
    ~SplitButton() override;

    // Not owned: the window that builds the menu keeps it.
    void setDropDownMenu(QMenu *menu);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect arrowRect() const;

    QString caption;
    QMenu *menu = nullptr;
    bool pressed = false;
    bool hover = false;
    bool arrowHover = false;
};
