// Quorix Lokvista: the start-up and shut-down steps in their order; everything else is in lokvista_shell.
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Startup::beforeApplication();
    QApplication app(argc, argv);
    Startup::prepareApplication(app);

    int code = 0;
    {
        MainWindow window(QCoreApplication::arguments());
        Startup::placeAndShow(window);
        code = app.exec();
        Startup::stopCrashReporter();
    }
    return code;
}
