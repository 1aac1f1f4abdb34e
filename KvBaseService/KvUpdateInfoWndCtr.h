#pragma once

#include <Mirtavel/IKvBuildVersion.h>

#include <functional>
#include <memory>

namespace Mirtavel
{
// The user's answer in the window that offers a new version.
enum KvInfoWindowCompleteCode : int {
    KvInfoWindowRemindLater = 0,
    KvInfoWindowSkipVersion = 1,
    KvInfoWindowInstallUpdate = 2,
};

// The window that offers a new version: its release notes and the three answers. GUI thread only.
class KvUpdateInfoWndCtr
{
public:
    // Replaces the record and the callback shown before. Closing the window without a button answers
    // nothing.
    virtual void ShowUpdateInfo(
        std::shared_ptr<const IKvBuildVersion> version, std::function<void(KvInfoWindowCompleteCode)> callback)
        = 0;

protected:
    ~KvUpdateInfoWndCtr() = default;
};
} // namespace Mirtavel
