// Runs one whole scan through the scan controller on the folders given, without a window, and prints
// the time of each stage, the files walked, the groups found and the peak memory.
//
//   bench_scan [--method sampled|name|content] [--folders on|off] [--similar on|off] [--hidden on|off]
//              [--json FILE] [--save FILE] [--stop-after SECONDS] [--stop-at-progress PERCENT] FOLDER...
//
// Every other setting comes from the preferences, read from "preferences.cfg" in the data folder as the
// program reads it (nothing is written back); --hidden on includes hidden files and folders, as other
// tools read a tree. With --json the result store is written after the scan;
// with --save the scan is also saved as a project file, through the controller as the program saves it.
// --stop-after presses Stop that long after the start and prints how long stop() blocked; --stop-at-progress
// presses it at the first progress report of at least PERCENT, which lands inside the scan however fast it runs.
// The daily log is written where and as the program writes it, so a run pays what logging costs; its growth
// is printed.

#include "FolderDescriptors.h"
#include "QuietImagePlugins.h"
#include "SharedConstants.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace
{
const char usage[] = "usage: bench_scan [--method sampled|name|content] [--folders on|off] [--similar on|off]\n"
                     "                  [--hidden on|off] [--json FILE] [--save FILE] [--stop-after SECONDS]\n"
                     "                  [--stop-at-progress PERCENT] FOLDER...\n";

long peakRssKiB()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

bool writeJson(const QString &path, int files, const TControlUI::StageTimes &times)
{
    const GroupTables tables = TFileData::instance()->snapshot();
    QJsonArray groups;
    for (auto it = tables.fileGroups.cbegin(); it != tables.fileGroups.cend(); ++it) {
        groups.append(QJsonObject { { "key", it.key() }, { "entries", toArray(it.value()) },
            { "selected", toArray(tables.selection.value(it.key())) } });
    }
    QJsonArray folderGroups;
    const QHash<QString, QStringList> folders = tables.folderPaths();
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        folderGroups.append(QJsonObject { { "key", it.key() }, { "folders", toArray(it.value()) },
            { "selected", toArray(tables.selection.value(it.key())) } });
    }
    const QJsonObject seconds { { "walk", times.walk }, { "match", times.match }, { "folders", times.folders },
        { "similar", times.similar } };
    const QJsonObject root { { "files", files }, { "seconds", seconds }, { "groups", groups },
        { "folderGroups", folderGroups } };
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) > 0 && out.flush();
}

// The program's data folder, as its start-up makes it.
QString dataFolder()
{
    return QStringLiteral("%1/%2/%3/")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), appBrand, appDisplayName);
}

qint64 logBytes(const QString &folder)
{
    qint64 bytes = 0;
    const QFileInfoList logs = QDir(folder + QStringLiteral("Log")).entryInfoList({ "log_*.log" }, QDir::Files);
    for (const QFileInfo &log : logs)
        bytes += log.size();
    return bytes;
}

