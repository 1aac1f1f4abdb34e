/*
 * Adapts the host interface that the picture module's factory receives to the engine's singletons
 * and static functions. The adapter keeps no state of its own and passes arguments and results
 * through unchanged, so locking and waiting are up to what each call reaches.
 */
#include "ImagingHost.h"

#include "IMemoryInfo.h"
#include "TLogger.h"
#include "matching/GroupItemAutoSelector.h"
#include "pictures/DecodeBudget.h"
#include "store/TFileData.h"

namespace
{
class EngineImagingHost final : public IImagingHost
{
public:
    void log(const QString &line) override { splog_d(line); }

    // May block until other reads give back enough; each take needs a later give of the same
    // bytes, as no guard object returns the share here.
    void takeDecodeShare(qint64 bytes) override { DecodeBudget::take(bytes); }
    void giveDecodeShare(qint64 bytes) override { DecodeBudget::give(bytes); }
    qint64 decodeBytesInFlight() const override { return DecodeBudget::inFlight(); }

    qint64 availablePhysicalBytes() const override { return memoryInfo().availablePhysicalBytes(); }

    void addSimilarGroup(const QString &key, const QStringList &entries) override
    {
        TFileData::instance()->addSimilarGroup(key, entries);
    }
    QStringList groupFiles(const QString &key) const override { return TFileData::instance()->groupFiles(key); }
    QStringList selectedFiles(const QString &key) const override { return TFileData::instance()->selectedFiles(key); }
    void setSelectedFiles(const QString &key, const QStringList &files) override
    {
        TFileData::instance()->setSelectedFiles(key, files);
    }
    QStringList selectByHint(const QStringList &entries, int hint, const QMap<QString, int> &mapPriority) const override
    {
        return GroupItemAutoSelector::selectByHint(entries, hint, mapPriority);
    }
};
} // namespace

IImagingHost &engineImagingHost()
{
    // Built once, at the first call, even when threads race for it; destroyed with the static
    // objects, so no load may still use it then.
    static EngineImagingHost host;
    return host;
}
