#pragma once

#include "PoolFutures.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class IFileIconSource;

// The three readers a thumbnail task may use. Tests install their own to count or hold reads.
// Every call comes from a pool thread, several at once.
class IThumbnailReader
{
public:
    virtual ~IThumbnailReader() = default;
    // The picture decoded straight to fit box (readScaledImage).
    virtual QImage readScaled(const QSize &box, const QString &path) const = 0;
    // The image reader of the engine: RAW and HEIF too, decoded at the smallest size its decoder offers that
    // still fills box (at most 1024 x 1024), transparency kept.
    virtual QImage readFull(const QSize &box, const QString &path) const = 0;
    // The file's icon (getFileIcon).
    virtual QImage fileIcon(const QString &path) const = 0;
};

// The readers of the program. Only regular files reach an image decoder, so a FIFO or a device that
// is named like a picture never blocks a pool thread.
std::shared_ptr<const IThumbnailReader> defaultThumbnailReader();

// Decodes straight to the size that fits box (smaller pictures are enlarged to touch it), upright by the
// file's own orientation; null when the file cannot be read.
QImage readScaledImage(QSize box, const QString &path);

// The icon of a file or folder, 256 x 256 at most; null when none is known. Any thread.
QImage getFileIcon(const QString &path);
// The icon source getFileIcon asks. Made on first use: call it once on the GUI thread (the models do)
// so the icon theme can be read; made elsewhere it knows only the bundled fallbacks.
IFileIconSource &fileIconSource();
// nullptr restores the program's source; the caller keeps ownership.
void setFileIconSourceOverride(IFileIconSource *source);
// The pictures of this library that stand for each IFileIconSource::Kind when no theme has one.
QHash<int, QImage> bundledFileIconFallbacks();

// Loads one row's thumbnail on the window's work pool, started with pool::Task::start. The model keeps the cancel
// flag, not the task: the pool deletes the task on its own thread when it is done, so nothing else may point at it.
// The flag is also the key the picture is handed back under: released before finished, acquired by its receiver.
class ImageLoadTask : public QObject, public pool::Task
{
    Q_OBJECT
public:
    static constexpr int smallSide = 64;
    static constexpr int largeSide = 500;

    ImageLoadTask(int row, int type, const QString &path, bool smallThumbnail,
        std::shared_ptr<std::atomic_bool> cancelled, std::shared_ptr<const IThumbnailReader> reader);
    ~ImageLoadTask() override;

    // Every picture is fitted into the row's box here, on the pool thread: a cache of 300 pictures
    // must not hold full decodes.
    static QImage fitIntoBox(const QImage &image, const QSize &box);

protected:
    void work() override;

signals:
    // Once per task, from the pool thread; image is null when cancel is true.
    void finished(int row, bool cancel, const QString &imagefile, const QImage &image);

private:
    QImage load() const;
    // Whether the task was cancelled; what it wrote so far is the receiver's once it reads the flag.
    bool publishAndCheck() const;

    const int row;
    const int type;
    const QString path;
    const bool smallThumbnail;
    const std::shared_ptr<std::atomic_bool> cancelled;
    const std::shared_ptr<const IThumbnailReader> reader;
};
