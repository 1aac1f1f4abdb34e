#include "KvLocalization.h"

#include "KvGlobals.h"

#include <Mirtavel/IKvFileProvider.h>

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace Mirtavel
{
namespace
{
    // Codes 8 to 10 have no name of their own and probe the English file.
    constexpr int probedCodes = 11;
    constexpr int namedCodes = 8;

    // Every translator ever made. They stay installed until the process ends, so nothing deletes them;
    // a list that is never freed keeps them reachable, so the leak checker does not count them lost.
    std::vector<QTranslator *> &translators()
    {
        static auto *list = new std::vector<QTranslator *>;
        return *list;
    }
} // namespace

std::shared_ptr<IKvLocalization> IKvLocalization::MallocLocalization(
    const std::string &folder, const std::string &module)
{
    return std::make_shared<KvLocalization>(folder, module);
}

std::string IKvLocalization::LanguageNameFromCode(KvLanguageCode code)
{
    return KvGlobals::LanguageDisplayName(code);
}

KvLanguageCode IKvLocalization::LanguageCodeFromName(const std::string &name)
{
    for (int code = 0; code < namedCodes; ++code) {
        if (KvGlobals::LanguageDisplayName(KvLanguageCode(code)) == name)
            return KvLanguageCode(code);
    }
    return KvLanguageCodeEnglish;
}

KvLocalization::KvLocalization(std::string folder, std::string module)
    : m_folder(std::move(folder))
    , m_module(std::move(module))
    , m_translator(new QTranslator)
{
    translators().push_back(m_translator);
    QCoreApplication::installTranslator(m_translator);
}

std::string KvLocalization::CatalogueFilePath(KvLanguageCode code) const
{
    std::string stem = LanguageNameFromCode(code);
    if (!m_module.empty())
        stem += "_" + m_module;
    // The library's separator is "/", so a resource folder (":/Language/Language/") resolves here as it
    // does on Windows.
    return IKvFileProvider::AppendPathComponent(m_folder, stem) + ".qm";
}

void KvLocalization::Load(KvLanguageCode code)
{
    m_code = code;
    // load() first empties the translator: a missing file leaves the module in English.
    (void)m_translator->load(QString::fromStdString(CatalogueFilePath(code)));
}

std::vector<KvLanguageCode> KvLocalization::AvailableLanguageCodes() const
{
    std::vector<KvLanguageCode> codes { KvLanguageCodeEnglish };
    for (int code = 0; code < probedCodes; ++code) {
        if (QFile::exists(QString::fromStdString(CatalogueFilePath(KvLanguageCode(code)))))
            codes.push_back(KvLanguageCode(code));
    }
    return codes;
}

std::vector<std::string> KvLocalization::AvailableLanguageNames() const
{
    std::vector<std::string> names;
    for (KvLanguageCode code : AvailableLanguageCodes())
        names.push_back(LanguageNameFromCode(code));
    return names;
}

std::string KvLocalization::Translate(const std::string &source, const std::string &disambiguation) const
{
    return TranslateInContext(source, std::string(), disambiguation);
}

std::string KvLocalization::TranslateInContext(
    const std::string &source, const std::string &context, const std::string &disambiguation) const
{
    return m_translator->translate(context.c_str(), source.c_str(), disambiguation.c_str(), -1).toStdString();
}
} // namespace Mirtavel
