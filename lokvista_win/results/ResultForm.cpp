// The results window: construction, the window title, the incomplete-scan notice and closing. The other
// concerns are in ResultForm_<concern>.cpp (see the header).
#include "ResultForm.h"

#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "FlatUI.h"
#include "GroupListLoader.h"
#include "SharedConstants.h"
#include "TRoundCornerButton.h"
#include "module/ImagingLoader.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QtCharts/QChart>

#ifndef LV_SUPPORT_ADDRESS
// Must expand to a quoted string, since QStringLiteral builds its data from a literal at compile
// time.
#define LV_SUPPORT_ADDRESS ""
#endif

// The parent argument is ignored, so this is a top-level window that its creator must dispose of.
// groupLoader's initialiser dereferences handBack, so handBack has to be declared before it in the
// class. handBack keeps a reference to closing, not a copy.
ResultForm::ResultForm(QWidget *)
    : QWidget(nullptr)
    , ui(new Ui::ResultForm)
    , groupModel(new TImageModel(TImageModel::ListView, 50))
    , imageModel(new TImageModel(TImageModel::IconView, 300))
    , handBack(std::make_unique<PoolHandBack>(closing))
    , groupLoader(std::make_unique<GroupListLoader>(
          *handBack, resultform::groupLoadLane, [this](const GroupListLoader::Step &step) {
              // The final step carries no rows, and neither does a chunk that failed at its start;
              // the totals and progress are passed on all the same.
              if (!step.rows.isEmpty())
                  groupModel->appendGroups(step.rows);
              onLoadComplated(step.selectedCount, step.selectedSize, step.progress);
          }))
{
    qDebug("start");
    ui->setupUi(this);
    initUI();
    ui->progressBar->hide();
    ui->btn_pause->hide();
    ui->btn_packages->hide();

    ui->listView->setViewMode(TImageListView::CompactView);
    ui->iconView->setViewMode(TImageListView::IconView);
    ui->listView->setModel(groupModel);
    ui->iconView->setModel(imageModel);
    // Both views show the one imageModel, so a change made through either appears in the other.
    ui->tableView->setModel(imageModel);
    ui->iconView->setCheckEnabled(false);

    connect(imageModel, &TImageModel::onItemSelectedChange, this, &ResultForm::itemCheckedChanged);
    // setModel() gives a view a new selection model, so this connection has to come after it.
    connect(ui->listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ResultForm::groupSelectionChanged);
    connect(ui->iconView, &TImageListView::hideClicked, this, &ResultForm::onBtnHideFileClick);
    connect(ui->iconView, &TImageListView::openClicked, this, &ResultForm::onBtnOpenFinderClick);
    connect(ui->iconView, &TImageListView::deletedClicked, this, &ResultForm::onBtnDeletedClick);
    connect(ui->iconView, &TImageListView::groupIgnore, this, &ResultForm::onMenuIgnoreGroup);
    // Queued, so the handler runs from the event loop, after the view's code that emitted the
    // signal has returned.
    connect(ui->iconView, &TImageListView::groupDeleted, this, &ResultForm::onMenuDeleteGroup, Qt::QueuedConnection);

    ui->lineEdit->addAction(QIcon(QStringLiteral(":/resource/search.png")), QLineEdit::LeadingPosition);
    ui->stackview_main->setCurrentIndex(0);
    ui->frame_top_img->hide();

    initMenu();
    setTitle();
    loadAllGroupsAsync();
    initDelButtonMenu();
    // Deferred until the event loop runs: the notice is modal and would otherwise hold up the
    // constructor.
    QTimer::singleShot(0, this, &ResultForm::showInfoDialog);
}

ResultForm::~ResultForm()
{
    resultform::log(QStringLiteral("~ResultForm()"));
    // No pool result reaches the window from here; handBack cancels the runs not begun when it goes.
    closing = true;
    // Closing is refused while a removal runs; a window destroyed anyway stops it between entries rather
    // than leaving its thread running into a deleted parent.
    if (deletion) {
        // The runner's destructor asks the worker to cancel and joins its thread, so this can wait
        // for the entry in hand. No outcome is delivered.
        deletion.reset();
        setDeleteException(0);
    }
    // Override cursors are stacked for the whole application, so one left behind would outlast
    // this window.
    if (ruleRunning)
        QApplication::restoreOverrideCursor();
    // A copy of the list: deleting an action takes it out of the menu, which would upset a loop
    // over the menu's own list.
    const QList<QAction *> rules = senMenu->actions();
    for (auto it = rules.crbegin(); it != rules.crend(); ++it)
        delete *it;
    const QList<QAction *> shows = filterMenu->actions();
    for (QAction *action : shows)
        delete action;
    ui->chartView->chart()->removeAllSeries();
    delete senMenu;
    delete categoryButtons;
    // The views still exist here; a Qt item view falls back to an empty model when its own is
    // destroyed.
    delete groupModel;
    delete imageModel;
    FlatUI::deleteInstance();
    // Frees only the struct of pointers. The widgets are this window's children and go in the
    // QWidget destructor, so nothing after this may use ui.
    delete ui;
}

