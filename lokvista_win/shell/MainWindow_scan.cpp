// The main window's scan states: modes, result states, the scan and plus buttons, progress, completion,
// statistics and the results window.
#include "MainWindow.h"

#include "ResultForm.h"
#include "ResultWindowOpener.h"
#include "SharedHelpers.h"
#include "TPieChart.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <algorithm>

namespace
{
// The plus button while it reads "Stop" or "New Scan"; the stray spaces in the pressed rule are how the
// button has always been styled (the rule matches nothing).
const QString blueButtonStyle = QStringLiteral(
    "\t\tQPushButton#btn_add{\t\t\tcolor: #F0F0F0;\t\t\tpadding: 0px;\t\t\tborder-radius:3px;\t\t\tborder:none;\t\t\t"
    "background: rgb(74, 144, 226);}        QPushButton#btn_add:hover{background: rgb(74,133,226);}        "
    "QPushButton#btn_add:pressed{\t\t\tpadding - right:-1px;               padding - bottom:-1px;        }");

// The plus button's width in the form. The blue style has no padding, so a translation of "Stop" or
// "New Scan" wider than that would run into the button's edges: the button grows to the right instead,
// into the free space before the ring, and goes back to the form's width with its plus icon.
constexpr int plusButtonWidth = 82;
constexpr int blueButtonTextMargin = 8;

void showAsBlueButton(QPushButton *button, const QString &text)
{
    button->setEnabled(true);
    button->setIcon(QIcon());
    button->setText(text);
    button->setStyleSheet(blueButtonStyle);
    const int needed = button->fontMetrics().horizontalAdvance(text) + 2 * blueButtonTextMargin;
    button->resize(std::max(plusButtonWidth, needed), button->height());
}

// The system menu's actions exist once the menu is built.
void enableActions(std::initializer_list<std::pair<QAction *, bool>> states)
{
    for (const auto &[action, on] : states) {
        if (action)
            action->setEnabled(on);
    }
}
} // namespace

static_assert(MainWindow::ModeIdle == 1 && MainWindow::ModeScanning == 2 && MainWindow::ModeFinished == 4
        && MainWindow::ModeOpeningProject == 5,
    "scan modes are set and read as these numbers");
static_assert(MainWindow::NoResults == 0 && MainWindow::ResultsReady == 1 && MainWindow::NothingFound == 2,
    "result states are set and read as these numbers");

void MainWindow::setScanMode(int mode)
{
    m_scanMode = mode;
    switch (mode) {
    case ModeIdle:
        ui->btn_add->setEnabled(true);
        ui->btn_add->setIcon(QIcon(QStringLiteral(":/resource/button_plus_enable.png")));
        ui->btn_add->setText(QString());
        ui->btn_add->setStyleSheet(QString());
        ui->btn_add->resize(plusButtonWidth, ui->btn_add->height());
        ui->btn_scan->setText(tr("Scan"));
        ui->btn_scan->setEnabled(false);
        enableActions(
            { { m_actLanguage, true }, { m_actOpenProject, true }, { m_actSaveProject, false }, { m_actNew, false } });
        ui->progressBar->setValue(0);
        ui->progressBar->update();
        ui->lab_progress->setText(QStringLiteral("0.00%"));
        ui->lab_fileNumber->setText(QStringLiteral("0"));
        ui->lab_findNumber->setText(QStringLiteral("0"));
        ui->lab_findSize->setText(QStringLiteral("0M"));
        break;
    case ModeScanning:
        showAsBlueButton(ui->btn_add, tr("Stop"));
        enableActions({ { m_actLanguage, false }, { m_actOpenProject, false }, { m_actSaveProject, false },
            { m_actNew, false } });
        ui->lag_imgAnimation->setRotating(true);
        break;
    case ModeFinished:
        showAsBlueButton(ui->btn_add, tr("New Scan"));
        if (m_resultState == ResultsReady) {
            ui->btn_scan->setText(tr("Show results"));
            ui->btn_scan->setEnabled(true);
        }
        enableActions(
            { { m_actLanguage, true }, { m_actOpenProject, true }, { m_actSaveProject, true }, { m_actNew, true } });
        ui->lag_imgAnimation->setRotating(false);
        ui->lag_imgAnimation->update();
        break;
    case ModeOpeningProject:
        ui->btn_add->setEnabled(false);
        // The project thread is still filling the store: results shown now would never be refreshed.
        ui->btn_scan->setEnabled(false);
        enableActions({ { m_actOpenProject, false }, { m_actSaveProject, false }, { m_actNew, false } });
        ui->stackedWidget->setCurrentIndex(1);
        ui->progressBar->setValue(0);
        ui->progressBar->update();
        ui->lag_imgAnimation->setRotating(true);
        break;
    default:
        break;
    }
}

void MainWindow::setResultState(int state)
{
    m_resultState = state;
    switch (state) {
    case NoResults:
        ui->btn_scan->setText(tr("Scan"));
        break;
    case ResultsReady:
        ui->btn_scan->setText(tr("Show results"));
        break;
    case NothingFound:
        ui->stackedWidget->setCurrentIndex(2);
        break;
    default:
        return;
    }
    ui->btn_scan->setEnabled(state == ResultsReady);
}

