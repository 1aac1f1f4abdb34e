// The floor the program's start-up is measured against (bench/startup.sh): an empty window of the main
// window's size and nothing else. Built twice: with Qt Widgets alone, and with the program's libraries
// linked in, so that loading them is part of the floor too.
#include <QApplication>
#include <QWidget>

#ifdef LV_BARE_WITH_LIBRARIES
#include "SharedConstants.h"
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(602, 452);
#ifdef LV_BARE_WITH_LIBRARIES
    // One use of the program's code, so the link keeps the libraries it needs.
    window.setWindowTitle(appDisplayName);
#endif
    window.show();
    return app.exec();
}
