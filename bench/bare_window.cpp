// The floor the program's start-up is measured against (bench/startup.sh): an empty window of the main
// window's size and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(602, 452);
    window.show();
    return app.exec();
}
