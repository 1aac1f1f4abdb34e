#pragma once

#include <Mirtavel/IKvLocalization.h>

class QTranslator;

namespace Mirtavel
{
class KvLocalization final : public IKvLocalization
{
public:
    // Makes the translator and installs it in the application.
    KvLocalization(std::string folder, std::string module);
    KvLocalization(const KvLocalization &) = delete;
    KvLocalization &operator=(const KvLocalization &) = delete;

    std::string Folder() const override { return m_folder; }
    KvLanguageCode LanguageCode() const override { return m_code; }
    std::string LanguageName() const override { return LanguageNameFromCode(m_code); }
    void SetLanguageName(const std::string &name) override { Load(LanguageCodeFromName(name)); }
    void Load(KvLanguageCode code) override;
    std::vector<KvLanguageCode> AvailableLanguageCodes() const override;
    std::vector<std::string> AvailableLanguageNames() const override;
    std::string Translate(const std::string &source, const std::string &disambiguation) const override;
    std::string TranslateInContext(
        const std::string &source, const std::string &context, const std::string &disambiguation) const override;

    // "<folder>/<display name>[_<module>].qm"; codes outside the table use the English name.
    std::string CatalogueFilePath(KvLanguageCode code) const;

private:
    std::string m_folder;
    std::string m_module;
    KvLanguageCode m_code = KvLanguageCodeEnglish;
    QTranslator *m_translator; // outlives the catalogue: never removed, never deleted
};
} // namespace Mirtavel
