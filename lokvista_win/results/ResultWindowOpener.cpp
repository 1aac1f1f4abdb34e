#include "ResultWindowOpener.h"

#include "ResultForm.h"
#include "SharedConstants.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

ResultForm *openResultWindow()
{
    auto *window = new ResultForm();
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QScreen *screen = QGuiApplication::primaryScreen();
    QRect wanted(QPoint(0, 0), window->sizeHint());
    if (screen && screen->availableGeometry().size().boundedTo(window->size()) == window->size()) {
        const QSize stored
            = QSettings(appBrand, appDisplayName).value(QStringLiteral("ResultForm.size"), QSize(800, 578)).toSize();
        // The size the window takes for it, within its own minimum and maximum.
        const QSize size = stored.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
        const QRect area = screen->geometry();
        wanted = QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    }
    // A stored size larger than the screen would put the title bar out of reach while the main window hides.
    placeWindow(*window, wanted);
    window->show();
    return window;
}
