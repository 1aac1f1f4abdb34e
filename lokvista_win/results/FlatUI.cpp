/*
 * Builds style sheet text from sizes and colours and sets it on the widget passed in, keeping
 * nothing about that widget afterwards. The one shared object behind it is made on demand with
 * double-checked locking: an atomic pointer serves the usual call, and a mutex orders creation and
 * deletion. Deletion empties the pointer first, so a later request builds a fresh object.
 */
#include "FlatUI.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <mutex>

namespace
{
// Read without the lock on every call, so it must be atomic; written only under creationLock().
std::atomic<FlatUI *> currentInstance { nullptr };

std::mutex &creationLock()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // it is ready whenever the first caller needs it.
    static std::mutex lock;
    return lock;
}
} // namespace

// moveToThread must be called from the thread the object lives in, which holds here because the
// constructing thread owns it. Without an application object it stays with that thread.
FlatUI::FlatUI()
{
    // A first call may come from a worker thread; the styles belong with the widgets.
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

FlatUI::~FlatUI()
{
    // Deleted directly rather than through deleteInstance(): never leave the pointer dangling.
    FlatUI *self = this;
    // Clears the pointer only if it still names this object. After deleteInstance() it is already
    // null, so the exchange fails and changes just the local self. Taking creationLock() here
    // would deadlock, since deleteInstance() holds it while the destructor runs.
    currentInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

FlatUI *FlatUI::instance()
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished object.
    FlatUI *self = currentInstance.load(std::memory_order_acquire);
    if (self)
        return self;
    const std::lock_guard<std::mutex> locker(creationLock());
    // Another thread may have made the object while this one waited for the lock, hence the second
    // look. The mutex already orders the two, so relaxed is enough.
    self = currentInstance.load(std::memory_order_relaxed);
    if (!self) {
        self = new FlatUI;
        // Stored only after the constructor has returned, because readers on the lock-free path
        // use the pointer at once.
        currentInstance.store(self, std::memory_order_release);
    }
    return self;
}

void FlatUI::deleteInstance()
{
    const std::lock_guard<std::mutex> locker(creationLock());
    // The pointer is emptied before the destructor runs, so a concurrent instance() finds null and
    // waits at the lock for a new object. Deleting null does nothing, so a repeated call is
    // harmless. Pointers obtained earlier are dead afterwards.
    delete currentInstance.exchange(nullptr, std::memory_order_acq_rel);
}

void FlatUI::setLineEditStyle(
    QLineEdit *edit, int radius, int borderWidth, const QString &normalColor, const QString &focusColor)
{
    QStringList rules;
    // The border shorthand comes after border-style:none and overrides it. With radius 5, width 1
    // and colour red this gives "border-radius:5px;border:1px solid red".
    rules << QStringLiteral("QLineEdit{border-style:none;padding:3px;border-radius:%1px;border:%2px solid "
                            "%3;background-color: rgb(255, 255, 255);color: black;}")
                 .arg(radius)
                 .arg(borderWidth)
                 .arg(normalColor);
    // Only the border changes on focus; padding, radius and background still come from the first
    // rule. Keeping the same width stops the text from shifting.
    rules << QStringLiteral("QLineEdit:focus{border:%1px solid %2;}").arg(borderWidth).arg(focusColor);
    edit->setStyleSheet(rules.join(QString()));
}

void FlatUI::setSpinBoxStyle(
    QSpinBox *spin, int radius, int borderWidth, const QString &normalColor, const QString &focusColor)
{
    QStringList rules;
    // One arg() call replaces each occurrence of its marker, so the single borderWidth fills %2 in
    // both the normal and the focus border.
    rules << QStringLiteral("QSpinBox { border-style: none; padding: 3px; border-radius: %1px; border: %2px solid "
                            "%3; background: transparent;}QSpinBox:focus { border: %2px solid "
                            "%4;}QSpinBox::up-button, QSpinBox::down-button { width: 24px; height: "
                            "10px;}QSpinBox::up-button { subcontrol-position: top right; margin-right: "
                            "1px;}QSpinBox::down-button { subcontrol-position: bottom right; margin-right: "
                            "1px;}QSpinBox::up-arrow { width: 12px; height: 12px;}QSpinBox::down-arrow { width: "
                            "12px; height: 12px;}")
                 .arg(radius)
                 .arg(borderWidth)
                 .arg(normalColor)
                 .arg(focusColor);
    spin->setStyleSheet(rules.join(QString()));
}

void FlatUI::setComboBoxStyle(
    QComboBox *box, int radius, int borderWidth, const QString &normalColor, const QString &focusColor)
{
    QStringList rules;
    rules << QStringLiteral("QComboBox{border-style:none;padding:3px;border-radius:%1px;border:%2px solid "
                            "%3;background-color: rgb(255, 255, 255);color: black;}")
                 .arg(radius)
                 .arg(borderWidth)
                 .arg(normalColor);
    rules << QStringLiteral("QComboBox:focus{border:%1px solid %2;}").arg(borderWidth).arg(focusColor);
    // These corners stay at 5px whatever radius the caller passes.
    rules << QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
                            "width: 20px; border-left-width: 0px; border-left-color: darkgray; "
                            "border-left-style: solid;  border-top-right-radius: 5px; "
                            "border-bottom-right-radius: 5px;}");
    rules << QStringLiteral("QComboBox::down-arrow{image:url(:/resource/down_arrow);width:10px;height:6px;}");
    box->setStyleSheet(rules.join(QString()));
}

