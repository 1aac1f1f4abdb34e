// The localization manager: the current language lives only in the settings store and is read afresh
// each time; every change tells the listeners twice, first with the old code, then with the new one.
#include "KvLocalizationMgr.h"

#include "KvGlobals.h"

#include <Mirtavel/IKvAppSettings.h>

#include <set>

namespace Mirtavel
{
std::shared_ptr<IKvLocalizationMgr> IKvLocalizationMgr::SharedLocalizationMgr()
{
    std::shared_ptr<IKvLocalizationMgr> &holder = KvGlobals::LocalizationMgrHolder();
    if (!holder)
        holder = std::make_shared<KvLocalizationMgr>();
    return holder;
}

KvLocalizationMgr::KvLocalizationMgr()
{
    const auto store = IKvAppSettings::Shared();
    if (!store->HasKey(KvGlobals::LocalizationCodeKey()))
        store->SetInt(KvLanguageCodeEnglish, KvGlobals::LocalizationCodeKey());
}

std::shared_ptr<IKvLocalization> KvLocalizationMgr::LocalizationAt(int index) const
{
    if (index < 0 || index >= LocalizationCount())
        return nullptr;
    return m_localizations[size_t(index)];
}

void KvLocalizationMgr::RemoveLocalizationAt(int index)
{
    if (index >= 0 && index < LocalizationCount())
        m_localizations.erase(m_localizations.begin() + index);
}

void KvLocalizationMgr::AddLocalization(std::shared_ptr<IKvLocalization> localization)
{
    if (!localization)
        return;
    m_localizations.push_back(localization);
    localization->Load(CurrentLanguageCode());
    NotifyListeners();
}

void KvLocalizationMgr::AddListener(KvLanguageChangeCallback callback, void *owner)
{
    m_listeners.emplace(owner, std::move(callback));
}

void KvLocalizationMgr::AddExtraListener(KvLanguageChangeCallback callback, void *owner)
{
    m_extraListeners.emplace(owner, std::move(callback));
}

KvLanguageCode KvLocalizationMgr::CurrentLanguageCode() const
{
    const auto store = IKvAppSettings::Shared();
    const std::string &key = KvGlobals::LocalizationCodeKey();
    return store->HasKey(key) ? KvLanguageCode(store->GetInt(key)) : KvLanguageCodeEnglish;
}

std::string KvLocalizationMgr::CurrentLanguageName() const
{
    return IKvLocalization::LanguageNameFromCode(CurrentLanguageCode());
}

void KvLocalizationMgr::SetCurrentLanguageCode(KvLanguageCode code)
{
    ChangeLanguage(code, [code](IKvLocalization &localization) { localization.Load(code); });
}

void KvLocalizationMgr::SetCurrentLanguageName(const std::string &name)
{
    ChangeLanguage(IKvLocalization::LanguageCodeFromName(name),
        [&name](IKvLocalization &localization) { localization.SetLanguageName(name); });
}

template <typename LoadStep> void KvLocalizationMgr::ChangeLanguage(KvLanguageCode stored, LoadStep load)
{
    NotifyListeners(); // the store still holds the old code
    for (const auto &localization : std::vector<std::shared_ptr<IKvLocalization>>(m_localizations))
        load(*localization);
    const auto store = IKvAppSettings::Shared();
    store->SetInt(stored, KvGlobals::LocalizationCodeKey());
    store->Save();
    NotifyListeners();
}

void KvLocalizationMgr::NotifyListeners()
{
    // A listener may remove itself or another one while it runs (a window closing in reaction to the
    // change): walk a copy of the owners and look each one up again before calling it.
    std::vector<void *> owners;
    owners.reserve(m_listeners.size());
    for (const auto &entry : m_listeners)
        owners.push_back(entry.first);
    for (void *owner : owners) {
        const auto found = m_listeners.find(owner);
        if (found == m_listeners.end() || !found->second)
            continue;
        const KvLanguageChangeCallback callback = found->second;
        callback(CurrentLanguageCode(), owner);
    }
}

std::vector<KvLanguageCode> KvLocalizationMgr::AvailableLanguageCodes() const
{
    if (m_localizations.empty())
        return {};
    std::vector<KvLanguageCode> codes = m_localizations.front()->AvailableLanguageCodes();
    if (m_localizations.size() == 1)
        return codes; // as the one catalogue gives it, English first
    std::set<KvLanguageCode> merged(codes.begin(), codes.end());
    for (size_t i = 1; i < m_localizations.size(); ++i) {
        for (KvLanguageCode code : m_localizations[i]->AvailableLanguageCodes())
            merged.insert(code);
    }
    return std::vector<KvLanguageCode>(merged.begin(), merged.end());
}

std::vector<std::string> KvLocalizationMgr::AvailableLanguageNames() const
{
    if (m_localizations.empty())
        return {};
    std::vector<std::string> names = m_localizations.front()->AvailableLanguageNames();
    if (m_localizations.size() == 1)
        return names;
    // std::string compares as unsigned bytes: "Português" before "中文" before "日本語".
    std::set<std::string> merged(names.begin(), names.end());
    for (size_t i = 1; i < m_localizations.size(); ++i) {
        for (const std::string &name : m_localizations[i]->AvailableLanguageNames())
            merged.insert(name);
    }
    return std::vector<std::string>(merged.begin(), merged.end());
}

template <typename Answer>
std::string KvLocalizationMgr::FirstTranslation(const std::string &fallback, Answer answer) const
{
    // A catalogue without the text answers "": that is no answer, and the next catalogue is asked.
    for (const auto &localization : m_localizations) {
        std::string text = answer(*localization);
        if (!text.empty() && text != fallback)
            return text;
    }
    return fallback;
}

std::string KvLocalizationMgr::Translate(const std::string &source, const std::string &fallback) const
{
    return FirstTranslation(
        fallback, [&](const IKvLocalization &localization) { return localization.Translate(source, fallback); });
}

std::string KvLocalizationMgr::TranslateInContext(
    const std::string &source, const std::string &context, const std::string &fallback) const
{
    return FirstTranslation(fallback, [&](const IKvLocalization &localization) {
        return localization.TranslateInContext(source, context, fallback);
    });
}
} // namespace Mirtavel
