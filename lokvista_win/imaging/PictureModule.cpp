// The module's side of ImagingModule: the reader, the cache's state and the similar-image stage behind the
// program's interface.
#include "PictureModule.h"

#include "DecoderMessages.h"
#include "ImageCacheManager.h"
#include "ImageCompareThread.h"
#include "ImagingHostAccess.h"
#include "TReadImage.h"

#include <QDeadlineTimer>

#include <atomic>

namespace
{
// Stored with release and loaded with acquire, so a pool thread that sees the pointer also sees
// the host behind it fully set up.
std::atomic<IImagingHost *> moduleHost { nullptr };

static_assert(TReadImage::boxSide == ImagingModule::boxSide, "one box for both readers");
static_assert(TReadImage::maxPixels == ImagingModule::maxPixels, "one pixel cap for both readers");

class SimilarStage final : public ISimilarStage
{
public:
    // The listener is captured as a bare pointer in both connections, so it has to outlive the
    // stage's thread, which the destructor joins.
    explicit SimilarStage(Listener *listener)
    {
        // No receiver: the listener is called on the stage's own threads and passes the reports on itself.
        QObject::connect(&thread, &ImageCompareThread::progressChanged,
            [listener](int progressType, int progress) { listener->progressChanged(progressType, progress); });
        QObject::connect(&thread, &ImageCompareThread::finished,
            [listener](int count, qlonglong size) { listener->finished(count, size); });
    }
    ~SimilarStage() override
    {
        // The flag goes first so that the join has an end to wait for; without the join, the
        // thread object would be destroyed while its work still uses it.
        thread.stopRequested = true;
        thread.join();
    }
    void setConfig(const QJsonObject &config) override { thread.setConfig(config); }
    // Written straight into the thread object with no lock here, so it belongs before start().
    void setPriority(const QMap<QString, int> &mapPriority) override { thread.mapPriority = mapPriority; }
    void start(const QStringList &uniqueImages, const QMap<QString, QStringList> &imageGroups) override
    {
        // The inputs have to be in place before the thread runs.
        thread.uniqueImages = uniqueImages;
        thread.imageGroups = imageGroups;
        thread.start(QThread::InheritPriority);
    }
    void requestStop() override { thread.stopRequested = true; }
    // A bounded wait that does not ask for a stop; requestStop() does that.
    bool wait(int msecs) override { return thread.join(QDeadlineTimer(msecs)); }

private:
    ImageCompareThread thread;
};

class PictureModule final : public ImagingModule
{
public:
    QImage readPicture(const QString &path, int box) const override
    {
        // The null pointers mean that the picture's size is not wanted; readAsQImage() clamps box
        // to 1 up to boxSide.
        return TReadImage::instance()->readAsQImage(path, nullptr, nullptr, box);
    }
    bool diskCacheFull() const override { return ImageCacheManager::instance()->isDiskCacheFull(); }
    std::unique_ptr<ISimilarStage> createSimilarStage(ISimilarStage::Listener *listener) override
    {
        return std::make_unique<SimilarStage>(listener);
    }
};
} // namespace

IImagingHost &imagingHost()
{
    return *moduleHost.load(std::memory_order_acquire);
}

ImagingModule *pictureModuleFor(IImagingHost *host, int version)
{
    if (!host || version != ImagingModule::interfaceVersion)
        return nullptr;
    // Stored before the module is handed out, because imagingHost() dereferences the pointer
    // unchecked. A refused call returns earlier and leaves the present host in place.
    moduleHost.store(host, std::memory_order_release);
    routeDecoderMessages();
    static PictureModule module;
    return &module;
}
