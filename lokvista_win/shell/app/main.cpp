// Quorix Lokvista: the start-up and shut-down steps in their order; everything else is in lokvista_shell.
#include "FolderDescriptors.h"
#include "MainWindow.h"
#include "QuietImagePlugins.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any thread: a scan holds many files and folders open at once.
    FolderDescriptors::raiseDescriptorLimit();
    const QString dataFolder = Startup::dataFolder();
    Startup::makeDataFolders(dataFolder);
    Startup::startLog(dataFolder);
    // A damaged picture is logged by its reader, not reported on the terminal by Qt's plug-ins.
    quietImagePlugins();
    // Before any Qt application object: a crash while it starts is noted too.
    Startup::startCrashReporter(dataFolder);

    QApplication app(argc, argv);
    // Decoded while the rest starts; image reading needs the application object.
    MainWindow::prefetchPictures();
    Startup::applyStyleSheet(app);
    // Before the window is built, so every text of it is translated from the start.
    Startup::installSavedLanguage(app);

    int code = 0;
    {
        MainWindow window(QCoreApplication::arguments());
        Startup::placeAndShow(window);
        code = app.exec();
        Startup::stopCrashReporter();
    }
    return code;
}
