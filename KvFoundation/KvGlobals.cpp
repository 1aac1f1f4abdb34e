// Globals of the library: made while the library loads, before the program's main, in the order of this
// table, and released in the reverse order when it unloads. So the settings store (6) still has its file
// name (1) when it writes its file on release, and the cookie stock's block (3) outlives every other
// global. Three singletons exist from load on, whether or not anything uses them: the cookie stock over
// its shared block, the GPU manager (nothing enumerated) and the system facts (no data). The settings
// store and the localization manager are made by their first Shared call; their holders are here so
// they are released in their turn.
//
// jsoncpp's own statics belong to the shared libjsoncpp, which is loaded, and so initialised, before this
// library and released after it; the store's last write can therefore still use the JSON writer.
#include "KvGlobals.h"

#include "HTTP/KvCookieStock.h"
#include "KvGPUDeviceMgr.h"
#include "LINUX/KvSystemInfoLinux.h"

#include <Mirtavel/IKvLocalizationMgr.h>

namespace Mirtavel::KvGlobals
{
namespace
{
    /*  1 */ const std::string settingsFileName = "configure.kvcfg";
    /*  2 */ const std::string shareMemoryName = "Local\\KvSharedMemory";
    /*  3 */ const std::shared_ptr<KvCookieStock> cookieStock = std::make_shared<KvCookieStock>();
    /*  4 */ const std::shared_ptr<KvGPUDeviceMgr> gpuDeviceMgr = std::make_shared<KvGPUDeviceMgr>();
    /*  5 */ const std::string localizationCodeKey = "KvLocalizationCodeMgrKey";
    /*  6 */ std::shared_ptr<IKvAppSettings> appSettingsHolder; // made by the first IKvAppSettings::Shared
    /*  7 */ const std::string languageEnglish = "English";
    /*  8 */ const std::string languageJapanese = "日本語";
    /*  9 */ const std::string languageChinese = "中文";
    /* 10 */ const std::string languageFrench = "Français";
    /* 11 */ const std::string languageGerman = "Deutsch";
    /* 12 */ const std::string languageItalian = "Italiano";
    /* 13 */ const std::string languageSpanish = "Español";
    /* 14 */ const std::string languagePortuguese = "Português";
    /* 15 */ std::shared_ptr<IKvLocalizationMgr> localizationMgrHolder; // made by the first SharedLocalizationMgr
    /* 16 */ const std::string architectureX86_64 = "x86_64";
    /* 17 */ const std::string architectureArm = "arm";
    /* 18 */ const std::string architectureArm64 = "arm64";
    /* 19 */ const std::string architectureIa64 = "ia64";
    /* 20 */ const std::string architectureI386 = "i386";
    /* 21 */ const std::string architectureUnknown = "unknown";
    /* 22 */ const std::shared_ptr<KvSystemInfoLinux> systemInfo = std::make_shared<KvSystemInfoLinux>();
} // namespace

const std::string &SettingsFileName()
{
    return settingsFileName;
}
const std::string &ShareMemoryName()
{
    return shareMemoryName;
}
const std::shared_ptr<KvCookieStock> &CookieStock()
{
    return cookieStock;
}
const std::shared_ptr<KvGPUDeviceMgr> &GPUDeviceMgr()
{
    return gpuDeviceMgr;
}
const std::string &LocalizationCodeKey()
{
    return localizationCodeKey;
}
std::shared_ptr<IKvAppSettings> &AppSettingsHolder()
{
    return appSettingsHolder;
}

const std::string &LanguageDisplayName(KvLanguageCode code)
{
    switch (code) {
    case KvLanguageCodeJapanese:
        return languageJapanese;
    case KvLanguageCodeFrench:
        return languageFrench;
    case KvLanguageCodeGerman:
        return languageGerman;
    case KvLanguageCodeItalian:
        return languageItalian;
    case KvLanguageCodeSpanish:
        return languageSpanish;
    case KvLanguageCodePortuguese:
        return languagePortuguese;
    case KvLanguageCodeChinese:
        return languageChinese;
    case KvLanguageCodeEnglish:
        break;
    }
    return languageEnglish;
}

std::shared_ptr<IKvLocalizationMgr> &LocalizationMgrHolder()
{
    return localizationMgrHolder;
}

const std::string &ArchitectureName(Architecture architecture)
{
    switch (architecture) {
    case Architecture::X86_64:
        return architectureX86_64;
    case Architecture::Arm:
        return architectureArm;
    case Architecture::Arm64:
        return architectureArm64;
    case Architecture::Ia64:
        return architectureIa64;
    case Architecture::I386:
        return architectureI386;
    case Architecture::Unknown:
        break;
    }
    return architectureUnknown;
}

const std::shared_ptr<KvSystemInfoLinux> &SystemInfo()
{
    return systemInfo;
}
} // namespace Mirtavel::KvGlobals
