/*
 * Brings the program up around its application object and holds a few helpers for the main window.
 * One data folder path is worked out first and handed to the folder, log and crash reporter steps;
 * the style sheet and the language follow once an application object exists. Most outcomes go to
 * the program log, and a failed step does not stop the ones after it. The crash reporter's own
 * messages come back into the same log through sentryLogCallback.
 */
#include "Startup.h"

#include "DescriptorBudget.h"
#include "IKeepAwake.h"
#include "ISystemInfo.h"
#include "LanguageGlobals.h"
#include "MainWindow.h"
#include "QuietImagePlugins.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThreadPool>
#include <QWidget>

#include <cstdio>

#ifndef LV_CRASH_DSN
// Used only when the build has not defined the macro itself.
#define LV_CRASH_DSN ""
#endif

namespace Startup
{
void beforeApplication()
{
    // Before any thread: a scan holds many files and folders open at once.
    DescriptorBudget::raiseDescriptorLimit();
    const QString folder = dataFolder();
    // The order matters: the log and the crash database live in these folders, and
    // startCrashReporter writes its outcome to the log and directs the reporter's messages there.
    makeDataFolders(folder);
    startLog(folder);
    // A damaged picture is logged by its reader, not reported on the terminal by Qt's plug-ins.
    quietImagePlugins();
    startCrashReporter(folder);
}

void prepareApplication(QApplication &app)
{
    MainWindow::prefetchPictures();
    applyStyleSheet(app);
    installSavedLanguage(app);
}

QString dataFolder()
{
    // The generic location does not depend on the application's name, which is not set yet when
    // this first runs. The three parts are filled in by one arg call, so a percent sign in the
    // path is not taken for a placeholder. Callers append names directly and rely on the closing
    // slash.
    return QStringLiteral("%1/%2/%3/")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), appBrand, appDisplayName);
}

void makeDataFolders(const QString &dataFolder)
{
    for (const char *name : { "sentrydb", "Log" }) {
        const QString path = dataFolder + QLatin1String(name);
        if (!QDir(path).exists())
            QDir().mkpath(path);
    }
}

void startLog(const QString &dataFolder)
{
    TLogger::instance().init(dataFolder);
    splog_d(QStringLiteral("[Main]: The program is starting to run "
                           "[%1]..............................................................")
                .arg(appVersion));
}

QString programFolder()
{
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The link target is empty when it cannot be read; the current folder then stands in, and the
    // crash handler is looked for there.
    return program.isEmpty() ? QDir::currentPath() : QFileInfo(program).absolutePath();
}

bool startCrashReporter(const QString &dataFolder)
{
    CrashReporter::Options options;
    options.dsn = QStringLiteral(LV_CRASH_DSN);
    options.databasePath = dataFolder + QStringLiteral("sentrydb");
    options.release = appVersion;
    options.systemCrashReporter = true;
    options.debug = false;
    options.handlerPath = QDir::toNativeSeparators(programFolder() + QStringLiteral("/crashpad_handler"));
    // The reporter calls this with its own messages, so the log has to be running before init.
    options.logger = sentryLogCallback;
    options.loggerData = nullptr;
    // Named once: after midnight a crash still attaches the log of the day the program started.
    options.attachments
        = { dataFolder + QStringLiteral("Log/log_%1.log").arg(QDate::currentDate().toString(Qt::ISODate)) };
    if (!CrashReporter::init(options)) {
        splog_d(QStringLiteral("[Main]: sentry_init failed!"));
        return false;
    }
    splog_d(QStringLiteral("[Main]: sentry SDK initialized successfully"));
    return true;
}

void stopCrashReporter()
{
    CrashReporter::close();
}

