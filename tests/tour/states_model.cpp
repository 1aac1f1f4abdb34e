// The results model's pieces as the window will show them: the file table with its delegate, and the
// icons that stand for files without a picture.
#include "../results/ResultsFixtures.h"
#include "IFileIconSource.h"
#include "ImageLoadTask.h"
#include "TImageModel.h"
#include "TTableViewDelegate.h"
#include "Tour.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

namespace
{
// Two tour states, each turning a small fixed setup into one image: a four-row table drawn through
// the delegate, and a sheet of file icons taken from two icon sources. The rows come from tableRow
// and go into an in-memory model, while writeTheme puts a small icon theme on disk, which has to
// be there before the themed source is made. The two states share no data.
ImageItem tableRow(const QString &path, qint64 size, const QString &date, bool selected)
{
    ImageItem item = resultsfixtures::fileRow(path, "G");
    item.size = size;
    item.date = date;
    item.selected = selected;
    return item;
}

// A one-icon theme in the state's folder: an orange folder, so the picture shows it came from the theme.
QString writeTheme(const QString &root)
{
    QDir().mkpath(root + "/tour/64x64/places");
    // The text may sit in the file's buffer until index is destroyed on return, which is still
    // before the caller hands the root on.
    QFile index(root + "/tour/index.theme");
    if (index.open(QIODevice::WriteOnly))
        index.write("[Icon Theme]\nName=tour\nDirectories=64x64/places\n\n[64x64/places]\nSize=64\nType=Fixed\n");
    QImage folder(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the parts left unpainted need this fill.
    folder.fill(Qt::transparent);
    QPainter p(&folder);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#d9822b"));
    QPainterPath back;
    // The tab (y 8 to 18) overlaps the body (y 12 to 56) between y 12 and 18. The default odd-even
    // rule would leave a hole there, above the front panel that starts at y 20.
    back.setFillRule(Qt::WindingFill);
    back.addRoundedRect(QRectF(4, 12, 56, 44), 4, 4);
    back.addRoundedRect(QRectF(4, 8, 24, 10), 3, 3);
    p.drawPath(back);
    p.setBrush(QColor("#f0a04b"));
    p.drawRoundedRect(QRectF(4, 20, 56, 36), 4, 4);
    p.end();
    folder.save(root + "/tour/64x64/places/folder.png");
    return root;
}
} // namespace

TOUR_STATE("model-table-delegate", [](const Tour::Context &) {
    // Declared before the table so that it outlives it: setModel takes no ownership.
    TImageModel model(TImageModel::IconView, 300);
    model.setImages({ tableRow("/home/anna/Pictures/2025/beach.jpg", 2457600, "2025/08/14 17:32:05", false),
        tableRow("/home/anna/Pictures/Backup/beach (1).jpg", 2457600, "2025/08/20 09:02:44", true),
        tableRow("/home/anna/Downloads/beach copy.jpg", 2457600, "2025/09/01 21:15:10", true),
        tableRow("/media/usb/Photos/beach.jpg", 2457600, "2024/12/24 08:00:00", false) });
    QTableView table;
    auto *delegate = new TTableViewDelegate(&table);
    table.setItemDelegate(delegate);
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.setShowGrid(false);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.verticalHeader()->setDefaultSectionSize(36);
    table.setStyleSheet("QTableView { background: white; border: 1px solid #dcdfe6; }");
    // Set after setModel, since the header has no sections to resize before that. The widths add
    // up to 680.
    const int widths[] = { 40, 330, 80, 150, 40, 40 };
    for (int c = 0; c < 6; ++c)
        table.setColumnWidth(c, widths[c]);
    // Four rows of 36 plus a 1-pixel border above and below give 146. The width of 684 holds the
    // 680 of columns, the two borders and 2 spare pixels, so no scroll bar is needed.
    table.resize(684, 4 * 36 + 2);
    table.show();
    Tour::settle();
    // The reveal button of the second row held down.
    const QRect cell = table.visualRect(model.index(1, 5));
    // visualRect answers in viewport coordinates, so the press goes to the viewport, not the
    // table. No release follows, which keeps the button down for the grab.
    QMouseEvent press(QEvent::MouseButtonPress, cell.center(), table.viewport()->mapToGlobal(cell.center()),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &press);
    return Tour::grab(&table);
});

TOUR_STATE("model-file-icons", [](const Tour::Context &ctx) {
    const QString folder = ctx.dataDir + "/Holiday";
    QDir().mkpath(folder);
    const auto plain = makeFileIconSource(bundledFileIconFallbacks(), QString());
    // writeTheme runs as an argument, so the files exist before the source is made; "tour" matches
    // the folder name under the root it returns.
    const auto themed = makeFileIconSource(bundledFileIconFallbacks(), "tour", { writeTheme(ctx.dataDir + "/icons") });
    struct Tile {
        // Borrowed: plain and themed own the sources and outlive the list.
        const IFileIconSource *source;
        QString path;
        QString caption;
    };
    const QList<Tile> tiles { { plain.get(), folder, "Folder" }, { plain.get(), "/p/beach.jpg", "Image" },
        { plain.get(), "/p/report.pdf", "Document" }, { plain.get(), "/p/song.mp3", "Audio" },
        { plain.get(), "/p/clip.mkv", "Video" }, { plain.get(), "/p/archive.xyz", "Unknown" },
        { themed.get(), folder, "Folder, from the theme" } };
    QWidget sheet;
    sheet.setStyleSheet("QWidget { background: white; } QLabel { color: #5f6b7a; }");
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(18);
    for (int i = 0; i < tiles.size(); ++i) {
        // Created without a parent; addWidget makes the sheet its owner.
        auto *icon = new QLabel;
        icon->setPixmap(QPixmap::fromImage(tiles[i].source->iconOf(tiles[i].path))
                            .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel(tiles[i].caption);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(icon, 0, i);
        grid->addWidget(caption, 1, i);
    }
    return Tour::grab(&sheet);
});
