// Globals of the service library: made while the library loads, in the order of this table, and released
// in the reverse order when it unloads. The exported key texts equal their own names.
#include "KvBaseServiceGlobals.h"

#include "KvMessageBoxWinCtr.h"
#include "KvProgressCtrWin.h"
#include "KvUpdateInfoWndCtrWin.h"
#include "KvUpdatesService.h"
#include "KvUpdatesServiceGUI.h"

#include <Mirtavel/IKvBuildVersion.h>
#include <Mirtavel/IKvProductMeta.h>
#include <Mirtavel/IKvUpdatesService.h>

namespace Mirtavel
{
/*  1 */ const std::string KvProductNameKey = "KvProductNameKey";
/*  2 */ const std::string KvProductPrettyNameKey = "KvProductPrettyNameKey";
/*  3 */ const std::string KvProductUUIDKey = "KvProductUUIDKey";
/*  4 */ const std::string KvProductVersionKey = "KvProductVersionKey";
/*  5 */ const std::string KvProductCopyrightKey = "KvProductCopyrightKey";
/*  6 */ const std::string KvProductIconDataKey = "KvProductIconDataKey";
/*  7 */ const std::string KvProductCompanyNameKey = "KvProductCompanyNameKey";
/*  8 */ const std::string KvProductHomeURLKey = "KvProductHomeURLKey";
/*  9 */ const std::string KvProductBuyURLKey = "KvProductBuyURLKey";
/* 10 */ const std::string KvProductSupportURLKey = "KvProductSupportURLKey";
/* 11 */ const std::string KvProductManualURLKey = "KvProductManualURLKey";
/* 12 */ const std::string KvProductFAQURLKey = "KvProductFAQURLKey";
/* 13 */ const std::string KvProductDownloadURLKey = "KvProductDownloadURLKey";
/* 14 */ const std::string KvSkipVersionKey = "KvSkipVersionKey";
/* 15 */ const std::string KvAutoUpdateEnableKey = "KvAutoUpdateEnableKey";
/* 16 */ const std::string KvAutoUpdatePeriodKey = "KvAutoUpdatePeriodKey";
/* 17 */ const std::string KvLastCheckUpdateDateKey = "KvLastCheckUpdateDateKey";

namespace KvBaseServiceGlobals
{
    namespace
    {
        /* 18 */ const std::string deviceSeedKey = "KvUpdateDeviceSeedKey";
        /* 19 */ std::shared_ptr<KvUpdatesService> updatesServiceHolder; // made by the first Shared
        /* 20 */ std::shared_ptr<KvUpdatesServiceGUI> updatesServiceGUIHolder; // made by the first window
        /* 21 */ std::shared_ptr<KvMessageBoxWinCtr> messageBoxHolder;
        /* 22 */ std::shared_ptr<KvProgressCtrWin> progressHolder;
        /* 23 */ std::shared_ptr<KvUpdateInfoWndCtrWin> updateInfoHolder;
    } // namespace

    // KvDeviceId reads and writes the fallback seed in the settings under this key. With another
    // text, a machine without an id would no longer find its stored seed and would get a new
    // device id.
    const std::string &DeviceSeedKey()
    {
        return deviceSeedKey;
    }

    // Hands out the holder itself, not a copy of the pointer, so a caller can fill or empty it.
    // Nothing is created here: the holder may be empty, which the caller has to check.
    std::shared_ptr<KvUpdatesService> &UpdatesServiceHolder()
    {
        return updatesServiceHolder;
    }

    std::shared_ptr<KvUpdatesServiceGUI> &UpdatesServiceGUIHolder()
    {
        return updatesServiceGUIHolder;
    }

    // ShowMessageBox fills it when it is empty and reuses the box otherwise; Answer takes the box
    // out before its callback runs.
    std::shared_ptr<KvMessageBoxWinCtr> &MessageBoxHolder()
    {
        return messageBoxHolder;
    }

    // KvProgressCtrWin::Shared fills it; closing after Show, or Cancel, takes the window out
    // again.
    std::shared_ptr<KvProgressCtrWin> &ProgressHolder()
    {
        return progressHolder;
    }

    std::shared_ptr<KvUpdateInfoWndCtrWin> &UpdateInfoHolder()
    {
        return updateInfoHolder;
    }

    // Drops the holders' references only: a window somebody else still points to, for example
    // through the pointer KvProgressCtrWin::Shared returned, lives until that pointer goes too.
    // Resetting an empty holder does nothing, so a second call changes nothing.
    void ReleaseWindows()
    {
        messageBoxHolder.reset();
        progressHolder.reset();
        updateInfoHolder.reset();
    }
} // namespace KvBaseServiceGlobals
} // namespace Mirtavel
