// The results window's right pane: the grid, the detail rows and the table with the preview of the chosen
// file. The preview shows the cached thumbnail at once and the full picture when a pool task has read it;
// the task makes a QImage (pixmaps belong to the GUI thread), and while it runs a newer choice waits for it
// (handBack runs the preview's reads one at a time) instead of starting a second read, so only the newest
// choice's picture is shown and the GUI never waits.
#include "ResultForm.h"

#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "ImageLoadTask.h"
#include "ImagingModule.h"
#include "PoolFutures.h"
#include "SharedConstants.h"
#include "TTableViewDelegate.h"

#include <QHeaderView>

void ResultForm::on_btn_right_grid_clicked()
{
    resultform::log(QStringLiteral("on_btn_right_grid_clicked"));
    ui->stackedWidget->setCurrentIndex(0);
    ui->iconView->setViewMode(TImageListView::IconView);
    ui->iconView->setItemSize(ui->horizontalSlider->value());
    // Rows may have left while the detail rows were shown, which keep no sections.
    rebuildSections();
    ui->horizontalSlider->show();
}

void ResultForm::on_btn_right_list_clicked()
{
    resultform::log(QStringLiteral("on_btn_right_list_clicked"));
    ui->stackedWidget->setCurrentIndex(0);
    ui->horizontalSlider->hide();
    ui->iconView->setViewMode(TImageListView::DetailView);
}

void ResultForm::on_btn_right_flow_clicked()
{
    resultform::log(QStringLiteral("on_btn_right_flow_clicked"));
    ui->stackedWidget->setCurrentIndex(1);
    initTableView();
    const QModelIndex chosen = ui->iconView->currentIndex();
    ui->tableView->setCurrentIndex(chosen.isValid() ? imageModel->index(chosen.row(), 0) : imageModel->index(0, 0));
    ui->horizontalSlider->hide();
}

void ResultForm::on_horizontalSlider_valueChanged(int value)
{
    ui->iconView->setItemSize(value);
}

void ResultForm::on_splitter_2_splitterMoved(int, int)
{
    onTableViewSelectChanged();
}

void ResultForm::initTableView()
{
    if (tableReady)
        return;
    resultform::log(QStringLiteral("initTableView"));
    auto *delegate = new TTableViewDelegate(this);
    ui->tableView->setItemDelegate(delegate);
    connect(delegate, &TTableViewDelegate::hideClicked, this, &ResultForm::onBtnHideFileClick);
    connect(delegate, &TTableViewDelegate::openClicked, this, &ResultForm::onBtnOpenFinderClick);

    QTableView *table = ui->tableView;
    table->setShowGrid(false);
    table->setStyleSheet(QStringLiteral("QTableView{outline:none;}"
                                        "QTableView::item:alternate:!selected{background:rgb(233, 248, 254);}"
                                        "QTableView::item{background-color:rgb(255, 255, 255);}"
                                        "QTableView::item:selected{background-color:#0078d7;color:#ffffff;}"));
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);

    QHeaderView *header = table->horizontalHeader();
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color:rgb(205,205,205); padding-left: 4px; "
                                         "border: 0px solid 0; height:28; }"));
    header->hide();
    table->verticalHeader()->hide();
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 40);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    for (int column = 2; column <= 5; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);

    // The view's own bookkeeping of its selection stays; only this window listens in addition.
    disconnect(table->selectionModel(), nullptr, this, nullptr);
    connect(
        table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ResultForm::onTableViewSelectChanged);

    previewWatcher = new pool::FutureWatcher<QImage>(this);
    handBack->drive(previewWatcher, [this](const QImage &image) { showPreviewImage(image); });
    tableReady = true;
}

void ResultForm::onTableViewSelectChanged()
{
    if (!tableReady)
        return;
    const int row = ui->tableView->currentIndex().row();
    if (row < 0)
        return;
    const QModelIndex pathIndex = imageModel->index(row, 1);
    const QString path = pathIndex.data(Qt::DisplayRole).toString();
    if (!pathIndex.isValid() || path.isEmpty())
        return;
    resultform::log(QStringLiteral("onTableViewSelectChanged"));
    const int type = imageModel->index(row, 0).data(TImageModel::TypeRole).toInt();
    const QPixmap cached = imageModel->cachedThumbnail(path);
    if (!cached.isNull() && cached.width() > 0)
        showPreview(cached);
    startPreview(path, type);
    ui->tableView->viewport()->update();
}

void ResultForm::startPreview(const QString &path, int type)
{
    handBack->startOneAtATime(previewWatcher, [path, type] { return loadPreviewImage(path, type); });
}

void ResultForm::showPreviewImage(const QImage &image)
{
    if (!image.isNull())
        showPreview(QPixmap::fromImage(image));
}

void ResultForm::showPreview(const QPixmap &pixmap)
{
    const QSize box = ui->labImage->size();
    if (box.isValid() && !box.isEmpty()) {
        const qreal ratio = ui->labImage->devicePixelRatioF();
        QPixmap scaled = pixmap.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        ui->labImage->setPixmap(scaled);
    } else {
        ui->labImage->setPixmap(pixmap);
    }
    ui->labImage->setAlignment(Qt::AlignCenter);
}

// A pool thread. Through the thumbnails' readers: only a regular file reaches a decoder, so a file that
// became a FIFO since the scan never holds this thread (and the program's exit) waiting for a writer.
QImage ResultForm::loadPreviewImage(const QString &path, int type)
{
    const std::shared_ptr<const IThumbnailReader> reader = defaultThumbnailReader();
    QImage image;
    if (type == CategoryImage) {
        image = reader->readFull(QSize(ImagingModule::boxSide, ImagingModule::boxSide), path);
        if (image.isNull())
            image = reader->readScaled(QSize(256, 256), path);
    }
    if (image.isNull())
        image = reader->fileIcon(path);
    return image;
}
