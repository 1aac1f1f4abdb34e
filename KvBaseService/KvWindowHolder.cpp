#include "KvWindowHolder.h"

#include "KvBaseServiceGlobals.h"

#include <QCoreApplication>
#include <QWidget>

#include <vector>

namespace Mirtavel
{
void KvReleaseWindow(QWidget *window)
{
    if (QCoreApplication::instance()) {
        window->deleteLater();
        return;
    }
    static auto *kept = new std::vector<QWidget *>;
    kept->push_back(window);
}

void KvReleaseWindowsAtQuit(QWidget *window)
{
    // The window is the connection's context: the connection goes with it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
        [] { KvBaseServiceGlobals::ReleaseWindows(); });
}
} // namespace Mirtavel
