// Globals of the library. They are made while the library loads, in the order they are declared here, and
// released in the reverse order when it unloads. The settings file name must be declared before the store
// holder: the store writes its file while the holder is released, and needs the name then.
//
// jsoncpp's own statics belong to the shared libjsoncpp, which is loaded, and so initialised, before this
// library and released after it; the store's last write can therefore still use the JSON writer.
//
// The full table of load-time globals (localization, shared memory, system facts) is to be kept here as
// well, in its fixed order; the two entries below keep their relative order within it.
#include "KvGlobals.h"

namespace Mirtavel::KvGlobals
{
namespace
{
    const std::string settingsFileName = "configure.kvcfg";
    std::shared_ptr<IKvAppSettings> appSettingsHolder; // made by the first IKvAppSettings::Shared
} // namespace

const std::string &SettingsFileName()
{
    return settingsFileName;
}
std::shared_ptr<IKvAppSettings> &AppSettingsHolder()
{
    return appSettingsHolder;
}
} // namespace Mirtavel::KvGlobals
