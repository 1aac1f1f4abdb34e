#pragma once

#include <memory>
#include <string>

namespace Mirtavel
{
class KvUpdatesService;

// The service library's globals live in KvBaseServiceGlobals.cpp, made at load in the order of its table
// and released in reverse, so the service (made by the first Shared) goes before the texts it may use.
namespace KvBaseServiceGlobals
{
    // Where the fallback device seed is kept when the machine has no id.
    const std::string &DeviceSeedKey();
    std::shared_ptr<KvUpdatesService> &UpdatesServiceHolder();
} // namespace KvBaseServiceGlobals
} // namespace Mirtavel
