#include "PagePicture.h"

#include "PoolFutures.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPixmapCache>
#include <QThreadPool>

namespace
{
// Premultiplied here, as a pixmap keeps it: handing it over on the GUI thread then costs no conversion.
QImage decode(const QString &path)
{
    try {
        QImage image(path);
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    } catch (...) {
        // A picture that cannot be had (out of memory) leaves its labels empty, as a missing file does.
        return QImage();
    }
}

QFuture<QImage> decodeLater(const QString &path)
{
    return pool::run(QThreadPool::globalInstance(), [path] { return decode(path); });
}

QHash<QString, QFuture<QImage>> &prefetched()
{
    static QHash<QString, QFuture<QImage>> decodes;
    return decodes;
}
} // namespace

PagePicture::PagePicture(const QString &path, QObject *parent)
    : QObject(parent)
    , m_cacheKey(QStringLiteral("PagePicture:") + path)
{
    // Taken in every case, so a prefetch the cache made needless does not stay behind.
    const QFuture<QImage> early = prefetched().take(path);
    if (QPixmapCache::find(m_cacheKey, &m_pixmap)) {
        m_ready = true;
        return;
    }
    connect(&m_decode, &QFutureWatcherBase::finished, this, &PagePicture::deliver);
    m_decode.setFuture(early.isValid() ? early : decodeLater(path));
}

void PagePicture::prefetch(const QString &path)
{
    if (!prefetched().contains(path))
        prefetched().insert(path, decodeLater(path));
}

void PagePicture::prefetch(const QStringList &paths)
{
    QStringList fresh;
    for (const QString &path : paths) {
        if (!prefetched().contains(path) && !fresh.contains(path))
            fresh.append(path);
    }
    if (fresh.isEmpty())
        return;
    const QList<QFuture<QImage>> decodes
        = pool::runInTurn(QThreadPool::globalInstance(), fresh, [](const QString &path) { return decode(path); });
    for (qsizetype i = 0; i < fresh.size(); ++i)
        prefetched().insert(fresh.at(i), decodes.at(i));
}

QImage PagePicture::image(const QString &path)
{
    const QFuture<QImage> early = prefetched().take(path);
    return early.isValid() ? pool::takeResult(early) : decode(path);
}

void PagePicture::showOn(QLabel *label)
{
    if (m_ready) {
        if (!m_pixmap.isNull())
            label->setPixmap(m_pixmap);
        return;
    }
    m_waiting.append(label);
    label->installEventFilter(this);
}

bool PagePicture::eventFilter(QObject *watched, QEvent *event)
{
    // The rest of the decode is shorter than a frame without the picture would be on screen.
    if (event->type() == QEvent::Paint && !m_ready)
        deliver();
    return QObject::eventFilter(watched, event);
}

void PagePicture::deliver()
{
    if (m_ready)
        return;
    m_ready = true;
    m_decode.waitForFinished();
    m_pixmap = QPixmap::fromImage(pool::takeResult(m_decode.future()));
    if (!m_pixmap.isNull())
        QPixmapCache::insert(m_cacheKey, m_pixmap);
    for (const QPointer<QLabel> &label : std::as_const(m_waiting)) {
        if (!label)
            continue;
        label->removeEventFilter(this);
        if (!m_pixmap.isNull())
            label->setPixmap(m_pixmap);
    }
    m_waiting.clear();
}
