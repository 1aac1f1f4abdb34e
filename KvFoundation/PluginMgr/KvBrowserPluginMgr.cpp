// The browser helper's registration. There is no helper to register here: every call answers with the
// same failure and nothing is registered, removed or written.
#include "KvErrorAt.h"

#include <Mirtavel/IKvBrowserPluginMgr.h>
#include <Mirtavel/IKvCookieStock.h>

namespace Mirtavel
{
namespace
{
    std::shared_ptr<const IKvError> cannotRegister(const char *function)
    {
        return KV_ERROR_AT(function, KvErrorCodeIO, "IO Error", "%s", "IO error, try again later");
    }
} // namespace

std::shared_ptr<const IKvError> IKvCookieStock::RegisterBrowserHelper(KvDownloadBrowser)
{
    return cannotRegister("Regist");
}

std::shared_ptr<const IKvError> IKvCookieStock::RegisterInstalledBrowserHelper()
{
    return cannotRegister("Regist");
}

std::shared_ptr<const IKvError> IKvCookieStock::UnRegisterBrowserHelper(KvDownloadBrowser)
{
    return cannotRegister("UnRegist");
}

bool IKvCookieStock::BrowserHelperHasRegistered(KvDownloadBrowser)
{
    return false;
}

std::shared_ptr<IKvBrowserPluginMgr> IKvBrowserPluginMgr::Shared()
{
    return nullptr;
}
} // namespace Mirtavel
