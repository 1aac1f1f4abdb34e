#include "KvAppSettings.h"

#include "KvGlobals.h"
#include "KvJsonValue.h"
#include "KvKnownFolders.h"
#include "KvPosixFile.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvStringHelper.h>

#include <cstring>

namespace Mirtavel
{
std::shared_ptr<IKvAppSettings> IKvAppSettings::Shared()
{
    std::shared_ptr<IKvAppSettings> &holder = KvGlobals::AppSettingsHolder();
    if (!holder)
        holder = std::make_shared<KvAppSettings>();
    return holder;
}

std::string KvAppSettings::SettingsFilePath()
{
    // Only the environment and /proc are read here: this runs again while the library unloads.
    const std::string base = IKvStringHelper::Trimmed(KvConfigHome());
    const std::string folder = IKvFileProvider::AppendPathComponent(base, IKvFileProvider::GetApplicationName());
    if (!IKvFileProvider::PathFileExist(folder))
        IKvFileProvider::CreateDir(folder);
    return IKvFileProvider::AppendPathComponent(folder, KvGlobals::SettingsFileName());
}

KvAppSettings::KvAppSettings()
{
    // A missing, unreadable or unparsable file gives an empty store; the next write replaces the file.
    m_document = IKvJsonReader::ReadJsonFile(SettingsFilePath(), nullptr);
    if (!m_document)
        m_document = IKvJsonValue::JsonValueNull();
}

KvAppSettings::~KvAppSettings()
{
    try {
        Save();
    } catch (const std::exception &error) {
        IKvLogConfig::Warning("Failed to write the settings at exit: %s", error.what());
    }
}

void KvAppSettings::Save()
{
    const std::string path = SettingsFilePath();
    // A complete new file is renamed over the old one: a crash or a full disk mid-write would otherwise
    // leave an empty or cut file, and the next start would silently lose every setting.
    if (const int error = KvReplaceFileContents(path, m_document->ToJsonString()))
        IKvLogConfig::Warning("Failed to write settings file %s: %s", path.c_str(), std::strerror(error));
}

void KvAppSettings::SetDictionary(std::shared_ptr<IKvDictionary> value, const std::string &key)
{
    if (value)
        m_document->SetJsonValue(key, value->ToJsonValue());
}

std::shared_ptr<IKvDictionary> KvAppSettings::GetDictionary(const std::string &key) const
{
    const auto member = m_document->GetMember(key);
    return member ? IKvDictionary::MallocDictionary(member) : nullptr;
}

void KvAppSettings::SetJsonValue(std::shared_ptr<IKvJsonValue> value)
{
    if (value)
        m_document = value->Clone();
}
} // namespace Mirtavel
