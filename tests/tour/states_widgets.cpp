// The results window's small widgets: the delete split button, the category buttons, the deletion
// progress dialog and the flat style sheets. Hover and press come as events sent to the widget, so the
// pictures do not depend on where the pointer of the X server happens to be.
#include "CustomProgressDialog.h"
#include "FlatUI.h"
#include "SplitButton.h"
#include "TRoundCornerButton.h"
#include "Tour.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>

namespace
{
// The form's button font; where it is not installed, fontconfig picks a stand-in.
QFont buttonFont()
{
    QFont font(QStringLiteral("Microsoft New Tai Lue"));
    font.setPointSize(10);
    return font;
}

// A patch of the results window's background around the widgets.
struct Backdrop {
    QWidget widget;
    explicit Backdrop(const QSize &size)
    {
        widget.setFixedSize(size);
        widget.setAutoFillBackground(true);
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(240, 240, 240));
        widget.setPalette(palette);
        // Away from the middle of the screen, where the virtual pointer rests.
        widget.move(40, 40);
    }
};

enum class Mouse { None, Hover, ArrowHover, Press, PressRelease };

void sendMouse(QWidget *target, Mouse mouse, const QPoint &at)
{
    if (mouse == Mouse::None)
        return;
    const QPoint global = target->mapToGlobal(at);
    QEnterEvent enter(at, at, global);
    QCoreApplication::sendEvent(target, &enter);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (mouse == Mouse::Press || mouse == Mouse::PressRelease) {
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    if (mouse == Mouse::PressRelease) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }
}

QImage splitButton(Mouse mouse, bool enabled)
{
    Backdrop backdrop(QSize(150, 56));
    auto *button = new SplitButton(&backdrop.widget);
    button->setFont(buttonFont());
    button->setFixedSize(110, 30);
    button->move(20, 13);
    button->setEnabled(enabled);
    backdrop.widget.show();
    Tour::settle();
    // After a click the button keeps the press colour until the pointer leaves.
    sendMouse(button, mouse, mouse == Mouse::ArrowHover ? QPoint(98, 15) : QPoint(30, 15));
    return Tour::grab(&backdrop.widget);
}

QImage roundButton(Mouse mouse, bool checked)
{
    Backdrop backdrop(QSize(122, 56));
    auto *button = new TRoundCornerButton(&backdrop.widget);
    button->setFont(buttonFont());
    button->setText(QCoreApplication::translate("ResultForm", "Overview"));
    button->setCheckable(true);
    button->setChecked(checked);
    button->setRoundedCorners(TRoundCornerButton::AllCorners);
    button->setGeometry(20, 13, 82, 30);
    backdrop.widget.show();
    Tour::settle();
    sendMouse(button, mouse, QPoint(40, 15));
    return Tour::grab(&backdrop.widget);
}
} // namespace

TOUR_STATE(
    "button-split-normal", [](const Tour::Context &) { return splitButton(Mouse::None, true); }, true);
TOUR_STATE(
    "button-split-hover", [](const Tour::Context &) { return splitButton(Mouse::Hover, true); }, true);
TOUR_STATE(
    "button-split-arrow-hover", [](const Tour::Context &) { return splitButton(Mouse::ArrowHover, true); }, true);
TOUR_STATE(
    "button-split-pressed", [](const Tour::Context &) { return splitButton(Mouse::PressRelease, true); }, true);
TOUR_STATE(
    "button-split-disabled", [](const Tour::Context &) { return splitButton(Mouse::None, false); }, true);

TOUR_STATE(
    "button-round-normal", [](const Tour::Context &) { return roundButton(Mouse::None, false); }, true);
TOUR_STATE(
    "button-round-hover", [](const Tour::Context &) { return roundButton(Mouse::Hover, false); }, true);
TOUR_STATE(
    "button-round-pressed", [](const Tour::Context &) { return roundButton(Mouse::Press, false); }, true);
TOUR_STATE(
    "button-round-checked", [](const Tour::Context &) { return roundButton(Mouse::None, true); }, true);

