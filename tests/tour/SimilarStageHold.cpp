#include "SimilarStageHold.h"

#include "ImagingModule.h"
#include "PictureModule.h"
#include "SharedConstants.h"
#include "module/ImagingLoader.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{
QString reportText(int progressType, int progress)
{
    switch (progressType) {
    case ProgressImageLoading:
        return QStringLiteral("photos read: %1 %").arg(progress);
    case ProgressImageComparing:
        return QStringLiteral("photos compared: %1 %").arg(progress);
    case ProgressFeatureMatching:
        return QStringLiteral("features matched: %1 %").arg(progress);
    default:
        return QStringLiteral("report %1: %2 %").arg(progressType).arg(progress);
    }
}

// One gate for the process: the controller makes its stage once and keeps it.
class Gate
{
public:
    void arm()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
        m_closed = false;
        m_lastReport = QStringLiteral("none");
    }

    void open()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
            m_closed = false;
        }
        m_opened.notify_all();
    }

    // On the stage's threads, after a report went on (ended: the stage's end, before it goes on).
    void pass(int progressType, int progress, bool ended)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lastReport = ended ? QStringLiteral("the stage ended") : reportText(progressType, progress);
        // The reading pass's last report comes from the stage's thread once the pass is over; every other report of
        // a pass may come from a pool thread in the middle of it.
        if (m_armed && (ended || (progressType == ProgressImageLoading && progress == 100)))
            m_closed = true;
        if (!m_closed)
            return;
        ++m_waiting;
        m_opened.wait(lock, [this] { return !m_closed; });
        --m_waiting;
    }

    bool holding() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting > 0;
    }

    QString lastReport() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastReport;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_armed = false;
    bool m_closed = false;
    int m_waiting = 0;
    QString m_lastReport;
};

Gate &gate()
{
    static Gate g;
    return g;
}

// The module's stage, its reports through the gate to the controller's listener.
class GatedStage final : public ISimilarStage, private ISimilarStage::Listener
{
public:
    GatedStage(ImagingModule &module, ISimilarStage::Listener *listener)
        : m_listener(listener)
        , m_stage(module.createSimilarStage(this))
    {
    }
    // Its threads are joined as the module's stage goes: none may wait at the gate then.
    ~GatedStage() override { gate().open(); }

    void setConfig(const QJsonObject &config) override { m_stage->setConfig(config); }
    void setPriority(const QMap<QString, int> &mapPriority) override { m_stage->setPriority(mapPriority); }
    void start(const QStringList &uniqueImages, const QMap<QString, QStringList> &imageGroups) override
    {
        m_stage->start(uniqueImages, imageGroups);
    }
    void requestStop() override
    {
        gate().open();
        m_stage->requestStop();
    }
    bool wait(int msecs) override { return m_stage->wait(msecs); }

private:
    void progressChanged(int progressType, int progress) override
    {
        // The share reaches the window before the stage is held.
        m_listener->progressChanged(progressType, progress);
        gate().pass(progressType, progress, false);
    }
    void finished(int count, qlonglong size) override
    {
        gate().pass(0, 0, true);
        m_listener->finished(count, size);
    }

    ISimilarStage::Listener *const m_listener;
    const std::unique_ptr<ISimilarStage> m_stage;
};

class GatedModule final : public ImagingModule
{
public:
    explicit GatedModule(ImagingModule &module)
        : m_module(module)
    {
    }
    QImage readPicture(const QString &path, int box) const override { return m_module.readPicture(path, box); }
    bool diskCacheFull() const override { return m_module.diskCacheFull(); }
    std::unique_ptr<ISimilarStage> createSimilarStage(ISimilarStage::Listener *listener) override
    {
        return std::make_unique<GatedStage>(m_module, listener);
    }

private:
    ImagingModule &m_module;
};

ImagingModule *gatedModuleFor(IImagingHost *host, int version)
{
    ImagingModule *module = pictureModuleFor(host, version);
    if (!module)
        return nullptr;
    static GatedModule gated(*module);
    return &gated;
}
} // namespace

namespace Tour
{
SimilarStageHold::SimilarStageHold()
{
    gate().arm();
}

SimilarStageHold::~SimilarStageHold()
{
    gate().open();
}

bool SimilarStageHold::holding() const
{
    return gate().holding();
}

QString SimilarStageHold::lastReport() const
{
    return gate().lastReport();
}

void useHeldSimilarStage()
{
    ImagingLoader::useLinked(&gatedModuleFor);
}
} // namespace Tour
