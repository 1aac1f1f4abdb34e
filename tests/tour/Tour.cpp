#include "Tour.h"

#include "TestTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace Tour
{
namespace
{
    QList<State> &registry()
    {
        static QList<State> list;
        return list;
    }

    // How often the watchdog looks, and how long a box may stand while nothing of the state runs: the states'
    // own closers (a timer, a poll) answer theirs within a second, even under a sanitizer on a loaded machine.
    constexpr int watchTickMs = 100;
    constexpr int heldAfterMs = 5000;
    // Far beyond any state's own waits, which give up after two minutes at most.
    constexpr int stuckAfterSeconds = 300;

    // The running state's watch, on the GUI thread.
    struct Watch {
        bool running = false;
        QString failure;
        // Restarted whenever the state's own code lets events run (settle): a box that stands while it stays
        // still holds the state in the box's event loop.
        QElapsedTimer beat;
        // The box answered last: hidden should it stand on.
        QPointer<QWidget> answered;
    };

    Watch &watch()
    {
        static Watch w;
        return w;
    }

    QString describe(QWidget *box)
    {
        QStringList words;
        if (auto *message = qobject_cast<QMessageBox *>(box)) {
            words << message->text() << message->informativeText();
        } else {
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (label->isVisible())
                    words << label->text();
            }
        }
        words.removeAll(QString());
        return QStringLiteral("\"%1\" (%2): \"%3\"")
            .arg(box->windowTitle(), QString::fromLatin1(box->metaObject()->className()),
                words.join(QStringLiteral(" / ")));
    }

    // Answered as a user would who wants nothing done: Escape (a message box's escape button, a dialog's
    // reject, a menu closed). Posted, not sent: the answer runs in the box's own event loop once this tick has
    // returned, so a box the answer opens next is watched too (a timer never fires while its own slot runs).
    void answer(QWidget *box)
    {
        const QPointer<QWidget> target(box);
        QMetaObject::invokeMethod(
            box,
            [target] {
                if (!target)
                    return;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
                if (target) {
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(target, &release);
                }
            },
            Qt::QueuedConnection);
    }

    void watchTick()
    {
        Watch &w = watch();
        QWidget *box = QApplication::activePopupWidget();
        if (!box)
            box = QApplication::activeModalWidget();
        if (!w.running || !box || !box->isVisible())
            return;
        // Once the state has failed, nothing may hold it on its way out.
        if (w.failure.isEmpty()) {
            if (w.beat.elapsed() < heldAfterMs)
                return;
            w.failure = QStringLiteral("a box held the state for %1 s and was answered with Escape: %2")
                            .arg(w.beat.elapsed() / 1000)
                            .arg(describe(box));
        }
        if (box == w.answered) {
            // Escape did not end it: hidden, which ends a dialog's or a menu's event loop all the same.
            box->hide();
            return;
        }
        w.answered = box;
        answer(box);
    }

    // Ends the tour when a state is still running long after every wait of its own would have given up: its GUI
    // thread is stuck where no timer of it fires (a join, a lock), so nothing else could say which state it was.
    class Backstop
    {
    public:
        ~Backstop()
        {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_quit = true;
            }
            m_changed.notify_all();
            if (m_watcher.joinable())
                m_watcher.join();
        }

        void arm(const QString &state)
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_watcher.joinable())
                m_watcher = std::thread([this] { watchDeadline(); });
            m_state = state.toStdString();
            m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(stuckAfterSeconds);
            m_armed = true;
            m_changed.notify_all();
        }

        void disarm()
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
            m_changed.notify_all();
        }

    private:
        void watchDeadline()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_quit) {
                if (!m_armed) {
                    m_changed.wait(lock);
                    continue;
                }
                m_changed.wait_until(lock, m_deadline);
                if (m_armed && !m_quit && std::chrono::steady_clock::now() >= m_deadline) {
                    std::fprintf(stderr, "tour: %s failed: still running after %d s; the tour ends here\n",
                        m_state.c_str(), stuckAfterSeconds);
                    std::fflush(stderr);
                    std::_Exit(3);
                }
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::thread m_watcher;
        std::string m_state;
        std::chrono::steady_clock::time_point m_deadline;
        bool m_armed = false;
        bool m_quit = false;
    };

    Backstop &backstop()
    {
        static Backstop b;
        return b;
    }

    void closeLeftovers()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
        settle(10);
    }
} // namespace

bool add(const QString &name, const std::function<QImage(const Context &)> &render, bool hidpi, const QSize &screen)
{
    registry().append(State { name, render, hidpi, screen });
    return true;
}

const QList<State> &states()
{
    return registry();
}

QDateTime fixedTime()
{
    return QDateTime(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
}

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    ::writeFile(path, bytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("tour: cannot date %s", qPrintable(path));
    file.setFileTime(time, QFileDevice::FileModificationTime);
    file.setFileTime(time, QFileDevice::FileAccessTime);
}

void fail(const QString &what)
{
    Watch &w = watch();
    if (w.failure.isEmpty())
        w.failure = what;
}

bool failed()
{
    return !watch().failure.isEmpty();
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!failed()) {
        if (done())
            return true;
        if (clock.elapsed() >= ms)
            return false;
        settle(10);
    }
    return false;
}

QImage render(const State &state, const Context &context, QString *why)
{
    Watch &w = watch();
    w.failure.clear();
    w.answered = nullptr;
    w.beat.start();
    w.running = true;
    QTimer ticks;
    ticks.setInterval(watchTickMs);
    QObject::connect(&ticks, &QTimer::timeout, &watchTick);
    ticks.start();
    backstop().arm(state.name);
    QImage image;
    try {
        image = state.render(context);
    } catch (const std::exception &e) {
        fail(QStringLiteral("threw: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Still watched: a window that goes may ask a question.
    closeLeftovers();
    backstop().disarm();
    ticks.stop();
    w.running = false;
    if (w.failure.isEmpty() && image.isNull())
        w.failure = QStringLiteral("no picture");
    *why = w.failure;
    return w.failure.isEmpty() ? image : QImage();
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        watch().beat.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (clock.elapsed() < ms);
}

QImage grab(QWidget *widget)
{
    if (!widget->isVisible())
        widget->show();
    settle();
    return widget->grab().toImage();
}

QImage grabTopLevels()
{
    settle();
    QRect area;
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->width() > 0 && w->height() > 0) {
            shown << w;
            area |= w->frameGeometry();
        }
    }
    if (shown.isEmpty())
        return QImage();
    // Windows stacked as they were raised: menus and boxes come last.
    std::stable_sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) {
        auto rank = [](QWidget *w) { return w->windowType() == Qt::Popup ? 2 : w->isModal() ? 1 : 0; };
        return rank(a) < rank(b);
    });
    const qreal ratio = shown.first()->devicePixelRatioF();
    QImage out(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (QWidget *w : shown)
        painter.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
    return out;
}
} // namespace Tour
