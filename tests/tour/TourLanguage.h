#pragma once

#include "LanguageGlobals.h"
#include "SharedHelpers.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

// For the states of a window in another language: the program's and Qt's catalogues of the language, in
// translators of its own ahead of the program's, and the language switch made as the program makes it
// (the localized picture names), for the windows made while the object lives. Everything goes back
// afterwards: its translators out, the program's catalogues to English and the picture names as they were.
namespace Tour
{
class Language
{
public:
    // code: the program's language number (1 English ... 7 Japanese, as in languageTable()).
    explicit Language(int code)
        : m_pictures { noSelectionLiteBgName, noSelectionBgName, noDuplicatesBgName }
    {
        switchLanguage(code);
        const LanguageInfo &language = languageInfo(code);
        const QString folder = QStringLiteral(":/translations/language/");
        (void)m_qt.load(folder + QLatin1String(language.qtTranslation));
        (void)m_app.load(folder + QLatin1String(language.appTranslation));
        QCoreApplication::installTranslator(&m_qt);
        QCoreApplication::installTranslator(&m_app);
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&m_app);
        QCoreApplication::removeTranslator(&m_qt);
        switchLanguage(1);
        noSelectionLiteBgName = m_pictures[0];
        noSelectionBgName = m_pictures[1];
        noDuplicatesBgName = m_pictures[2];
    }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;

private:
    QString m_pictures[3];
    QTranslator m_qt;
    QTranslator m_app;
};
} // namespace Tour
