#include "Tour.h"

#include "TestTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QTimeZone>

namespace Tour
{
namespace
{
    QList<State> &registry()
    {
        static QList<State> list;
        return list;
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

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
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
