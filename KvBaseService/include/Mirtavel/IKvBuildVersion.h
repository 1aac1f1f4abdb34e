#pragma once

#include <Mirtavel/IKvDateTime.h>
#include <Mirtavel/KvBaseServiceExport.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// The settings key (in "configure.kvcfg") of the version the user chose to skip.
KVBASESERVICE_EXPORT extern const std::string KvSkipVersionKey;

// One released version as the update server reports it. Records come only from the update service and
// never change; they are read on the application thread.
class KVBASESERVICE_EXPORT IKvBuildVersion
{
public:
    virtual std::string GetVersion() const = 0;
    // Release notes: rich text.
    virtual std::string GetUpdateContent() const = 0;
    // Null when the server gave none, or none the date patterns read.
    virtual std::shared_ptr<const IKvDateTime> GetPublishTime() const = 0;
    virtual std::string GetDownloadURL() const = 0;
    // The stored skipped version equals this one, byte for byte ("4.1" does not cover "4.1.0").
    virtual bool IsSkipped() const = 0;
    // Stores this version as the skipped one and saves the settings file at once.
    virtual void SkipThisVersion() const = 0;

    // Whether a product running current needs nothing of this record: the same text, or a version not
    // below it by major, minor and patch, then build (IKvProductMeta's components).
    bool IsUpdateToDate(const std::string &current) const;

protected:
    ~IKvBuildVersion() = default;
};
} // namespace Mirtavel
