/*
 * Loads one row's thumbnail on a pool thread and reports it once through finished. work() checks
 * the shared cancel flag, lets load() try the picture decoders and then the file's icon, and
 * checks the flag again before it emits. The disk is reached through an IThumbnailReader, whose
 * program version leads to readScaledImage, picture::read and getFileIcon. Icons come from one
 * process-wide source, which setFileIconSourceOverride can replace while tasks run.
 */
#include "ImageLoadTask.h"

#include "IFileIconSource.h"
#include "SharedConstants.h"
#include "module/PictureReader.h"
#include "pictures/ContentImageReader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <exception>

namespace
{
// A FIFO or a device named "x.jpg" would hold a decoder (and its pool thread) for ever.
bool isRegularFile(const QString &path)
{
    // QFileInfo follows symbolic links, so a link to a picture passes; a missing path or a folder
    // does not.
    const QFileInfo info(path);
    return info.isFile();
}

class ProgramThumbnailReader final : public IThumbnailReader
{
public:
    QImage readScaled(const QSize &box, const QString &path) const override
    {
        return isRegularFile(path) ? readScaledImage(box, path) : QImage();
    }
    QImage readFull(const QSize &box, const QString &path) const override
    {
        return isRegularFile(path) ? picture::read(path, std::max(box.width(), box.height())) : QImage();
    }
    QImage fileIcon(const QString &path) const override { return getFileIcon(path); }
};

std::atomic<IFileIconSource *> iconSourceOverride { nullptr };

IFileIconSource &programIconSource()
{
    // Built once, by whichever thread asks first, while others wait. That first call settles for
    // the life of the process whether a theme name is passed.
    static const std::unique_ptr<IFileIconSource> source = [] {
        // QIcon answers on the GUI thread only; elsewhere the source keeps to the fallbacks.
        const QCoreApplication *app = QCoreApplication::instance();
        const bool gui = qobject_cast<const QGuiApplication *>(app) && QThread::currentThread() == app->thread();
        return makeFileIconSource(bundledFileIconFallbacks(), gui ? QIcon::themeName() : QString());
    }();
    return *source;
}
} // namespace

QHash<int, QImage> bundledFileIconFallbacks()
{
    // QImage, unlike QPixmap, may be loaded away from the GUI thread, so the first call can come
    // from a pool thread.
    return {
        { IFileIconSource::Folder, QImage(QStringLiteral(":/resource/fileIcon_folder.png")) },
        { IFileIconSource::Image, QImage(QStringLiteral(":/resource/fileIcon_image.png")) },
        { IFileIconSource::Document, QImage(QStringLiteral(":/resource/fileIcon_document.png")) },
        { IFileIconSource::Audio, QImage(QStringLiteral(":/resource/fileIcon_audio.png")) },
        { IFileIconSource::Video, QImage(QStringLiteral(":/resource/fileIcon_video.png")) },
        { IFileIconSource::Other, QImage(QStringLiteral(":/resource/fileIcon_other.png")) },
    };
}

std::shared_ptr<const IThumbnailReader> defaultThumbnailReader()
{
    static const std::shared_ptr<const IThumbnailReader> reader = std::make_shared<ProgramThumbnailReader>();
    return reader;
}

QImage readScaledImage(QSize box, const QString &path)
{
    ContentImageReader content(path);
    QImageReader &reader = content.reader();
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        qDebug() << "QImageReader can't read file:" << path;
        return QImage();
    }
    // The stored size; the orientation is applied after scaling, and the box is square.
    const QSize size = reader.size();
    // For a 64 x 64 box, 4000 x 3000 becomes 64 x 48 and 32 x 16 grows to 64 x 32. Without a known
    // size no scaling is asked for, and load() shrinks the result afterwards.
    if (size.width() > 0 && size.height() > 0)
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    // Widened before multiplying: 50000 x 50000 is beyond a 32-bit int. With no stored size the
    // box's area stands in.
    const qint64 stored = size.width() > 0 && size.height() > 0 ? qint64(size.width()) * size.height()
                                                                : qint64(box.width()) * box.height();
    const QImage image = content.read(stored);
    if (image.isNull())
        qDebug() << "QImageReader failed to read image:" << reader.errorString();
    return image;
}

