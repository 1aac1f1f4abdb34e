// The main window's project files: saving, opening, a new scan and the question that protects unsaved results.
#include "MainWindow.h"

#include "FailureText.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>

bool MainWindow::saveProjectDialog()
{
    PxIgnoreListPreferences *preferences = PxPreferences::instance()->ignoreListPreferences;
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowTitle(tr("Save File"));
    dialog.setNameFilter(QStringLiteral("(*.dupproj)"));
    // The dialog adds no suffix by itself, and a file without one would not show under the open filter.
    dialog.setDefaultSuffix(QStringLiteral("dupproj"));
    if (!preferences->SaveFolder.isEmpty()) {
        // The last project's path: a file, whose folder the dialog opens.
        const QFileInfo last(preferences->SaveFolder);
        dialog.setDirectory(last.isDir() ? last.absoluteFilePath() : last.absolutePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    const QString path = dialog.selectedFiles().constFirst();
    preferences->SaveFolder = path;
    TControlUI *controller = TControlUI::instance();
    m_lastSaveFlag = -1;
    controller->saveProject(path);
    controller->openSaveThread.join();
    // The thread's report is queued to the controller, which sets the project path only for a file that
    // is really on disk: deliver it now, so the answer is known before the window may close.
    QCoreApplication::sendPostedEvents(controller, QEvent::MetaCall);
    if (m_lastSaveFlag == 1)
        return true;

    QMessageBox box(QMessageBox::Critical, tr("Save File"),
        tr("The scan results could not be saved to:\n%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Every failure says why; one the save never reported at all says that no cause is known.
    const QString cause = controller->openSaveThread.saveError();
    box.setDetailedText(cause.isEmpty() ? failureText::forUser(0) : cause);
    box.exec();
    return false;
}

void MainWindow::onSaveProjectComplated(int flag)
{
    m_lastSaveFlag = flag;
}

bool MainWindow::openProjectDialog()
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowTitle(tr("Open File"));
    dialog.setNameFilter(QStringLiteral("(*.dupproj)"));
    const QString last = PxPreferences::instance()->ignoreListPreferences->SaveFolder;
    if (!last.isEmpty()) {
        const QFileInfo info(last);
        dialog.setDirectory(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return true;
    if (!discardResults())
        return false;
    openProjectFile(dialog.selectedFiles().constFirst());
    return true;
}

bool MainWindow::openProjectFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    PxPreferences::instance()->ignoreListPreferences->SaveFolder = path;
    m_autoShowResults = true;
    setScanMode(ModeOpeningProject);
    TControlUI *controller = TControlUI::instance();
    if (controller->openSaveThread.openProject(path)) {
        controller->threadStatus = TControlUI::Starting;
        return true;
    }
    // A folder, a FIFO or an unreadable file: no completion will ever come to end mode 5. The box waits
    // for the event loop, so a project named at start-up is refused over the window, not before it shows.
    QTimer::singleShot(0, this, [this, path] { projectOpenFailed(path); });
    return true;
}

void MainWindow::projectOpenFailed(const QString &path)
{
    QMessageBox box(QMessageBox::Critical, tr("Open File"),
        tr("The project file could not be opened:\n%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    // Nothing of a file that could not be read may stay behind as a result.
    TFileData::instance()->clear();
    resetToFolderPage();
}

void MainWindow::onOpenProjectProcess(double cur, double total)
{
    // An empty file reports nothing to count.
    if (total <= 0)
        return;
    onProcessChange(cur * 100.0 / total);
}

void MainWindow::onProjectOpenComplated(int flag, int files, qlonglong size, qlonglong scanFiles, QString scanTime)
{
    TControlUI *controller = TControlUI::instance();
    if (flag != 1) {
        // The store stays empty for a file that could not be read: that is no scan that found nothing.
        projectOpenFailed(controller->openSaveThread.openPath);
        return;
    }
    ui->stackedWidget->setCurrentIndex(1);
    // Older project files carry no scanned-file count.
    if (scanFiles > 0)
        ui->lab_fileNumber->setText(QStringLiteral("%1").arg(scanFiles));
    else
        ui->lab_fileNumber->setText(QFileInfo(controller->projectPath).completeBaseName());
    ui->lab_findTime->setText(scanTime);
    onItemFound(files, size);
    setScanMode(ModeFinished);
    if (TFileData::instance()->hasResults()) {
        setResultState(ResultsReady);
        showResultWindow();
        m_autoShowResults = false;
    } else {
        m_resultState = NothingFound;
        ui->stackedWidget->setCurrentIndex(2);
        ui->btn_scan->setEnabled(false);
    }
    onProcessChange(100.0);
    tellLeftOut(controller->projectLeftOut);
}

void MainWindow::tellLeftOut(const ProjectLeftOut &leftOut)
{
    if (leftOut.isEmpty())
        return;
    // Opened over the results (or the page that says there are none) without waiting: they are what the user came
    // to see, and the box is read beside them.
    QWidget *over = m_resultWindowOpen && m_resultWindow ? m_resultWindow.data() : this;
    auto *box = new QMessageBox(QMessageBox::Information, tr("Open File"),
        tr("The project was opened without %1 of its entries:").arg(QLocale().toString(leftOut.total())) + "\n\n"
            + QStringLiteral("\u2022 ") + leftOut.forUser().join(QStringLiteral("\n\u2022 ")),
        QMessageBox::Ok, over);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool MainWindow::newScan()
{
    if (!discardResults())
        return false;
    resetToFolderPage();
    return true;
}

void MainWindow::resetToFolderPage()
{
    TControlUI::instance()->projectPath.clear();
    m_autoShowResults = true;
    ui->stackedWidget->setCurrentIndex(0);
    m_resultState = NoResults;
    setScanMode(ModeIdle);
    m_folders.clear();
    m_folderModel->removeRows(0, m_folderModel->rowCount());
    updateFolderCount();
}

bool MainWindow::resultsMayGo(const std::function<void()> &beforeSave)
{
    if (!TFileData::instance()->hasResults() || !TControlUI::instance()->projectPath.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(nullptr, tr("Note"),
        tr("The current scan results have not been saved. Do you want to save the file?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::No)
        return true;
    if (answer != QMessageBox::Yes)
        return false;
    if (beforeSave)
        beforeSave();
    return saveProjectDialog();
}

bool MainWindow::discardResults()
{
    if (!resultsMayGo())
        return false;
    TControlUI::instance()->stop();
    TFileData::instance()->clear();
    return true;
}