void MainWindow::on_btn_scan_clicked()
{
    if (m_scanMode != ModeIdle) {
        showResultWindow();
        return;
    }
    if (m_folders.isEmpty())
        return;
    m_stoppedByUser = false;
    startScan();
    ui->stackedWidget->setCurrentIndex(1);
    setScanMode(ModeScanning);
    setResultState(NoResults);
}

void MainWindow::on_btn_add_clicked()
{
    switch (m_scanMode) {
    case ModeIdle:
        chooseFolder();
        break;
    case ModeScanning:
        // Returns once the running stage has ended.
        m_stoppedByUser = true;
        TControlUI::instance()->stop();
        setScanMode(ModeFinished);
        break;
    case ModeFinished:
        newScan();
        break;
    default:
        break;
    }
}

// Edits abandoned by Cancel never come back: the working copies are filled again before every showing.
void MainWindow::on_btn_set_clicked()
{
    PxPreferencesDialog &dialog = preferencesDialog();
    dialog.loadPreferences(*PxPreferences::instance());
    dialog.showCentred();
}

void MainWindow::onProcessChange(double value)
{
    ui->lab_progress->setText(QString::number(value, 'f', 2) + QLatin1Char('%'));
    ui->progressBar->setValue(float(value));
    ui->progressBar->update();
}

void MainWindow::onItemFound(int number, qlonglong total)
{
    ui->lab_findNumber->setText(QStringLiteral("%1").arg(number));
    ui->lab_findSize->setText(formatFileSize(total));
}

void MainWindow::filesCountChange(int fileCount)
{
    ui->lab_fileNumber->setText(QStringLiteral("%1").arg(fileCount));
}

void MainWindow::onUpdateTimer(QString time)
{
    ui->lab_findTime->setText(time);
}

void MainWindow::allThreadComplate()
{
    setScanMode(ModeFinished);
    // A stopped scan is not shown as a complete one.
    if (!m_stoppedByUser)
        onProcessChange(100.0);
    TFileData *store = TFileData::instance();
    const bool results = store->hasResults();
    if (results) {
        setResultState(ResultsReady);
        // Folder groups are not in the counts the stages sent: recount everything.
        if (store->dirGroupCount() > 0)
            updateStatistics();
    } else if (m_stoppedByUser) {
        // Not everything was compared: "no duplicates" would be a claim the scan never reached.
        returnToFolders();
    } else {
        m_resultState = NothingFound;
        ui->stackedWidget->setCurrentIndex(2);
        ui->btn_scan->setEnabled(false);
    }
    // Only the first completion after a new scan or an opened project opens the results by itself.
    if (m_autoShowResults && results) {
        showResultWindow();
        m_autoShowResults = false;
    }
    tellNamesLeftOut();
    store->dumpCounts();
}

void MainWindow::tellNamesLeftOut()
{
    const TFileScanner::NamesLeftOut left = TControlUI::instance()->namesLeftOut();
    if (!left.any())
        return;
    QStringList lines;
    if (left.files > 0)
        lines << tr("Files left out because their names are not valid UTF-8: %1").arg(left.files);
    if (left.folders > 0) {
        lines << tr("Folders left out with everything in them, because their names are not valid UTF-8: %1")
                     .arg(left.folders);
    }
    // The results window hides this one when it opens by itself: the note goes over what the user sees.
    QWidget *over = m_resultWindowOpen && m_resultWindow ? m_resultWindow.data() : this;
    auto *box
        = new QMessageBox(QMessageBox::Information, tr("Note"), lines.join(QLatin1Char('\n')), QMessageBox::Ok, over);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::updateStatistics()
{
    auto *chart = new TPieChart(this);
    connect(chart, &TPieChart::statsReady, this,
        [this](FileCategoryStatsMap, int count, qlonglong totalSize) { onItemFound(count, totalSize); });
    chart->startOnStore();
}

void MainWindow::showResultWindow()
{
    if (m_resultWindowOpen)
        return;
    // This window is hidden while the results window is open: the program must outlive that moment.
    QApplication::setQuitOnLastWindowClosed(false);
    hide();
    ResultForm *form = openResultWindow();
    connect(form, &ResultForm::updateWindows, this, &MainWindow::onResultWindowClose);
    m_resultWindow = form;
    m_resultWindowOpen = true;
}

void MainWindow::onResultWindowClose(bool update)
{
    show();
    QApplication::setQuitOnLastWindowClosed(true);
    m_resultWindowOpen = false;
    setTitle();
    if (update)
        updateStatistics();
}

void MainWindow::showImagingUnavailable(const QString &error)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Note"),
        tr("The picture module could not be loaded, so similar images cannot be found and RAW and HEIF "
           "pictures cannot be shown. Everything else works as usual."),
        QMessageBox::Ok, this);
    box->setDetailedText(error);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
