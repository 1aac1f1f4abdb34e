// The results window's overview page: a ring chart of every found file by category, with a legend of counts
// and sizes. The count runs on the pool inside TPieChart; it is started again only after files were hidden,
// ignored or deleted.
#include "ResultForm.h"

#include "ResultForm_p.h"
#include "ui_ResultForm.h"

#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "store/TFileData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>

namespace
{
struct CategoryLook {
    int category;
    const char *name; // also names the legend's labels: "lab_<name in lower case>_num" and "_size"
    QColor colour;
};

// The slices follow the order of the counted result, not this table; a category without an entry
// here gets neither a slice nor legend text.
const CategoryLook categoryLooks[] = {
    { CategoryImage, "Images", QColor(91, 143, 230) },
    { CategoryDocument, "Documents", QColor(241, 161, 85) },
    { CategoryAudio, "Musics", QColor(236, 86, 76) },
    { CategoryVideo, "Videos", QColor(113, 219, 206) },
    { CategoryFolder, "Folder", QColor(250, 223, 98) },
    { CategoryOther, "Others", QColor(155, 155, 155) },
};

// Scans the table and hands back a pointer into it, valid for the program's whole run, or null for
// a category it doesn't list, so the caller must test the result.
const CategoryLook *lookOf(int category)
{
    for (const CategoryLook &look : categoryLooks) {
        if (look.category == category)
            return &look;
    }
    return nullptr;
}
} // namespace

void ResultForm::on_btn_over_clicked()
{
    resultform::log(QStringLiteral("on_btn_over_clicked"));
    if (statisticsStale)
        startAnalytics();
    // The page is shown without waiting for the count; the chart is filled in when the counter
    // reports.
    ui->stackview_main->setCurrentIndex(1);
}

void ResultForm::startAnalytics()
{
    QElapsedTimer timer;
    timer.start();
    resultform::log(QStringLiteral("startAnalytics :%1").arg(TFileData::instance()->keys().size()));
    auto *counter = new TPieChart(this);
    // Connected before the count starts, so its result can't be missed. With the window as
    // context, the lambda is not called once the window is gone. It holds a copy of the timer,
    // already started, so the elapsed time covers the whole count.
    connect(counter, &TPieChart::statsReady, this,
        [this, timer](FileCategoryStatsMap result, int count, qlonglong totalSize) {
            bulidPieChart(result, count, totalSize);
            qDebug() << "统计完成，用时:" << timer.elapsed() << "毫秒";
        });
    counter->startOnStore();
}

// Rebuilds chart and legend from one finished count, so it can run again for each new count.
void ResultForm::bulidPieChart(FileCategoryStatsMap result, int count, qlonglong totalSize)
{
    QChart *chart = ui->chartView->chart();
    ui->chartView->setRenderHint(QPainter::Antialiasing);
    // This also deletes the old series with its slices; without it the new ring would be drawn
    // along with the old one.
    chart->removeAllSeries();
    auto *series = new QPieSeries(chart);
    series->setHoleSize(0.45);
    series->setPieSize(0.8);

    // A category missing from the new result is not visited by the loop below, so its labels are
    // zeroed first or they would keep the previous count's numbers.
    const QList<QLabel *> labels = ui->chatinfo->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->objectName().contains(QLatin1String("num")))
            label->setText(QStringLiteral("0"));
        else if (label->objectName().contains(QLatin1String("size")))
            label->setText(QStringLiteral("0.00MB"));
    }
    ui->lab_all_num->setText(QStringLiteral("%1").arg(count));
    const QString totalText = formatFileSize(totalSize);
    ui->lab_all_size->setText(totalText);
    ui->centerSizeLabel->setText(totalText);

    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        const CategoryLook *look = lookOf(it.key());
        if (!look)
            continue;
        const QString name = QString::fromLatin1(look->name);
        // Converted to float before dividing, as whole numbers would give 0 for any part smaller
        // than the total: 50 of 200 bytes gives 25.0. A total of zero bytes gives 0 instead of a
        // division by zero.
        const float share = totalSize == 0 ? 0.0f : float(it->totalSize) / float(totalSize) * 100.0f;
        const QString sizeText = formatFileSize(it->totalSize);
        auto *slice = new QPieSlice(QStringLiteral("%1  %2").arg(name, sizeText), share);
        slice->setColor(look->colour);
        // "Images" becomes "images", which finds lab_images_num and lab_images_size; a label that
        // isn't found is skipped.
        const QString lower = name.toLower();
        if (auto *number = ui->chatinfo->findChild<QLabel *>(QStringLiteral("lab_%1_num").arg(lower)))
            number->setText(QStringLiteral("%1").arg(it->count));
        if (auto *size = ui->chatinfo->findChild<QLabel *>(QStringLiteral("lab_%1_size").arg(lower)))
            size->setText(sizeText);
        qDebug() << name << lower;
        // The series takes ownership of the slice, as the chart does of the series below.
        series->append(slice);
    }
    chart->addSeries(series);
    chart->setBackgroundVisible(false);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::AllAnimations);
    // Cleared only once the chart is built, so reopening the page then shows it without another
    // count until a removal sets the flag again.
    statisticsStale = false;
}
