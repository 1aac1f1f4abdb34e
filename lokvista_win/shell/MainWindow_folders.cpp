// The main window's folder list: adding by dialog or drop, the folder rules, arrows, counter and the
// hand-over to the scan.
#include "MainWindow.h"

#include "CListViewDelegate.h"
#include "ImageLoadTask.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace
{
const int displayNameLength = 12;

QString displayNameOf(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // A root has no file name of its own.
    if (name.isEmpty())
        name = path;
    // Counted in characters as a person sees them: a cut inside an emoji or before a combining mark would
    // leave half a character, drawn as a box or a question mark.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int seen = 0;
    while (seen < displayNameLength && graphemes.toNextBoundary() >= 0)
        ++seen;
    return seen < displayNameLength ? name : name.left(graphemes.position());
}

bool isExistingFolder(const QUrl &url)
{
    const QString path = url.toLocalFile();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void showInfo(const char *text)
{
    QMessageBox::information(nullptr, QCoreApplication::translate("GLanguage", "info"),
        QCoreApplication::translate("GLanguage", text), QMessageBox::Ok);
}
} // namespace

void MainWindow::initFolderList()
{
    m_folderDelegate = new CListViewDelegate(this);
    m_folderModel = new QStandardItemModel(this);
    QListView *view = ui->listview_path;
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(80, 80));
    view->setSpacing(5);
    view->setItemDelegate(m_folderDelegate);
    view->setModel(m_folderModel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(false);
    view->setWrapping(false);
    view->setFlow(QListView::LeftToRight);
    // The delegate draws the clear button only for the item under the pointer, which the view knows from hover
    // events alone; a style turns them on for item views only in some cases (a :hover rule of the style sheet,
    // some platform styles), so the list asks for them itself.
    view->viewport()->setAttribute(Qt::WA_Hover);
    connect(m_folderDelegate, &CListViewDelegate::deleteItem, this, &MainWindow::deleteSelectPath);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::setPushButtonEnable);
}

void MainWindow::addFolder(const QString &path)
{
    // The folder itself or one above it is already chosen. A folder above a chosen one is accepted: the
    // one below is dropped when the scan starts.
    QStringList chain;
    collectParentFolders(path, chain);
    for (const QString &entry : std::as_const(chain)) {
        if (m_folders.contains(entry, Qt::CaseSensitive)) {
            showInfo(QT_TRANSLATE_NOOP("GLanguage", "The folder has been added."));
            return;
        }
    }
    const QString root = QDir::rootPath();
    if (path == root || path == root + QStringLiteral("Windows")) {
        showInfo(QT_TRANSLATE_NOOP("GLanguage",
            "To avoid deleting system files, it is not allowed to directly import the whole system disk for "
            "scanning, please import the target folders under the system disk instead."));
        return;
    }

    splog_d(QStringLiteral("[MainWindows]: Add a directory :%1").arg(path));
    PxPreferences::instance()->ignoreListPreferences->OpenFolder = path;
    m_folders.append(path);

    // The icon is made as an image (any thread may); the pixmap only here, on the GUI thread.
    auto *item = new QStandardItem(
        QIcon(QPixmap::fromImage(getFileIcon(QFileInfo(path).absoluteFilePath()))), displayNameOf(path));
    m_folderModel->appendRow(item);
    placeFolderList();
}

