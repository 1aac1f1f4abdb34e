#pragma once

#include "CrashReporter.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <optional>

class QApplication;
class QCoreApplication;
class QWidget;

// The program's start-up and shut-down, in the order main() runs them:
//
//   Startup::beforeApplication();               // the data folders, the log, the crash reporter
//   QApplication app(argc, argv);
//   Startup::prepareApplication(app);           // pictures, style sheet, language
//   { MainWindow window(QCoreApplication::arguments());
//     Startup::placeAndShow(window);
//     code = app.exec();
//     Startup::stopCrashReporter(); }           // then the window goes, then the application
namespace Startup
{
// Before any Qt application object exists: the data folders (makeDataFolders), the log (startLog), Qt's image
// plug-ins kept off the terminal, then the crash reporter, so a crash while the application starts is noted too.
void beforeApplication();
// Once the application object exists, before the main window: the folder page's pictures and the form's icons start
// decoding while the rest starts, then the style sheet and the saved language, so the window is built translated.
void prepareApplication(QApplication &app);

// "<generic configuration folder>/Quorix/Quorix Lokvista/", ending in a slash.
QString dataFolder();
// Its "sentrydb" and "Log" folders, with missing parents. A folder that cannot be made is not reported:
// its writers fail on their own.
void makeDataFolders(const QString &dataFolder);
// The program log in "<dataFolder>Log", and the start line with the version.
void startLog(const QString &dataFolder);
// Folder of the running program file; works before the application object exists.
QString programFolder();
// The crash reporter on "<dataFolder>sentrydb", with today's log file as attachment; logs the outcome.
// A failure leaves the program running without crash notes.
bool startCrashReporter(const QString &dataFolder);
void stopCrashReporter();

// ":/resource/Style.qss" as the application's style sheet; without it the default look stays.
void applyStyleSheet(QApplication &app);
// Reads "Language" (default 1), loads its catalogues and the localized picture names (switchLanguage),
// and installs both translators into app the first time; later calls only reload them.
int installSavedLanguage(QCoreApplication &app);

// Where the main window goes on a primary screen with the given available size: centred, measured
// from the origin of the virtual desktop. Empty when the window does not fit.
std::optional<QPoint> windowPlacement(const QSize &available, const QSize &window);
// There where it fits; else shrunk to the available area and kept inside it (placeWindow).
void placeAndShow(QWidget &window);

// The main window's start-up helpers, run once its first frame is drawn.
// Asks the desktop to keep the system and the display awake for the rest of the run; one log line when
// it cannot (no bus, no service, refused). Returns at once.
void requestKeepAwake();
// The machine's lines of the start-up log, in order (thread pool, system, processor, memory).
QStringList systemLines();
} // namespace Startup

// The crash reporter's log lines into the program log as "[sentry]: <text>", cut to 1023 bytes.
void sentryLogCallback(CrashReporter::Level level, const char *format, va_list args, void *userData);
