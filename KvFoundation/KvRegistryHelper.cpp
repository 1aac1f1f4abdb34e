// There is no system key store here, so every key is absent; the getters and setters keep their fixed
// answers.
#include <Mirtavel/IKvRegistryHelper.h>

namespace Mirtavel
{
struct KvRegistryRoot {
    uint32_t id;
};

namespace
{
    // The predefined roots only need distinct addresses.
    constexpr KvRegistryRoot roots[]
        = { { 0x80000000 }, { 0x80000001 }, { 0x80000002 }, { 0x80000003 }, { 0x80000005 } };
} // namespace

const HKEY HKEY_CLASSES_ROOT = &roots[0];
const HKEY HKEY_CURRENT_USER = &roots[1];
const HKEY HKEY_LOCAL_MACHINE = &roots[2];
const HKEY HKEY_USERS = &roots[3];
const HKEY HKEY_CURRENT_CONFIG = &roots[4];

bool IKvRegistryHelper::ExistRegistryEntry(HKEY, const std::string &, const std::string &)
{
    return false;
}

uint32_t IKvRegistryHelper::GetRegistryValueDWORD(HKEY, const std::string &, const std::string &)
{
    return 0;
}

std::string IKvRegistryHelper::GetRegistryValueString(HKEY, const std::string &, const std::string &)
{
    return std::string();
}

bool IKvRegistryHelper::GetRegistryValueBool(HKEY, const std::string &, const std::string &)
{
    return false;
}

std::shared_ptr<const IKvError> IKvRegistryHelper::SetRegistryValueDWORD(
    HKEY, const std::string &, const std::string &, uint32_t)
{
    return nullptr;
}

std::shared_ptr<const IKvError> IKvRegistryHelper::SetRegistryValueString(
    HKEY, const std::string &, const std::string &, const std::string &)
{
    return nullptr;
}

std::shared_ptr<const IKvError> IKvRegistryHelper::SetRegistryValueBool(
    HKEY, const std::string &, const std::string &, bool)
{
    return nullptr;
}
} // namespace Mirtavel
