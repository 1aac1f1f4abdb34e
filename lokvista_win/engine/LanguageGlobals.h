#pragma once

#include <QString>
#include <QTranslator>

// Filled by switchLanguage and read by the windows; GUI thread only. The shell installs both translators
// into the application once at start-up; later language changes only reload them.
extern QTranslator translatorApp;
extern QTranslator translatorQt;
extern QString noDuplicatesBgName;
extern QString noSelectionBgName;
extern QString noSelectionLiteBgName;
