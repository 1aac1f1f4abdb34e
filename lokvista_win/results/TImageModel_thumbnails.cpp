// Thumbnails of the results model: one pool task per shown row at a time, cancelled through a flag the
// task shares (the pool deletes tasks on its own thread, so the model never points at one), handed back
// as a QImage and made a QPixmap here, on the GUI thread, into a cache keyed by path.
#include "ImageLoadTask.h"
#include "TImageModel.h"
#include "WindowWorkPool.h"

#include <QThreadPool>

QVariant TImageModel::thumbnailOf(const QString &path, int row) const
{
    auto *self = const_cast<TImageModel *>(this);
    if (hasThumbnail(path))
        return QVariant::fromValue(self->cachedThumbnail(path));
    self->requestThumbnail(row);
    return QVariant::fromValue(QPixmap());
}

void TImageModel::requestThumbnail(int row)
{
    if (loadTasks.contains(row) || row < 0 || row >= shownRowCount())
        return;
    const bool small = mode == ListView;
    const QString path = small ? pathOf(shownGroupAt(row)) : shownImageAt(row).path;
    const int type = small ? shownGroupAt(row).type : shownImageAt(row).type;
    // Nothing to show for no path, and a picture for it would be asked for again at every paint.
    if (path.isEmpty() || thumbnailCache.contains(path))
        return;
    const CancelFlag flag = std::make_shared<std::atomic_bool>(false);
    auto *task = new ImageLoadTask(row, type, path, small, flag, reader);
    loadTasks.insert(row, flag);
    connect(
        task, &ImageLoadTask::finished, this,
        [this, flag](int row, bool cancel, const QString &imagefile, const QImage &image) {
            // Takes up what the task wrote before it looked at the flag the last time.
            flag->load(std::memory_order_acquire);
            handBack(flag, row, cancel, imagefile, image);
        },
        Qt::QueuedConnection);
    pool::Task::start(windowWorkPool(), task);
}

void TImageModel::cancelLoadTasksOutside(std::pair<int, int> range)
{
    for (auto it = loadTasks.begin(); it != loadTasks.end();) {
        if (it.key() < range.first || it.key() > range.second) {
            it.value()->exchange(true); // never a plain store: see ImageLoadTask::publishAndCheck
            it = loadTasks.erase(it);
        } else {
            ++it;
        }
    }
}

void TImageModel::cancelAllLoads()
{
    for (const CancelFlag &flag : std::as_const(loadTasks))
        flag->exchange(true);
    loadTasks.clear();
}

void TImageModel::handBack(const CancelFlag &flag, int row, bool cancel, const QString &imagefile, const QImage &image)
{
    // Only this task's own entry goes: a newer load of the row stays pending.
    const auto it = loadTasks.constFind(row);
    if (it != loadTasks.constEnd() && *it == flag)
        loadTasks.erase(it);
    onImageLoadTaskFinash(row, cancel, imagefile, image);
}

void TImageModel::onImageLoadTaskFinash(int row, bool cancel, const QString &imagefile, const QImage &image)
{
    if (cancel || image.isNull() || image.width() <= 0 || image.height() <= 0 || imagefile.isEmpty())
        return;
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    if (pixmap->isNull()) {
        delete pixmap;
        return;
    }
    thumbnailCache.insert(imagefile, pixmap, 1);
    // The rows may have changed since the request (a reset that shrank them): a row past the end gets
    // nothing, and the new rows ask for their own pictures when they are painted.
    if (row >= 0 && row < shownRowCount()) {
        const QModelIndex at = index(row, 0);
        emit dataChanged(at, at, { ThumbnailRole });
    }
}

QPixmap TImageModel::cachedThumbnail(const QString &path)
{
    const QPixmap *pixmap = thumbnailCache.object(path);
    return pixmap ? *pixmap : QPixmap();
}

bool TImageModel::hasThumbnail(const QString &path) const
{
    return thumbnailCache.contains(path);
}

void TImageModel::setThumbnailReader(std::shared_ptr<const IThumbnailReader> reader)
{
    this->reader = reader ? std::move(reader) : defaultThumbnailReader();
}
