#pragma once

#include <Mirtavel/IKvLocalization.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// Called with the current language and the owner key it was registered under.
using KvLanguageChangeCallback = std::function<void(KvLanguageCode code, void *owner)>;

// The process-wide keeper of the interface language: the catalogues of the modules, the current code in
// the settings store under "KvLocalizationCodeMgrKey", and listeners told of each change. GUI thread
// only, no locks. A listener may add or remove listeners while it is being called.
class KVFOUNDATION_EXPORT IKvLocalizationMgr
{
public:
    static std::shared_ptr<IKvLocalizationMgr> SharedLocalizationMgr();

    virtual int LocalizationCount() const = 0;
    // Null outside 0 to count − 1.
    virtual std::shared_ptr<IKvLocalization> LocalizationAt(int index) const = 0;
    virtual void RemoveLocalizationAt(int index) = 0;
    // Loads the catalogue for the current language at once and calls every listener once.
    virtual void AddLocalization(std::shared_ptr<IKvLocalization> localization) = 0;
    // An owner that already has a listener keeps its first one.
    virtual void AddListener(KvLanguageChangeCallback callback, void *owner) = 0;
    // Kept, never called.
    virtual void AddExtraListener(KvLanguageChangeCallback callback, void *owner) = 0;
    virtual void RemoveListener(void *owner) = 0;
    virtual void RemoveExtraListener(void *owner) = 0;
    virtual void RemoveAllListeners() = 0;
    virtual void RemoveAllExtraListeners() = 0;
    // As stored, also outside the table; English when nothing is stored.
    virtual KvLanguageCode CurrentLanguageCode() const = 0;
    virtual std::string CurrentLanguageName() const = 0;
    virtual void SetCurrentLanguageName(const std::string &name) = 0;
    // Calls every listener with the old code, loads every catalogue, stores and saves the code, then calls
    // every listener with the new one; nothing is skipped when the code is already current.
    virtual void SetCurrentLanguageCode(KvLanguageCode code) = 0;
    // The union over the catalogues, sorted (names by their UTF-8 bytes).
    virtual std::vector<KvLanguageCode> AvailableLanguageCodes() const = 0;
    virtual std::vector<std::string> AvailableLanguageNames() const = 0;
    // The first translation a catalogue has, asked in the order they were added; the fallback when none
    // has one.
    virtual std::string Translate(const std::string &source, const std::string &fallback) const = 0;
    virtual std::string TranslateInContext(
        const std::string &source, const std::string &context, const std::string &fallback) const = 0;

protected:
    ~IKvLocalizationMgr() = default;
};
} // namespace Mirtavel
