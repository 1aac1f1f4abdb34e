// Idle CPU of every page, as a user leaves the program standing (bench/idle.sh).
//
//   bench_idle [--seconds 10] [--only NAME]
//
// Each page is shown and left alone; the figure is the process's CPU ticks (user + system, from
// /proc/self/stat) over the measured span, and the share of one core they make. The floor is a bare window
// shown in the same run. Pages: the empty folder page, the folder page with a folder, the scan page while
// a scan runs (for reference: it turns its picture), the scan page after the scan ended, the
// no-duplicates page, the settings dialog on each of its tabs, and the results window with one group.
//
// Runs on the X server of DISPLAY (bench/idle.sh starts Xvfb), or offscreen, with private settings folders.
#include "IKeepAwake.h"
#include "MainWindow.h"
#include "PrivateFolders.h"
#include "PxPreferencesDialog.h"
#include "ResultForm.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace
{
class NoKeepAwake final : public IKeepAwake
{
public:
    void request(const QString &, const QString &, const std::function<void(const Result &)> &done) override
    {
        done(Result {});
    }
};

// utime + stime of this process, in clock ticks.
long long cpuTicks()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields.at(11).toLongLong() + fields.at(12).toLongLong(); // fields 14 and 15 of the line
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    QString only;
    int seconds = 10;
};

// The page settles for a second (first paints, deferred loads), then is measured.
void measure(const Figures &figures, const QString &name, const std::function<void()> &show,
    const std::function<void()> &leave = {})
{
    if (!figures.only.isEmpty() && figures.only != name)
        return;
    show();
    spin(1000);
    const long long before = cpuTicks();
    QElapsedTimer clock;
    clock.start();
    spin(figures.seconds * 1000);
    const long long ticks = cpuTicks() - before;
    const double seconds = clock.elapsed() / 1000.0;
    const double share = 100.0 * ticks / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("%-32s %5lld ticks over %.1f s  %6.2f %% of a core\n", qPrintable(name), ticks, seconds, share);
    std::fflush(stdout);
    if (leave)
        leave();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    if (!settings.isValid())
        return 2;
    usePrivateXdgFolders(settings);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ "seconds", "measured span of each page (default 10)", "N", "10" });
    parser.addOption({ "only", "one page only (its name as printed)", "NAME" });
    parser.process(app);
    Figures figures;
    figures.seconds = qMax(1, parser.value("seconds").toInt());
    figures.only = parser.value("only");

    NoKeepAwake keepAwake;
    setKeepAwakeOverride(&keepAwake);
    TLogger::instance().init(settings.filePath("data"));

    {
        QWidget bare;
        bare.resize(602, 452);
        measure(figures, QStringLiteral("floor (bare window)"), [&] { bare.show(); });
    }

    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);

    MainWindow window(QStringList { QStringLiteral("bench_idle") });
    auto *pages = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    if (!pages)
        return 2;
    measure(figures, QStringLiteral("folder page, empty"), [&] { window.show(); });
    measure(figures, QStringLiteral("folder page, 1 folder"), [&] { window.addFolder(folder); });
    // The scan page as a scan leaves it, without a scan's own work in the figure.
    measure(figures, QStringLiteral("scan page, scanning"), [&] {
        window.setScanMode(MainWindow::ModeScanning);
        pages->setCurrentIndex(1);
    });
    measure(figures, QStringLiteral("scan page, scan ended"), [&] {
        window.setScanMode(MainWindow::ModeScanning);
        pages->setCurrentIndex(1);
        window.setScanMode(MainWindow::ModeFinished);
    });
    measure(figures, QStringLiteral("no-duplicates page"), [&] { pages->setCurrentIndex(2); });

    PxPreferencesDialog dialog;
    dialog.loadPreferences(*PxPreferences::instance());
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabPreference"));
    if (!tabs)
        return 2;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        measure(
            figures, QStringLiteral("settings, ") + tabs->tabText(tab).remove(QLatin1Char('&')),
            [&] {
                tabs->setCurrentIndex(tab);
                dialog.show();
            },
            [&] { dialog.hide(); });
    }

    // One group of two copies, as a scan leaves it.
    const QString first = folder + "/a.bin";
    const QString copy = folder + "/b.bin";
    for (const QString &path : { first, copy }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
            return 2;
    }
    TFileData::instance()->addFileGroup(md5HexUpper(first), { first, copy });
    measure(figures, QStringLiteral("results window"), [&] {
        window.setResultState(1);
        window.showResultWindow();
    });

    TControlUI::instance()->stop();
    TControlUI::instance()->openSaveThread.join();
    setKeepAwakeOverride(nullptr);
    return 0;
}
