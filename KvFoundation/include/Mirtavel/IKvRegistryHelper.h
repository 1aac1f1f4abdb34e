#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// A root of the key store. Opaque: only the constants below name one.
struct KvRegistryRoot;
using HKEY = const KvRegistryRoot *;

KVFOUNDATION_EXPORT extern const HKEY HKEY_CLASSES_ROOT;
KVFOUNDATION_EXPORT extern const HKEY HKEY_CURRENT_USER;
KVFOUNDATION_EXPORT extern const HKEY HKEY_LOCAL_MACHINE;
KVFOUNDATION_EXPORT extern const HKEY HKEY_USERS;
KVFOUNDATION_EXPORT extern const HKEY HKEY_CURRENT_CONFIG;

// The system key store. There is none here: every key is absent. The getters and setters are fixed
// answers that touch nothing, whatever their arguments. Safe to call from any thread.
class KVFOUNDATION_EXPORT IKvRegistryHelper
{
public:
    // True only for a key that exists, asked with an empty value name (values are not looked up).
    static bool ExistRegistryEntry(HKEY root, const std::string &subKey, const std::string &valueName);

    static uint32_t GetRegistryValueDWORD(HKEY root, const std::string &subKey, const std::string &valueName);
    static std::string GetRegistryValueString(HKEY root, const std::string &subKey, const std::string &valueName);
    static bool GetRegistryValueBool(HKEY root, const std::string &subKey, const std::string &valueName);

    // Empty pointers: nothing is written.
    static std::shared_ptr<const IKvError> SetRegistryValueDWORD(
        HKEY root, const std::string &subKey, const std::string &valueName, uint32_t value);
    static std::shared_ptr<const IKvError> SetRegistryValueString(
        HKEY root, const std::string &subKey, const std::string &valueName, const std::string &value);
    static std::shared_ptr<const IKvError> SetRegistryValueBool(
        HKEY root, const std::string &subKey, const std::string &valueName, bool value);
};
} // namespace Mirtavel
