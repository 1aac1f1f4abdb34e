// The main window's frame: construction, destruction, the title bar and closing.
#include "MainWindow.h"

#include "CListViewDelegate.h"
#include "LanguageGlobals.h"
#include "PagePicture.h"
#include "ResultForm.h"
#include "SharedConstants.h"
#include "Startup.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "module/ImagingLoader.h"
#include "settings/PxPreferences.h"
#include "ui_MainWindow.h"

#include <Mirtavel/IKvProductMeta.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace
{
const QString pageBackground = QStringLiteral(":/resource/folderBrowerBg.png");
const QString dropHintPicture = QStringLiteral(":/resource/loadImage.png");
const QString windowIconPicture = QStringLiteral(":/resource/lokvista32.png");
const QString closePicture = QStringLiteral(":/resource/close.png");
const QString pageUpPicture = QStringLiteral(":/resource/pageUp.png");
const QString pageDownPicture = QStringLiteral(":/resource/pageDown.png");
const QString plusPicture = QStringLiteral(":/resource/button_plus_enable.png");

QIcon iconOf(const QString &path)
{
    return QIcon(QPixmap::fromImage(PagePicture::image(path)));
}
} // namespace

void MainWindow::prefetchPictures()
{
    PagePicture::prefetch(pageBackground);
    // The form's icons are small: the worker of the drop picture, a small one too, decodes them after it.
    PagePicture::prefetch(
        QStringList { dropHintPicture, windowIconPicture, closePicture, pageUpPicture, pageDownPicture, plusPicture });
}

MainWindow::MainWindow(const QStringList &arguments)
    : QMainWindow(nullptr)
    , ui(new Ui::MainWindow)
{
    // The folder page's pictures are decoded while the rest of the window is built.
    auto *background = new PagePicture(pageBackground, this);
    auto *dropHint = new PagePicture(dropHintPicture, this);
    // No system frame, but the task bar can still minimise the window. Set before the window has children:
    // changing the flags later polishes every widget of it again under the style sheet.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint);
    ui->setupUi(this);
    // The form names no icon: decoding them here, and starting the image reader for the first, would hold up
    // the first frame, while main() has them decoded on a worker by now.
    setWindowIcon(iconOf(windowIconPicture));
    ui->btn_close->setIcon(iconOf(closePicture));
    ui->btn_pre->setIcon(iconOf(pageUpPicture));
    ui->btn_next->setIcon(iconOf(pageDownPicture));
    ui->btn_add->setIcon(iconOf(plusPicture));
    background->showOn(ui->lab_scanImgbg);
    background->showOn(ui->lab_scanImgbg_2);
    dropHint->showOn(ui->lab_imgDrag);
    m_arguments = arguments;
    m_dragging = false;

    initFolderList();

    TControlUI *controller = TControlUI::instance();
    connect(controller, &TControlUI::onOpenProjectComplated, this, &MainWindow::onProjectOpenComplated);
    connect(controller, &TControlUI::onOpenProjectProcess, this, &MainWindow::onOpenProjectProcess);
    connect(controller, &TControlUI::onSaveProjectComplated, this, &MainWindow::onSaveProjectComplated);
    connect(controller, &TControlUI::filesScaningChange, this, &MainWindow::filesCountChange);
    connect(controller, &TControlUI::processChange, this, &MainWindow::onProcessChange);
    connect(controller, &TControlUI::onAllComplate, this, &MainWindow::allThreadComplate);
    connect(controller, &TControlUI::onDuplicateItemFound, this, &MainWindow::onItemFound);
    connect(controller, &TControlUI::onUpdateTimer, this, &MainWindow::onUpdateTimer);
    connect(controller, &TControlUI::similarUnavailable, this, &MainWindow::showImagingUnavailable);
    connect(&ImagingLoader::instance(), &ImagingLoader::unavailable, this, &MainWindow::showImagingUnavailable);
    connect(ui->btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btn_minimize, &QPushButton::clicked, this, &QWidget::showMinimized);

    const QRect list = ui->listview_path->geometry();
    ui->listview_path->move(150, list.y());

    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &MainWindow::loadPagePictures);

    initSystemMenu();
    ui->stackedWidget->setCurrentIndex(0);
    updateFolderCount();
    // The title bar is in the first frame, and every QSettings made from here on needs the two names; the
    // rest of the hand-over to the product libraries waits for that frame (startServices).
    QCoreApplication::setOrganizationName(appBrand);
    QCoreApplication::setApplicationName(appDisplayName);
    setTitle();
    setAcceptDrops(true);
    // One not yet built is made in the language of its day.
    connect(this, &MainWindow::retranslateSignal, this, [this] {
        if (m_prefDialog)
            m_prefDialog->retranslate();
    });

    ui->progressBar->setRingWidth(2);
    ui->progressBar->setArcWidth(12);
    ui->progressBar->setDrawingOptions(-1);

    if (m_arguments.size() > 1) {
        // The project's log lines and windows come after the start's, as they always have.
        startServices();
        openProjectFile(m_arguments.at(1));
    }

    // A window that is never drawn (shown minimised, or fully covered) still gets what follows the first
    // frame.
    QTimer::singleShot(1000, this, [this] { queueAfterFirstFrame(); });
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    queueAfterFirstFrame();
}

