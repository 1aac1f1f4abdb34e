// The floor of a scan's fixed costs (bench/empty.sh): a program that links the Qt modules the scan engine
// links (Core, Gui, Concurrent, Xml), starts a core application and does nothing else. One object of each
// module is made, so that no linker drops a module the program would not otherwise use.
#include <QCoreApplication>
#include <QDomDocument>
#include <QFutureSynchronizer>
#include <QImage>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QImage image;
    const QDomDocument document;
    QFutureSynchronizer<void> futures;
    return image.isNull() && document.isNull() ? 0 : 1;
}