void applyStyleSheet(QApplication &app)
{
    QFile file(QStringLiteral(":/resource/Style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Bytes are read as Latin-1, so a character outside ASCII saved as UTF-8 in the sheet would
    // come out as several wrong ones.
    app.setStyleSheet(QString::fromLatin1(file.readAll()));
}

int installSavedLanguage(QCoreApplication &app)
{
    int code = 1;
    {
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName);
        // The default 1 stands in only for a missing entry; a stored text that is not a number
        // gives 0. The code goes to switchLanguage without a range check here.
        code = settings.value(QStringLiteral("Language"), 1).toInt();
    }
    switchLanguage(code);
    // Installed once per application object; a language switch only reloads their contents.
    static QPointer<QCoreApplication> installedIn;
    // The pointer turns null when its application object is destroyed, so a later object gets the
    // translators too, even at the same address.
    if (installedIn != &app) {
        app.installTranslator(&translatorApp);
        app.installTranslator(&translatorQt);
        installedIn = &app;
    }
    return code;
}

std::optional<QPoint> windowPlacement(const QSize &available, const QSize &window)
{
    if (window.height() > available.height() || window.width() > available.width())
        return std::nullopt;
    // A 1200 by 800 window in 1920 by 1040 goes to (360, 120). One exactly as large as the area
    // still fits and goes to (0, 0).
    return QPoint((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
}

void placeAndShow(QWidget &window)
{
    const QRect area = availableScreenArea();
    if (area.isValid()) {
        // Too large for the screen: shrunk and kept inside it rather than hidden away minimised.
        const QSize size = window.size();
        // Negative for a window larger than the area: 1200 by 800 in 1000 by 700 gives (-100,
        // -50), which placeWindow then corrects. Without a valid area the window is shown wherever
        // the system puts it.
        const QPoint centred((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
        placeWindow(window, QRect(windowPlacement(area.size(), size).value_or(centred), size));
    }
    window.show();
}

void requestKeepAwake()
{
    // The desktop shows the reason in its list of what keeps the computer awake.
    const QString reason = QCoreApplication::translate("MainWindow", "Scanning and removing duplicate files");
    // The callback captures nothing, so it may run late without depending on a window that has
    // gone.
    keepAwake().request(appDisplayName, reason, [](const IKeepAwake::Result &result) {
        if (!result.problems.isEmpty())
            splog_d(QStringLiteral("[MainWindows]: Keep awake not granted: %1").arg(result.problems.join("; ")));
    });
}

QStringList systemLines()
{
    // Read once, so the processor and memory lines all describe the same moment. The lines are
    // only returned here; logging them is up to the caller.
    const ProcessorMemoryInfo info = systemInfo().read();
    const QString tag = QStringLiteral("[MainWindows]: ");
    return {
        tag
            + QStringLiteral("Global Thread Pool Max Thread Count: %1")
                  .arg(QThreadPool::globalInstance()->maxThreadCount()),
        tag + QStringLiteral("buildAbi: %1").arg(QSysInfo::buildAbi()),
        tag + QStringLiteral("kernelType: %1").arg(QSysInfo::kernelType()),
        tag + QStringLiteral("kernelVersion: %1").arg(QSysInfo::kernelVersion()),
        tag + QStringLiteral("prettyProductName: %1").arg(QSysInfo::prettyProductName()),
        tag + QStringLiteral("CPU Info: %1").arg(info.cpuName),
        tag + QStringLiteral("CPU Count: %1").arg(info.cpuCount),
        tag + QStringLiteral("CPU Type: %1").arg(info.cpuType),
        tag + QStringLiteral("CPU Level: %1").arg(info.cpuLevel),
        tag + QStringLiteral("CPU Version: %1").arg(info.cpuRevision),
        // The two percent signs stand as the log has always written them.
        tag + QStringLiteral("Memory used (%%): %1").arg(info.memoryLoad),
        tag + QStringLiteral("Memory (MB): %1").arg(info.totalMB),
        tag + QStringLiteral("Available memory (MB): %1").arg(info.availableMB),
    };
}
} // namespace Startup

void sentryLogCallback(CrashReporter::Level, const char *format, va_list args, void *)
{
    // Longer text is cut; the last byte always ends the string.
    char text[1024];
    // A cut can fall inside a multi-byte character; fromUtf8 then puts a replacement character at
    // the end.
    std::vsnprintf(text, sizeof text, format, args);
    splog_d(QStringLiteral("[sentry]: %1").arg(QString::fromUtf8(text)));
}
