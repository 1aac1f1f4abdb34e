// The program opened on a project file, as a user starts it with the project as its first argument: the same
// start-up as the program's main(), then the project is read and the results window loads its groups. Ends once the
// results window has shown the rows of its first group and its exact totals, and prints how long that took and the
// process's peak memory (bench/memory.sh sets it beside the scan's).
//
//   bench_open PROJECT
//
// Runs on the X server of DISPLAY or offscreen (QT_QPA_PLATFORM=offscreen), with the settings and data folders the
// environment gives (bench/memory.sh gives private ones).
#include "MainWindow.h"
#include "ResultForm.h"
#include "Startup.h"
#include "store/TFileData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace
{
long peakRssKiB()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fputs("usage: bench_open PROJECT\n", stderr);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    Startup::beforeApplication();
    QApplication app(argc, argv);
    Startup::prepareApplication(app);

    bool rows = false;
    bool totals = false;
    int code = 0;
    {
        MainWindow window(QCoreApplication::arguments());
        Startup::placeAndShow(window);
        // The results window opens by itself once the project is read; its loading ends with the totals.
        QPointer<ResultForm> results;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (results) {
                if (rows && totals)
                    app.quit();
                return;
            }
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *form = qobject_cast<ResultForm *>(widget)) {
                    results = form;
                    QObject::connect(form, &ResultForm::imageRowsShown, [&] { rows = true; });
                    QObject::connect(form, &ResultForm::selectionTotalsShown, [&] { totals = true; });
                }
            }
        });
        look.start(5);
        code = app.exec();
        Startup::stopCrashReporter();
    }
    std::printf("groups: %d, folder groups: %d\n", TFileData::instance()->fileGroupCount(),
        TFileData::instance()->dirGroupCount());
    std::printf("opened and loaded in %.3f s\n", clock.nsecsElapsed() / 1e9);
    std::printf("peak memory: %.1f MiB\n", peakRssKiB() / 1024.0);
    return code;
}
