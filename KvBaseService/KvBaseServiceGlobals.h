#pragma once

#include <memory>
#include <string>

class KvMessageBoxWinCtr;
class KvProgressCtrWin;
class KvUpdateInfoWndCtrWin;

namespace Mirtavel
{
class KvUpdatesService;
class KvUpdatesServiceGUI;

// The service library's globals live in KvBaseServiceGlobals.cpp, made at load in the order of its table
// and released in reverse: the windows before the controller their callbacks call, the controller before
// the service, the service before the texts it may use.
namespace KvBaseServiceGlobals
{
    // Where the fallback device seed is kept when the machine has no id.
    const std::string &DeviceSeedKey();
    std::shared_ptr<KvUpdatesService> &UpdatesServiceHolder();
    std::shared_ptr<KvUpdatesServiceGUI> &UpdatesServiceGUIHolder();
    // The update windows, each at most once; empty until first use and again when the user is done with it.
    std::shared_ptr<KvMessageBoxWinCtr> &MessageBoxHolder();
    std::shared_ptr<KvProgressCtrWin> &ProgressHolder();
    std::shared_ptr<KvUpdateInfoWndCtrWin> &UpdateInfoHolder();
    // Empties the three window holders.
    void ReleaseWindows();
} // namespace KvBaseServiceGlobals
} // namespace Mirtavel
