#pragma once

#include "PxPreferencesDialog.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QModelIndexList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <Mirtavel/IKvLocalization.h>

#include <functional>
#include <memory>

namespace Mirtavel
{
class IKvProductMeta;
}

class CListViewDelegate;
struct ProjectLeftOut;
class QAction;
class QMenu;
class QStandardItemModel;

namespace Ui
{
class MainWindow;
}

// The program's first window: frameless, 602 x 452, with the folder page, the scan page and the
// no-duplicates page. It drives the scan controller and opens the results window; the results window and
// this one are never visible together. GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The numbers are what setScanMode and setResultState take and scanMode and resultState give back:
    // callers and tests use them as they stand, so the values never change. There is no mode 3.
    enum ScanMode : int { ModeIdle = 1, ModeScanning = 2, ModeFinished = 4, ModeOpeningProject = 5 };
    enum ResultState : int { NoResults = 0, ResultsReady = 1, NothingFound = 2 };

    explicit MainWindow(const QStringList &arguments);
    ~MainWindow() override;

    // Starts decoding the folder page's pictures, for main() to call once the application object exists.
    static void prefetchPictures();

    void setScanMode(int mode);
    void setResultState(int state);
    void showResultWindow();
    void updateStatistics();

    int scanMode() const { return m_scanMode; }
    int resultState() const { return m_resultState; }
    bool autoShowResults() const { return m_autoShowResults; }
    bool resultWindowOpen() const { return m_resultWindowOpen; }
    QMenu *systemMenu() const { return m_sysMenu; }
    QMenu *languageMenu() const { return m_languageMenu; }
    // The folders a scan gets, in the order of the list; nested ones are dropped when the scan starts.
    QStringList folders() const { return m_folders; }

    // What the update service asks before it starts an installer: the window goes through its own close
    // path (a running scan stops, unsaved results are asked about); install gets true only once it closed.
    void answerInstallRequest(const std::function<void(bool)> &install);

    // The single entry point for a new folder; refusals show their own box.
    void addFolder(const QString &path);

signals:
    void retranslateSignal();

private slots:
    void on_btn_scan_clicked();
    void on_btn_pre_clicked();
    void on_btn_next_clicked();
    void on_listview_path_indexesMoved(QModelIndexList indexes);
    void on_btn_add_clicked();
    void on_btn_set_clicked();

public slots:
    void setTitle();
    void languageSwitch();
    void retranslate();
    void onResultWindowClose(bool update);
    void deleteSelectPath(QModelIndex index);
    void setPushButtonEnable();
    void onUpdateTimer(QString time);
    void onSystemMenuEvent();
    void onItemFound(int number, qlonglong total);
    void filesCountChange(int fileCount);
    void onProcessChange(double value);
    void allThreadComplate();
    void onProjectOpenComplated(int flag, int files, qlonglong size, qlonglong scanFiles, QString scanTime);
    void onOpenProjectProcess(double cur, double total);
    void onSaveProjectComplated(int flag);
    // The picture module could not be loaded: says so without holding anything up.
    void showImagingUnavailable(const QString &error);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void loadPagePictures(int page);
    void initFolderList();
    // The folder dialog behind the plus button while idle.
    void chooseFolder();
    void updateFolderCount();
    // Moves the folder list's current icon into sight without selecting it.
    void makeCurrent(int row);
    // The list's place and selection mode follow its count; the last icon becomes the current one.
    void placeFolderList();
    // Back to the folders as they were about to be scanned, idle: a stopped scan that found nothing.
    void returnToFolders();
    void startScan();

    void initSystemMenu();
    void retranslateMenu();
    void initLanguageChecks(QMenu *menu);
    void checkLanguageAction(QAction *action);
    // Once: the keep-awake request, the system lines of the log, the hand-over to the product libraries and
    // the crash reporter's user. Runs after the first frame, or sooner for whatever needs them.
    void startServices();
    void queueAfterFirstFrame();
    void initProductServices();
    void applyServiceLanguage(Mirtavel::KvLanguageCode code);
    void registerInstallHandler();
    void setupCrashReporterUser();
    bool openProjectDialog();
    bool openProjectFile(const QString &path);
    // A project that could not be read: the box naming it, then back to an empty folder page.
    void projectOpenFailed(const QString &path);
    // What an opened project left out, by cause, over the window that shows what it opened; nothing when none.
    void tellLeftOut(const ProjectLeftOut &leftOut);
    bool newScan();
    // The one question about results that were neither saved nor opened from a project: true when they may
    // go (nothing to ask, "No", or "Yes" and the project is really saved); beforeSave runs once "Yes" is
    // chosen, before the save dialog.
    bool resultsMayGo(const std::function<void()> &beforeSave = {});
    // Asks before unsaved results go, then stops the scan and empties the store; false when the user keeps
    // them.
    bool discardResults();
    // Back to the empty folder page, as after a new scan.
    void resetToFolderPage();
    // At a scan's end, over whichever window shows its outcome: the files and folders its walk left out because
    // their names are not valid UTF-8, when there are any.
    void tellNamesLeftOut();
    void checkAbnormalExit();
    PxPreferencesDialog &preferencesDialog();
    // True only when the project file is really on disk; a failed write is reported in a box.
    bool saveProjectDialog();

    Ui::MainWindow *ui;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QStringList m_arguments;
    // Built once the window has painted its first frame, or at a click on Settings that comes sooner.
    std::unique_ptr<PxPreferencesDialog> m_prefDialog;
    bool m_afterFirstFrameQueued = false;
    bool m_servicesStarted = false;
    QStringList m_folders;
    QStandardItemModel *m_folderModel = nullptr;
    CListViewDelegate *m_folderDelegate = nullptr;
    int m_resultState = NoResults;
    int m_scanMode = ModeIdle;
    bool m_autoShowResults = true;
    // The running scan was ended by Stop: its completion keeps the percentage reached and, with nothing
    // found, goes back to the folders rather than claim that there are no duplicates.
    bool m_stoppedByUser = false;
    QMenu *m_sysMenu = nullptr;
    QAction *m_actOpenProject = nullptr;
    QAction *m_actSaveProject = nullptr;
    QAction *m_actLanguage = nullptr;
    QAction *m_actShowLog = nullptr;
    QAction *m_actUserGuide = nullptr;
    QAction *m_actFaq = nullptr;
    QAction *m_actSupport = nullptr;
    QAction *m_actCheckUpdates = nullptr;
    QAction *m_actAbout = nullptr;
    QAction *m_actNew = nullptr;
    bool m_resultWindowOpen = false;
    // The results window this one opened, while it exists.
    QPointer<QWidget> m_resultWindow;
    // What the controller's last save reported (1 saved); -1 while none has arrived.
    int m_lastSaveFlag = -1;
    QMenu *m_languageMenu = nullptr;
    std::shared_ptr<Mirtavel::IKvProductMeta> m_productMeta;
};