void FlatUI::setProgressBarStyle(QProgressBar *bar, const QString &normalColor, const QString &chunkColor)
{
    QStringList rules;
    // The fixed numbers are a 10pt font, a height of at most 15px and a 3px radius.
    rules << QStringLiteral("QProgressBar{font:%1pt;background:%2;max-height:%3px;border-radius:%4px;text-align:"
                            "center;border:none;}")
                 .arg(10)
                 .arg(normalColor)
                 .arg(15)
                 .arg(3);
    // arg() fills the lowest-numbered marker first, not the leftmost: the colour goes to %1
    // although %2 stands before it.
    rules << QStringLiteral("QProgressBar:chunk{border-radius:%2px;background-color:%1;}").arg(chunkColor).arg(3);
    bar->setStyleSheet(rules.join(QString()));
}

void FlatUI::setSliderStyle(
    QSlider *slider, const QString &normalColor, const QString &grooveColor, const QString &handleColor)
{
    // Grooves and pages: colour, thickness 6, radius 3.
    auto page
        = [](const char *rule, const QString &colour) { return QString::fromLatin1(rule).arg(colour).arg(6).arg(3); };
    // Handles: colour, length, the same negative margin on both sides, radius 5.
    auto handle = [&handleColor](const char *rule, int length) {
        // The two pieces are joined before any arg() call, so the markers of both count as one
        // series: %1 in the gradient, %2 to %4 in the caller's rule. The second piece also closes
        // the brace that the rule leaves open.
        return (QString::fromLatin1(rule)
            + QStringLiteral("background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,"
                             "stop:0.6 #FFFFFF,stop:0.8 %1);}"))
            .arg(handleColor)
            .arg(length)
            .arg(2)
            .arg(5);
    };
    // The groove colour fills from the minimum to the handle: the sub-page when horizontal, the
    // add-page when vertical.
    QStringList rules;
    rules << page("QSlider::groove:horizontal{background:%1;height:%2px;border-radius:%3px;}", normalColor);
    rules << page("QSlider::add-page:horizontal{background:%1;height:%2px;border-radius:%3px;}", normalColor);
    rules << page("QSlider::sub-page:horizontal{background:%1;height:%2px;border-radius:%3px;}", grooveColor);
    // The margins of -2px let the handle stick out of the 6px groove on both sides: 6 + 2 + 2 =
    // 10px high. With a length of 10 and radius 5 it is a circle.
    rules << handle(
        "QSlider::handle:horizontal{width:%2px;margin-top:-%3px;margin-bottom:-%3px;border-radius:%4px;", 10);
    rules << page("QSlider::groove:vertical{width:%2px;border-radius:%3px;background:%1;}", normalColor);
    // Here the coloured part is the add-page, the reverse of the horizontal rules above.
    rules << page("QSlider::add-page:vertical{width:%2px;border-radius:%3px;background:%1;}", grooveColor);
    rules << page("QSlider::sub-page:vertical{width:%2px;border-radius:%3px;background:%1;}", normalColor);
    rules << handle(
        "QSlider::handle:vertical{height:%2px;margin-left:-%3px;margin-right:-%3px;border-radius:%4px;", 11);
    slider->setStyleSheet(rules.join(QString()));
}