void MainWindow::placeFolderList()
{
    const int count = m_folderModel->rowCount();
    const QRect list = ui->listview_path->geometry();
    ui->listview_path->move(count == 1 ? 150 : count == 2 ? 100 : 50, list.y());
    ui->listview_path->setSelectionMode(
        count >= 4 ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    makeCurrent(count - 1);
    updateFolderCount();
}

void MainWindow::returnToFolders()
{
    ui->stackedWidget->setCurrentIndex(0);
    m_resultState = NoResults;
    setScanMode(ModeIdle);
    placeFolderList();
}

void MainWindow::chooseFolder()
{
    QString start = PxPreferences::instance()->ignoreListPreferences->OpenFolder;
    if (start.isEmpty())
        start = QStringLiteral("/");
    const QString folder = QFileDialog::getExistingDirectory(
        this, QCoreApplication::translate("GLanguage", "Select Folder"), start, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        addFolder(folder);
}

void MainWindow::deleteSelectPath(QModelIndex index)
{
    const int row = index.row();
    if (!index.isValid() || row >= m_folderModel->rowCount())
        return;
    m_folderModel->removeRow(row);
    if (row < m_folders.size())
        m_folders.removeAt(row);
    updateFolderCount();
}

void MainWindow::updateFolderCount()
{
    const int count = m_folderModel->rowCount();
    if (count > 0) {
        ui->btn_scan->setEnabled(true);
        ui->lab_imgDrag->hide();
        ui->lab_number->show();
        ui->lab_number->setText(
            QStringLiteral("%1 %2").arg(count).arg(QCoreApplication::translate("GLanguage", "folders added")));
        ui->btn_pre->setVisible(count >= 4);
        ui->btn_next->setVisible(count >= 4);
        setPushButtonEnable();
    } else {
        ui->lab_imgDrag->show();
        ui->btn_next->hide();
        ui->btn_pre->hide();
        ui->lab_number->hide();
        ui->btn_scan->setEnabled(false);
    }
}

void MainWindow::setPushButtonEnable()
{
    const int count = m_folderModel->rowCount();
    const int current = ui->listview_path->currentIndex().row();
    ui->btn_next->setEnabled(current != count - 1);
    ui->btn_pre->setEnabled(current != 0);
}

void MainWindow::on_listview_path_indexesMoved(QModelIndexList)
{
    setPushButtonEnable();
}

// The current icon is the one the arrows start from and the view scrolls to; it is not a choice of the
// user's, so it is never selected (and never highlighted) by this.
void MainWindow::makeCurrent(int row)
{
    ui->listview_path->selectionModel()->setCurrentIndex(m_folderModel->index(row, 0), QItemSelectionModel::NoUpdate);
    setPushButtonEnable();
}

void MainWindow::on_btn_pre_clicked()
{
    const int current = ui->listview_path->currentIndex().row();
    makeCurrent(current > 0 ? current - 1 : current);
}

void MainWindow::on_btn_next_clicked()
{
    const int current = ui->listview_path->currentIndex().row();
    const int last = m_folderModel->rowCount() - 1;
    makeCurrent(current < last ? current + 1 : current);
}

// Folders are linked into the list, never moved or copied: a source that honoured a move would delete
// its originals.
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    event->setDropAction(Qt::LinkAction);
    const QMimeData *data = event->mimeData();
    if (m_scanMode != ModeIdle || !data->hasUrls()) {
        event->ignore();
        return;
    }
    const QList<QUrl> urls = data->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), isExistingFolder))
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasUrls())
        return;
    event->setDropAction(Qt::LinkAction);
    event->accept();
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (isExistingFolder(url))
            addFolder(url.toLocalFile());
    }
}

void MainWindow::startScan()
{
    // A folder inside another chosen folder is noted once per chosen folder above it; erasing the first
    // equal entry for each note still removes it only once.
    QList<QStringList> chains;
    for (const QString &folder : std::as_const(m_folders)) {
        chains.append(QStringList());
        collectParentFolders(folder, chains.last());
    }
    QStringList nested;
    for (int i = 0; i < m_folders.size(); ++i) {
        for (int j = 0; j < m_folders.size(); ++j) {
            if (m_folders.at(i) != m_folders.at(j) && chains.at(j).contains(m_folders.at(i), Qt::CaseSensitive))
                nested.append(m_folders.at(j));
        }
    }
    // The list's rows go with them: a scan stopped before it found anything comes back to this list.
    for (auto it = nested.crbegin(); it != nested.crend(); ++it) {
        const qsizetype row = m_folders.indexOf(*it);
        if (row < 0)
            continue;
        m_folders.removeAt(row);
        m_folderModel->removeRow(int(row));
    }
    TControlUI::instance()->startScan(m_folders);
}
