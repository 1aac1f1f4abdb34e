/*
 * Defines the translators and background names that the windows share, empty until switchLanguage
 * fills them.
 */
#include "LanguageGlobals.h"

QTranslator translatorApp;
QTranslator translatorQt;
QString noDuplicatesBgName;
QString noSelectionBgName;
QString noSelectionLiteBgName;
