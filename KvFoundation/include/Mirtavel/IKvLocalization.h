#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// The library's language numbering (the program numbers its languages otherwise and maps them).
enum KvLanguageCode : int32_t {
    KvLanguageCodeEnglish = 0,
    KvLanguageCodeJapanese = 1,
    KvLanguageCodeFrench = 2,
    KvLanguageCodeGerman = 3,
    KvLanguageCodeItalian = 4,
    KvLanguageCodeSpanish = 5,
    KvLanguageCodePortuguese = 6,
    KvLanguageCodeChinese = 7,
};

// One module's translations: a QTranslator installed in the application, loading
// "<folder>/<display name>_<module>.qm" for a language ("Français_BaseService.qm"). English is the
// source language and has no file. The translator stays installed, with what it last loaded, until the
// process ends, also after the catalogue is released. Made, loaded and asked on the GUI thread, after
// the application object exists.
class KVFOUNDATION_EXPORT IKvLocalization
{
public:
    // Loads nothing: the catalogue translates nothing until the first Load.
    static std::shared_ptr<IKvLocalization> MallocLocalization(const std::string &folder, const std::string &module);
    // "English" for a code outside the table.
    static std::string LanguageNameFromCode(KvLanguageCode code);
    // Byte for byte against the display names; English when none matches.
    static KvLanguageCode LanguageCodeFromName(const std::string &name);

    virtual std::string Folder() const = 0;
    // The code of the last Load, also when its file was missing; English before any.
    virtual KvLanguageCode LanguageCode() const = 0;
    virtual std::string LanguageName() const = 0;
    virtual void SetLanguageName(const std::string &name) = 0;
    // A missing or unreadable file leaves the catalogue empty: texts stay in English.
    virtual void Load(KvLanguageCode code) = 0;
    // English first, then every code from 0 to 10 whose file exists (8 to 10 use the English name).
    virtual std::vector<KvLanguageCode> AvailableLanguageCodes() const = 0;
    virtual std::vector<std::string> AvailableLanguageNames() const = 0;
    // "" when the catalogue holds no such text.
    virtual std::string Translate(const std::string &source, const std::string &disambiguation) const = 0;
    virtual std::string TranslateInContext(
        const std::string &source, const std::string &context, const std::string &disambiguation) const = 0;

protected:
    ~IKvLocalization() = default;
};
} // namespace Mirtavel