IFileIconSource &fileIconSource()
{
    // Loaded once, so the test and the returned reference agree even if the override is changed
    // meanwhile. The override must outlive the calls that already hold it.
    if (IFileIconSource *source = iconSourceOverride.load())
        return *source;
    return programIconSource();
}

void setFileIconSourceOverride(IFileIconSource *source)
{
    iconSourceOverride.store(source);
}

QImage getFileIcon(const QString &path)
{
    // Whatever the source throws ends as a null image, so an icon that fails leaves the row
    // without a picture but not without its signal.
    try {
        return fileIconSource().iconOf(path);
    } catch (...) {
        qDebug() << "getFileIcon failed";
        return QImage();
    }
}

ImageLoadTask::ImageLoadTask(int row, int type, const QString &path, bool smallThumbnail,
    std::shared_ptr<std::atomic_bool> cancelled, std::shared_ptr<const IThumbnailReader> reader)
    : row(row)
    , type(type)
    , path(path)
    , smallThumbnail(smallThumbnail)
    , cancelled(std::move(cancelled))
    , reader(std::move(reader))
{
    setAutoDelete(true);
}

ImageLoadTask::~ImageLoadTask() = default;

QImage ImageLoadTask::fitIntoBox(const QImage &image, const QSize &box)
{
    // Only shrinks, and one side over the limit is enough: 800 x 600 in a 500 box becomes 500 x
    // 375. Null and smaller images come back as they are.
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ImageLoadTask::load() const
{
    const QSize box = smallThumbnail ? QSize(smallSide, smallSide) : QSize(largeSide, largeSide);
    QImage picture;
    // Each size has its preferred decoder and falls back to the other when that returns null.
    // Types other than pictures skip both and go straight to the icon.
    if (type == CategoryImage) {
        if (smallThumbnail) {
            picture = reader->readScaled(box, path);
            if (picture.isNull())
                picture = reader->readFull(box, path);
        } else {
            // The engine's reader first: it also knows RAW and HEIF.
            picture = reader->readFull(box, path);
            if (picture.isNull())
                picture = reader->readScaled(box, path);
        }
    }
    if (picture.isNull())
        picture = reader->fileIcon(path);
    return fitIntoBox(picture, box);
}

bool ImageLoadTask::publishAndCheck() const
{
    // The flag only ever goes from false to true, so a compare-exchange that puts back what it found never loses a
    // cancel; as a read-modify-write with release order it publishes this task's writes to the model's acquiring
    // read of the flag, even past a cancel the model makes (an exchange too) in between.
    bool seen = cancelled->load(std::memory_order_relaxed);
    // The weak exchange may fail without cause, hence the loop; a failure also reloads seen, so a
    // cancel that arrived in between is returned.
    while (!cancelled->compare_exchange_weak(seen, seen, std::memory_order_acq_rel, std::memory_order_relaxed)) { }
    return seen;
}

void ImageLoadTask::work()
{
    // A task cancelled while queued reads nothing from the disk but still emits, so its receiver
    // hears of it.
    if (publishAndCheck()) {
        emit finished(row, true, path, QImage());
        return;
    }
    QImage picture;
    try {
        picture = load();
    } catch (const std::exception &e) {
        qWarning() << "[ImageLoadTask]: reading failed:" << path << e.what();
    } catch (...) {
        qWarning() << "[ImageLoadTask]: reading failed:" << path;
    }
    // A decode can take long, so a cancel made meanwhile discards the picture. This exchange must
    // stay after load(), as it releases what load() wrote.
    if (publishAndCheck())
        emit finished(row, true, path, QImage());
    else
        emit finished(row, false, path, picture);
}