// The category bar as the results window's form places it: "Overview" apart, then one segmented row
// whose neighbours overlap by 3 pixels, "All" checked.
TOUR_STATE("button-round-bar", [](const Tour::Context &) {
    Backdrop backdrop(QSize(693, 56));
    struct Spec {
        const char *text;
        int x;
        int corners;
    };
    const Spec specs[]
        = { { "All", 97, TRoundCornerButton::LeftCorners }, { "Document", 176, TRoundCornerButton::NoCorners },
              { "Image", 255, TRoundCornerButton::NoCorners }, { "Music", 334, TRoundCornerButton::NoCorners },
              { "Video", 413, TRoundCornerButton::NoCorners }, { "Folder", 492, TRoundCornerButton::NoCorners },
              { "Other", 571, TRoundCornerButton::RightCorners }, { "Overview", 0, TRoundCornerButton::AllCorners } };
    for (const Spec &spec : specs) {
        auto *button = new TRoundCornerButton(&backdrop.widget);
        button->setFont(buttonFont());
        button->setText(QCoreApplication::translate("ResultForm", spec.text));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setRoundedCorners(spec.corners);
        button->setGeometry(20 + spec.x, 13, 82, 30);
        button->setChecked(spec.x == 97);
        button->raise();
    }
    return Tour::grab(&backdrop.widget);
});

TOUR_STATE("progress-deleting", [](const Tour::Context &) {
    CustomProgressDialog dialog;
    dialog.setRange(0, 40);
    dialog.setValue(17);
    return Tour::grab(&dialog);
});

// The worker waits for another removal of the user's to finish before it starts.
TOUR_STATE("progress-waiting", [](const Tour::Context &) {
    CustomProgressDialog dialog;
    dialog.setRange(0, 40);
    dialog.setValue(0);
    dialog.setWaiting(true);
    return Tour::grab(&dialog);
});

TOUR_STATE("progress-cancelling", [](const Tour::Context &) {
    CustomProgressDialog dialog;
    dialog.setRange(0, 40);
    dialog.setValue(17);
    dialog.onCancelClicked();
    // Three ticks of the dot timer: "Canceling, please wait...".
    for (int tick = 0; tick < 3; ++tick)
        dialog.updateLabel();
    return Tour::grab(&dialog);
});

// Every builder with the colours the results window and the settings pages use.
TOUR_STATE("flatui-widgets", [](const Tour::Context &) {
    Backdrop backdrop(QSize(420, 200));
    auto *grid = new QGridLayout(&backdrop.widget);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    FlatUI *flat = FlatUI::instance();

    auto *plain = new QLineEdit(&backdrop.widget);
    plain->setPlaceholderText(QCoreApplication::translate("ResultForm", "Search"));
    flat->setLineEditStyle(plain, 5, 1, "#DCE4EC", "#3498DB");
    auto *focused = new QLineEdit(QStringLiteral("IMG_2041"), &backdrop.widget);
    flat->setLineEditStyle(focused, 5, 1, "#DCE4EC", "#3498DB");

    auto *box = new QComboBox(&backdrop.widget);
    box->setFont(buttonFont());
    for (const char *item : { "Name", "Size", "Count", "Type", "Selected" })
        box->addItem(QCoreApplication::translate("ResultForm", item));
    box->setCurrentIndex(4);
    flat->setComboBoxStyle(box, 5, 1, "#DCE4EC", "#3498DB");

    auto *spin = new QSpinBox(&backdrop.widget);
    spin->setRange(0, 100000);
    spin->setValue(1024);
    flat->setSpinBoxStyle(spin, 5, 1, "#DCE4EC", "#3498DB");

    auto *bar = new QProgressBar(&backdrop.widget);
    bar->setValue(62);
    bar->setMaximumWidth(238);
    flat->setProgressBarStyle(bar, "#E8EDF2", "#3b99fc");

    auto *across = new QSlider(Qt::Horizontal, &backdrop.widget);
    across->setRange(100, 500);
    across->setValue(260);
    flat->setSliderStyle(across, "#d0d0d0", "#3b99fc", "#3b99fc");
    auto *upright = new QSlider(Qt::Vertical, &backdrop.widget);
    upright->setRange(0, 100);
    upright->setValue(35);
    flat->setSliderStyle(upright, "#d0d0d0", "#3b99fc", "#3b99fc");

    grid->addWidget(plain, 0, 0);
    grid->addWidget(focused, 0, 1);
    grid->addWidget(box, 1, 0);
    grid->addWidget(spin, 1, 1);
    grid->addWidget(bar, 2, 0, 1, 2);
    grid->addWidget(across, 3, 0, 1, 2);
    grid->addWidget(upright, 0, 2, 4, 1);

    backdrop.widget.show();
    backdrop.widget.activateWindow();
    Tour::settle();
    focused->setFocus();
    const QImage image = Tour::grab(&backdrop.widget);
    // The builders' singleton goes with the results window; the next state starts without it.
    FlatUI::deleteInstance();
    return image;
});
