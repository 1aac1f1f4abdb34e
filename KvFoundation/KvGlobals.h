#pragma once

#include <Mirtavel/IKvAppSettings.h>

#include <memory>
#include <string>

namespace Mirtavel::KvGlobals
{
// The library's globals live in KvGlobals.cpp, made at load in declaration order and released in reverse.
const std::string &SettingsFileName();
std::shared_ptr<IKvAppSettings> &AppSettingsHolder();
} // namespace Mirtavel::KvGlobals
