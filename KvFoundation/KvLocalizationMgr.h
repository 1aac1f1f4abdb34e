/*
 * Puts several translation catalogues behind one manager. Lookups ask the catalogues in turn and
 * stop at the first real answer, and a language change is loaded into each of them. Listeners are
 * keyed by an owner pointer, which is also handed back to the callback.
 */
#pragma once

#include <Mirtavel/IKvLocalizationMgr.h>

#include <map>

namespace Mirtavel
{
class KvLocalizationMgr final : public IKvLocalizationMgr
{
public:
    // Puts English into the settings store when it holds no language yet (not saved).
    KvLocalizationMgr();
    KvLocalizationMgr(const KvLocalizationMgr &) = delete;
    KvLocalizationMgr &operator=(const KvLocalizationMgr &) = delete;

    int LocalizationCount() const override { return int(m_localizations.size()); }
    std::shared_ptr<IKvLocalization> LocalizationAt(int index) const override;
    void RemoveLocalizationAt(int index) override;
    // Ignores null. A new catalogue is loaded with the current language before the listeners are
    // told, so they can already use its texts.
    void AddLocalization(std::shared_ptr<IKvLocalization> localization) override;
    // The first callback of an owner stays: adding another under the same key has no effect until
    // RemoveListener is called.
    void AddListener(KvLanguageChangeCallback callback, void *owner) override;
    void AddExtraListener(KvLanguageChangeCallback callback, void *owner) override;
    void RemoveListener(void *owner) override { m_listeners.erase(owner); }
    void RemoveExtraListener(void *owner) override { m_extraListeners.erase(owner); }
    void RemoveAllListeners() override { m_listeners.clear(); }
    void RemoveAllExtraListeners() override { m_extraListeners.clear(); }
    KvLanguageCode CurrentLanguageCode() const override;
    std::string CurrentLanguageName() const override;
    void SetCurrentLanguageName(const std::string &name) override;
    void SetCurrentLanguageCode(KvLanguageCode code) override;
    std::vector<KvLanguageCode> AvailableLanguageCodes() const override;
    std::vector<std::string> AvailableLanguageNames() const override;
    std::string Translate(const std::string &source, const std::string &fallback) const override;
    std::string TranslateInContext(
        const std::string &source, const std::string &context, const std::string &fallback) const override;

private:
    using Listeners = std::map<void *, KvLanguageChangeCallback>;
    void NotifyListeners();
    // Shared by both language setters, which differ only in the load step. It walks a copy of the
    // list, so a load may add or remove catalogues.
    template <typename LoadStep> void ChangeLanguage(KvLanguageCode stored, LoadStep load);
    // An answer equal to the fallback also counts as none: with fallback "Open", the answers
    // "Open" and "Ouvrir" give "Ouvrir".
    template <typename Answer> std::string FirstTranslation(const std::string &fallback, Answer answer) const;

    std::vector<std::shared_ptr<IKvLocalization>> m_localizations; // in the order they were added
    Listeners m_listeners; // called in ascending order of the owner key
    Listeners m_extraListeners; // never called
};
} // namespace Mirtavel