void ResultForm::initUI()
{
    ui->btn_over->setRoundedCorners(TRoundCornerButton::AllCorners);
    ui->btn_all->setRoundedCorners(TRoundCornerButton::LeftCorners);
    ui->btn_others->setRoundedCorners(TRoundCornerButton::RightCorners);
    ui->btn_over->update();
    ui->btn_all->update();
    ui->btn_others->update();

    FlatUI *flat = FlatUI::instance();
    flat->setSliderStyle(
        ui->horizontalSlider, QStringLiteral("#d0d0d0"), QStringLiteral("#3b99fc"), QStringLiteral("#3b99fc"));
    flat->setLineEditStyle(ui->lineEdit, 5, 1, QStringLiteral("#DCE4EC"), QStringLiteral("#3498DB"));
    flat->setComboBoxStyle(ui->comboBox, 5, 1, QStringLiteral("#DCE4EC"), QStringLiteral("#3498DB"));
    flat->setProgressBarStyle(ui->progressBar, QStringLiteral("#E8EDF2"), QStringLiteral("#3b99fc"));

    // Has no parent and does not own its buttons, so the destructor deletes the group alone.
    categoryButtons = new QButtonGroup();
    categoryButtons->setExclusive(true);
    for (TRoundCornerButton *button : { ui->btn_over, ui->btn_all, ui->btn_document, ui->btn_image, ui->btn_videos,
             ui->btn_archives, ui->btn_music, ui->btn_others })
        categoryButtons->addButton(button);

    // The #frame selector keeps the border off the widgets inside the frame, which would inherit a
    // plain rule.
    ui->frame->setStyleSheet(
        QStringLiteral("QFrame#frame{border:1px solid #c7c7c7;border-left: 0px ; border-right: 0px; }"));
}

void ResultForm::setTitle()
{
    setWindowTitle(QStringLiteral("%1").arg(appDisplayName));
}

QString ResultForm::supportAddress()
{
    return QStringLiteral(LV_SUPPORT_ADDRESS);
}

// More than a query: it also tells the user. The box runs its own event loop, so the load may
// finish while it is open; the answer is still true and the caller's action has to be started
// again.
bool ResultForm::isStillLoading()
{
    if (isLoaded())
        return false;
    QMessageBox::warning(this, tr("Loading Data"), tr("Data is still loading, please wait..."), QMessageBox::Ok);
    return true;
}

void ResultForm::showInfoDialog()
{
    // Only a similar-image run fills the cache, and only a loaded module has run one.
    const ImagingModule *module = ImagingLoader::instance().loaded();
    if (!module || !module->diskCacheFull())
        return;
    resultform::log(QStringLiteral("****************This scan is incomplete.*****************"));
    reportFeatureUsage(featureIncompleteScan, QString());
    QString text = tr("This scan could not complete the image matching process due to <br>memory and disk space "
                      "limitations. Please delete duplicate files<br>or select fewer folders and try again. Ensure "
                      "at least 1GB of <br>memory and 1GB of free space on the system drive is available. <br>For "
                      "further assistance, contact ");
    // The address is a build setting: shown as text, never as markup.
    const QString address = supportAddress().toHtmlEscaped();
    if (!address.isEmpty())
        text += QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address);
    text += QLatin1Char('.');
    // Without a parent, this stack object cannot also be deleted by the window should that go
    // while exec() runs its event loop.
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(tr("Incomplete scan"));
    box.setTextFormat(Qt::RichText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void ResultForm::on_btnBack_clicked()
{
    // Reached again from the closeEvent that close() below sends: the window reported already.
    if (closing || isDeleting())
        return;
    resultform::log(QStringLiteral("on_btnBack_clicked"));
    // Set before the signal and close(): through handBack's reference every ticket stops being
    // current at once, so a load still running delivers no more chunks and no end.
    closing = true;
    disconnect(ui->btnBack, &QPushButton::clicked, this, &ResultForm::on_btnBack_clicked);
    emit updateWindows(resultsChanged);
    close();
}

void ResultForm::closeEvent(QCloseEvent *event)
{
    // Files are being removed by a thread this window owns: closing now would end it mid-removal.
    if (isDeleting()) {
        resultform::log(QStringLiteral("closeEvent refused: a deletion is running."));
        event->ignore();
        return;
    }
    // Reached only when the close goes ahead, so a refused one saves no size.
    QSettings(appBrand, appDisplayName).setValue(QStringLiteral("ResultForm.size"), size());
    resultform::log(QStringLiteral("closeEvent."));
    // Closing by the window frame has not reported yet and does so here; after the back button,
    // closing is already set and this returns at once.
    on_btnBack_clicked();
    event->accept();
}

void ResultForm::resizeEvent(QResizeEvent *)
{
    // Runs at each resize with no change of selection, so the handler has to bear repeated calls.
    onTableViewSelectChanged();
}
