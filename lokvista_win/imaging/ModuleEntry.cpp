// The loaded module's entry: the one exported symbol, and the program's functions the moved code calls,
// answered through the host (the program's own are out of reach behind its hidden symbols).
#include "ImagingHostAccess.h"
#include "PictureModule.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "lokvista_imaging_export.h"

#include <QCryptographicHash>

#include <atomic>

namespace
{
std::atomic<IImagingHost *> moduleHost { nullptr };
} // namespace

IImagingHost &imagingHost()
{
    return *moduleHost.load(std::memory_order_acquire);
}

void splog_d(const QString &text)
{
    moduleHost.load(std::memory_order_acquire)->log(text);
}

// The one helper of SharedHelpers the module uses; the rest of that file would bring the program's
// language and volume state along.
QString md5HexUpper(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

extern "C" LOKVISTA_IMAGING_EXPORT ImagingModule *lokvista_imaging_create(IImagingHost *host, int version)
{
    if (!host || version != ImagingModule::interfaceVersion)
        return nullptr;
    moduleHost.store(host, std::memory_order_release);
    return &pictureModule();
}