bool onOff(const QString &text, bool *value)
{
    if (text != QLatin1String("on") && text != QLatin1String("off"))
        return false;
    *value = text == QLatin1String("on");
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    DescriptorBudget::raiseDescriptorLimit(); // as the program does at start
    QCoreApplication app(argc, argv);
    quietImagePlugins(); // as the program: a damaged picture is logged, not printed
    PxPreferences *preferences = PxPreferences::instance();
    QStringList folders;
    QString jsonPath;
    double stopAfter = -1;
    double stopAtProgress = -1;
    QString projectPath;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool flag = false;
        if (arg == QLatin1String("--method") && hasValue) {
            const QString method = args.at(++i);
            if (method == QLatin1String("sampled"))
                preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
            else if (method == QLatin1String("name"))
                preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanName;
            else if (method == QLatin1String("content"))
                preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanAllContent;
            else
                return std::fputs(usage, stderr), 2;
        } else if (arg == QLatin1String("--folders") && hasValue) {
            if (!onOff(args.at(++i), &flag))
                return std::fputs(usage, stderr), 2;
            preferences->selectionPreferences->scanDupDirectory = flag;
        } else if (arg == QLatin1String("--similar") && hasValue) {
            if (!onOff(args.at(++i), &flag))
                return std::fputs(usage, stderr), 2;
            preferences->generalPreferences->hasSimilar = flag;
        } else if (arg == QLatin1String("--hidden") && hasValue) {
            if (!onOff(args.at(++i), &flag))
                return std::fputs(usage, stderr), 2;
            preferences->ignoreListPreferences->HideSystemFile = !flag;
        } else if (arg == QLatin1String("--json") && hasValue) {
            jsonPath = args.at(++i);
        } else if (arg == QLatin1String("--stop-after") && hasValue) {
            bool ok = false;
            stopAfter = args.at(++i).toDouble(&ok);
            if (!ok || stopAfter < 0)
                return std::fputs(usage, stderr), 2;
        } else if (arg == QLatin1String("--stop-at-progress") && hasValue) {
            bool ok = false;
            stopAtProgress = args.at(++i).toDouble(&ok);
            if (!ok || stopAtProgress < 0 || stopAtProgress > 100)
                return std::fputs(usage, stderr), 2;
        } else if (arg == QLatin1String("--save") && hasValue) {
            projectPath = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return std::fputs(usage, stderr), 2;
        } else if (!QFileInfo(arg).isDir()) {
            std::fprintf(stderr, "bench_scan: not a folder: %s\n", qPrintable(arg));
            return 2;
        } else {
            folders << QDir(arg).absolutePath();
        }
    }
    if (folders.isEmpty())
        return std::fputs(usage, stderr), 2;

    const QString data = dataFolder();
    TLogger::instance().init(data);
    splog_d(QStringLiteral("[Main]: The program is starting to run "
                           "[%1]..............................................................")
                .arg(appVersion));
    const qint64 logBefore = logBytes(data);

    TControlUI *controller = TControlUI::instance();
    int duplicates = 0;
    QObject::connect(controller, &TControlUI::onDuplicateItemFound, [&](int number, qint64) { duplicates = number; });
    QObject::connect(controller, &TControlUI::onAllComplate, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    double stopSeconds = -1;
    int stageAtStop = 0;
    const auto pressStop = [&] {
        if (stopSeconds >= 0)
            return;
        QElapsedTimer stopClock;
        stopClock.start();
        stageAtStop = controller->currentStage();
        controller->stop();
        stopSeconds = stopClock.nsecsElapsed() / 1e9;
    };
    if (stopAfter >= 0)
        QTimer::singleShot(int(stopAfter * 1000), controller, pressStop);
    if (stopAtProgress >= 0) {
        QObject::connect(controller, &TControlUI::processChange, controller, [&](double progress) {
            if (progress >= stopAtProgress)
                pressStop();
        });
    }
    QElapsedTimer clock;
    clock.start();
    controller->startScan(folders);
    app.exec();
    const double total = clock.nsecsElapsed() / 1e9;

    const TControlUI::StageTimes times = controller->stageTimes();
    // Counted, not copied: a copy of the store's texts would be the largest thing of the run.
    const int groups = TFileData::instance()->fileGroupCount();
    const int folderGroups = TFileData::instance()->dirGroupCount();
    const char *method[] = { "sampled", "name", "content" };
    std::printf("method: %s, folders %s, similar %s, %d threads\n",
        method[qBound(0, int(preferences->selectionPreferences->scanMethod), 2)],
        preferences->selectionPreferences->scanDupDirectory ? "on" : "off",
        preferences->generalPreferences->hasSimilar ? "on" : "off", QThread::idealThreadCount());
    std::printf("files walked: %d\n", controller->scannedFileCount());
    std::printf("seconds: walk %.3f, match %.3f, folders %.3f, similar %.3f, total %.3f\n", times.walk, times.match,
        times.folders, times.similar, total);
    std::printf("groups: %d, duplicate files: %d, folder groups: %d\n", groups, duplicates, folderGroups);
    std::printf("peak memory: %.1f MiB\n", peakRssKiB() / 1024.0);
    // Every line is flushed as it is written.
    std::printf("log written: %lld bytes\n", static_cast<long long>(logBytes(data) - logBefore));
    if (stopSeconds >= 0)
        std::printf("stop: returned in %.3f s, stage %d\n", stopSeconds, stageAtStop);
    if (!jsonPath.isEmpty() && !writeJson(jsonPath, controller->scannedFileCount(), times)) {
        std::fprintf(stderr, "bench_scan: cannot write %s\n", qPrintable(jsonPath));
        return 1;
    }
    if (!projectPath.isEmpty()) {
        int saved = 0;
        QEventLoop loop;
        QObject::connect(controller, &TControlUI::onSaveProjectComplated, &loop, [&](int flag) {
            saved = flag;
            loop.quit();
        });
        QElapsedTimer saveClock;
        saveClock.start();
        controller->saveProject(projectPath);
        loop.exec();
        if (saved != 1) {
            std::fprintf(stderr, "bench_scan: cannot save the project %s\n", qPrintable(projectPath));
            return 1;
        }
        std::printf("project saved: %s (%.3f s)\n", qPrintable(projectPath), saveClock.nsecsElapsed() / 1e9);
    }
    return 0;
}