void MainWindow::queueAfterFirstFrame()
{
    if (m_afterFirstFrameQueued)
        return;
    m_afterFirstFrameQueued = true;
    // Nothing of this shows in the first frame, so the frame does not wait for it. Each is a turn of the
    // event loop of its own, so input that comes in between is not held up by all of them.
    QTimer::singleShot(0, this, [this] { startServices(); });
    // For the windows opened later; this one has its own from the form.
    QTimer::singleShot(
        0, this, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/resource/lokvista128.png"))); });
    QTimer::singleShot(0, this, [this] { checkAbnormalExit(); });
    // Laying out the settings window's three pages takes longer than the rest of this window (a click on
    // Settings that comes sooner builds it then).
    QTimer::singleShot(0, this, [this] { preferencesDialog(); });
}

PxPreferencesDialog &MainWindow::preferencesDialog()
{
    if (!m_prefDialog)
        m_prefDialog = std::make_unique<PxPreferencesDialog>();
    return *m_prefDialog;
}

MainWindow::~MainWindow()
{
    splog_d(QStringLiteral("[MainWindows]: Program is exit........................................................."));

    // Closing one window can delete others (its own dialogs): each is looked at only while it still exists.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : windows) {
        if (!window || window == this || !window->isVisible())
            continue;
        // Its report on closing would show this window again and start a recount for a window that is going.
        disconnect(window, nullptr, this, nullptr);
        window->close();
        // Its deferred deletion would come only if an event loop ran again, and it still uses the preferences
        // deleted below. One that refused to close (a removal running) stops between two files.
        if (auto *results = qobject_cast<ResultForm *>(window.data()))
            delete results;
    }
    if (m_resultWindowOpen)
        QApplication::setQuitOnLastWindowClosed(true);

    // The event loop may have ended without closeEvent (or a project was being opened): a stage or the
    // project thread could still write into the preferences or the store that are about to go, and the
    // picture module, loading since the walk's first picture, logs when it is loaded.
    TControlUI *controller = TControlUI::instance();
    controller->stop();
    controller->openSaveThread.join();
    ImagingLoader::instance().waitForBackgroundLoad();

    // The update service lives on after the window; its handler must not reach a window that is gone.
    if (m_servicesStarted)
        Mirtavel::IKvUpdatesService::Shared()->SetInstallHandler({});

    const QList<QAction *> actions { m_actOpenProject, m_actSaveProject, m_actLanguage, m_actShowLog, m_actUserGuide,
        m_actFaq, m_actSupport, m_actCheckUpdates, m_actAbout, m_actNew };
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        delete *it;
    delete m_sysMenu;

    // Its destructor writes "preferences.cfg" and clears the instance pointer.
    delete PxPreferences::instance();
    delete ui;
}

// The scan and no-duplicates pages' pictures are large: they are decoded when their page first shows, not
// while the program starts.
void MainWindow::loadPagePictures(int page)
{
    if (page == 1 && ui->lag_imgAnimation->pixmap().isNull())
        ui->lag_imgAnimation->setPixmap(QPixmap(QStringLiteral(":/resource/scanAnimationImage.png")));
    if (page != 2)
        return;
    if (ui->label->pixmap().isNull())
        ui->label->setPixmap(QPixmap(QStringLiteral(":/resource/noduplicatesfound_ring_bg.png")));
    if (ui->lab_scanImgbg_3->pixmap().isNull())
        ui->lab_scanImgbg_3->setPixmap(QPixmap::fromImage(QImage(QStringLiteral(":/resource/") + noDuplicatesBgName)));
}

void MainWindow::setTitle()
{
    ui->label_title->setText(QStringLiteral("%1").arg(appDisplayName));
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint offset = event->position().toPoint();
        if (ui->frame_title->frameRect().contains(offset))
            m_dragging = true;
        m_dragOffset = offset;
    }
    event->ignore();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    event->ignore();
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->ignore();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    TControlUI *controller = TControlUI::instance();
    // A scan that ends while the question is open must not open the results window and hide this one, nor
    // may the completion that stopping causes.
    const bool autoShow = m_autoShowResults;
    m_autoShowResults = false;
    // What is saved is what the scan has found when it stops.
    if (!resultsMayGo([controller] { controller->stop(); })) {
        m_autoShowResults = autoShow;
        event->ignore();
        return;
    }
    controller->stop();
    event->accept();
}
