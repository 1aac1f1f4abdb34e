#pragma once

#include <Mirtavel/IKvBuildVersion.h>
#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvProductMeta.h>
#include <Mirtavel/KvBaseServiceExport.h>

#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// Settings keys (in "configure.kvcfg") of the automatic check: the switch (absent: on), the period in days
// (absent: 1) and the time of the last check that got an answer, in seconds since 1970.
KVBASESERVICE_EXPORT extern const std::string KvAutoUpdateEnableKey;
KVBASESERVICE_EXPORT extern const std::string KvAutoUpdatePeriodKey;
KVBASESERVICE_EXPORT extern const std::string KvLastCheckUpdateDateKey;

// The process-wide update service. Everything runs on the application thread, and every answer comes
// later through the application's event loop.
//
// The update endpoint of a brand is "<base>/API/update_information/", with the base a build setting
// (KV_UPDATE_BASE_QUORIX, KV_UPDATE_BASE_ZERPANI) that an environment variable of the same name overrides.
// Only an https base, or an http base on a loopback address, is used; any other brand or base is empty,
// and an empty endpoint is never contacted: the answer is null.
class KVBASESERVICE_EXPORT IKvUpdatesService
{
public:
    // Null: no usable answer (no connection, an error status, a body that is not the expected JSON).
    using VersionCallback = std::function<void(std::shared_ptr<const IKvBuildVersion>)>;
    // Called with a continuation that starts the installer when given true.
    using InstallHandler = std::function<void(std::function<void(bool)>)>;

    // Made by the first call, which must be on the application thread; kept until the library unloads.
    static std::shared_ptr<IKvUpdatesService> Shared();

    // Keeps the record; with checkIfNeed, runs the automatic check when it is switched on and due.
    virtual void SetProductMeta(std::shared_ptr<IKvProductMeta> productMeta, bool checkIfNeed) = 0;
    virtual std::shared_ptr<IKvProductMeta> GetProductMeta() const = 0;
    // Asks the endpoint of the product's brand for the latest version. The success record means the answer
    // will come, exactly once, unless a later request replaces this one first; without product metadata an
    // error record comes back and the callback never does.
    virtual std::shared_ptr<const IKvError> GetLatestVersion(VersionCallback callback) = 0;
    virtual bool GetAutoUpdateEnable() const = 0;
    // The two setters change the settings in memory; the file follows at the store's next save.
    virtual void SetAutoUpdateEnable(bool enable) = 0;
    virtual int GetAutoUpdatePeriod() const = 0;
    virtual void SetAutoUpdatePeriod(int days) = 0;
    // Opens the update windows: a record shows that version, null runs a check from the menu.
    virtual void BeginUpdatesWnd(std::shared_ptr<const IKvBuildVersion> version) = 0;
    // An empty handler removes it.
    virtual void SetInstallHandler(InstallHandler handler) = 0;

protected:
    ~IKvUpdatesService() = default;
};
} // namespace Mirtavel
