// The main window's project files, system menu, languages and product services.
#include "MainWindow.h"

#include "PxPreferences.h"
#include "TControlUI.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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
    controller->openSaveThread.wait();
    // The thread's report is queued to the controller, which sets the project path only for a file that
    // is really on disk: deliver it now, so the answer is known before the window may close.
    QCoreApplication::sendPostedEvents(controller, QEvent::MetaCall);
    if (m_lastSaveFlag == 1)
        return true;

    QMessageBox box(QMessageBox::Critical, tr("Save File"),
        tr("The scan results could not be saved to:\n%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

void MainWindow::onSaveProjectComplated(int flag)
{
    m_lastSaveFlag = flag;
}

// Built with the system menu, project opening and the product services; until then these leave the
// window as it is.
void MainWindow::initSystemMenu() { }

void MainWindow::initProductServices()
{
    setTitle();
}

void MainWindow::setupCrashReporterUser() { }

bool MainWindow::openProjectFile(const QString &)
{
    return true;
}

bool MainWindow::newScan()
{
    return false;
}

void MainWindow::checkAbnormalExit() { }

void MainWindow::languageSwitch() { }

void MainWindow::retranslate() { }

void MainWindow::onSystemMenuEvent() { }

void MainWindow::onProjectOpenComplated(int, int, qlonglong, qlonglong, QString) { }

void MainWindow::onOpenProjectProcess(double, double) { }
