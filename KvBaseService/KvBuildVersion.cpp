/*
 * Keeps one offered version, compares it with an installed one and remembers in the app settings
 * which version the user chose to skip. One key holds that choice, so skipping another version
 * replaces it.
 */
#include "KvBuildVersion.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvProductMeta.h>

namespace Mirtavel
{
KvBuildVersion::KvBuildVersion(std::string version, std::string updateContent, std::string downloadURL,
    std::shared_ptr<const IKvDateTime> publishTime)
    : m_version(std::move(version))
    , m_updateContent(std::move(updateContent))
    , m_downloadURL(std::move(downloadURL))
    , m_publishTime(std::move(publishTime))
{
}

bool KvBuildVersion::IsSkipped() const
{
    return IKvAppSettings::Shared()->GetString(KvSkipVersionKey) == m_version;
}

void KvBuildVersion::SkipThisVersion() const
{
    const auto settings = IKvAppSettings::Shared();
    settings->SetString(m_version, KvSkipVersionKey);
    settings->Save();
}

bool IKvBuildVersion::IsUpdateToDate(const std::string &current) const
{
    const std::string latest = GetVersion();
    if (current == latest)
        return true;
    using Component = int (*)(const std::string &);
    // The first differing component decides, compared as numbers: 1.9.0 against 1.10.0 gives 9
    // against 10, so false. The casts pick the static overloads that take a version text.
    for (const Component component : { static_cast<Component>(&IKvProductMeta::GetMajorVersion),
             static_cast<Component>(&IKvProductMeta::GetMinorVersion),
             static_cast<Component>(&IKvProductMeta::GetPatchVersion) }) {
        const int mine = component(current);
        const int theirs = component(latest);
        if (mine != theirs)
            return mine > theirs;
    }
    // Missing components count as 0, so 1.2 is up to date against 1.2.0.
    return IKvProductMeta::GetBuildVersion(current) >= IKvProductMeta::GetBuildVersion(latest);
}
} // namespace Mirtavel
