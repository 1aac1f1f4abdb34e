#include "ResultWindowOpener.h"

#include "ResultForm.h"
#include "SharedConstants.h"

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
    if (screen && screen->availableGeometry().size().boundedTo(window->size()) == window->size()) {
        const QSize stored
            = QSettings(appBrand, appDisplayName).value(QStringLiteral("ResultForm.size"), QSize(800, 578)).toSize();
        window->resize(stored);
        const QRect area = screen->geometry();
        window->move((area.width() - window->width()) / 2, (area.height() - window->height()) / 2);
    } else {
        window->resize(window->sizeHint());
        window->move(0, 0);
    }
    window->show();
    return window;
}
