#pragma once

#include <Mirtavel/IKvBrowserState.h>
#include <Mirtavel/IKvError.h>

#include <memory>
#include <vector>

namespace Mirtavel
{
// Browser helpers as a manager. The library has no implementation: Shared returns an empty pointer, so
// callers must treat it as "not available".
class KVFOUNDATION_EXPORT IKvBrowserPluginMgr
{
public:
    static std::shared_ptr<IKvBrowserPluginMgr> Shared();

    virtual std::shared_ptr<const IKvError> RegisterBrowserHelper(KvDownloadBrowser browser) = 0;
    virtual std::shared_ptr<const IKvError> RegisterInstalledBrowserHelper() = 0;
    virtual std::shared_ptr<const IKvError> UnRegisterBrowserHelper(KvDownloadBrowser browser) = 0;
    virtual bool BrowserHelperHasRegistered(KvDownloadBrowser browser) const = 0;
    virtual std::vector<KvDownloadBrowser> InstalledBrowsers() const = 0;

protected:
    ~IKvBrowserPluginMgr() = default;
};
} // namespace Mirtavel
