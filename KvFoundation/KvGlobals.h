#pragma once

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvLocalization.h>

#include <memory>
#include <string>

namespace Mirtavel
{
class IKvLocalizationMgr;
class KvCookieStock;
class KvGPUDeviceMgr;
class KvSystemInfoLinux;

// The library's globals live in KvGlobals.cpp, made at load in the order of its table and released in
// reverse. Nothing else of the library may hold a global with a constructor or destructor that touches
// another one: only that one file fixes their order.
namespace KvGlobals
{
    const std::string &SettingsFileName();
    const std::string &ShareMemoryName();
    const std::shared_ptr<KvCookieStock> &CookieStock();
    const std::shared_ptr<KvGPUDeviceMgr> &GPUDeviceMgr();
    const std::string &LocalizationCodeKey();
    std::shared_ptr<IKvAppSettings> &AppSettingsHolder();
    // The display name of a language code; "English" outside the table.
    const std::string &LanguageDisplayName(KvLanguageCode code);
    std::shared_ptr<IKvLocalizationMgr> &LocalizationMgrHolder();

    enum class Architecture { X86_64, Arm, Arm64, Ia64, I386, Unknown };
    const std::string &ArchitectureName(Architecture architecture);
    const std::shared_ptr<KvSystemInfoLinux> &SystemInfo();
} // namespace KvGlobals
} // namespace Mirtavel
