#pragma once

#include "PoolFutures.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

// A large picture for labels of a window, decoded on a worker while the window is still being built: the
// decode is most of what building the main window costs. Labels get it as soon as it is ready; a label that
// paints sooner waits for the rest of the decode, so no frame shows it without its picture. A later window
// takes the picture from the pixmap cache. GUI thread only.
class PagePicture : public QObject
{
    Q_OBJECT

public:
    // Starts decoding the picture file at path (a resource), or takes over a decode begun by prefetch; the
    // object goes with its parent.
    PagePicture(const QString &path, QObject *parent);

    // Starts decoding before the window that shows the picture is built.
    static void prefetch(const QString &path);
    // Small pictures decoded one after the other by one worker: starting a worker costs more than an icon's
    // decode.
    static void prefetch(const QStringList &paths);
    // A small picture set in code (an icon): its prefetched decode, waiting for the rest of it, or one made
    // now when none was started. Null when the file cannot be read.
    static QImage image(const QString &path);

    // The label shows the picture now or once it is decoded. A file that cannot be read leaves it empty.
    void showOn(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliver();

    QString m_cacheKey;
    QPixmap m_pixmap;
    bool m_ready = false;
    pool::FutureWatcher<QImage> m_decode;
    QList<QPointer<QLabel>> m_waiting;
};
