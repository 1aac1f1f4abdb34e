// The custom view as the results window shows it: the group list, the thumbnail grid, the detail rows,
// the empty grid, a rubber band and both menus, over real files in the state's folder.
#include "../results/ResultsFixtures.h"
#include "LanguageGlobals.h"
#include "SharedHelpers.h"
#include "TImageListView.h"
#include "TImageModel.h"
#include "Tour.h"
#include "TourLanguage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

namespace
{
using resultsfixtures::writeBytes;
using resultsfixtures::writePicture;

// The store's groups: exact copies of a photo, similar images, documents, a folder group and a group of
// 1,500 copies whose counts need the short form.
struct Fixture {
    QString root;
    // The files on disk and the paths in the store are both built through here, so the two agree
    // as long as the same relative name is passed.
    QString at(const QString &name) const { return root + QLatin1Char('/') + name; }

    // Files are written first and the groups that name them are registered afterwards, so the
    // store starts out pointing at real files, apart from the camera copies.
    explicit Fixture(const QString &folder)
        : root(folder)
    {
        const QDateTime base = Tour::fixedTime();
        // The three beach calls differ only in path and date; the sunset calls below also change
        // the number before the date, so those pictures are not copies of one another.
        writePicture(at("Pictures/2025/beach.jpg"), 1600, 1067, 1, base);
        writePicture(at("Pictures/Backup/beach.jpg"), 1600, 1067, 1, base.addDays(3));
        writePicture(at("Downloads/beach (1).jpg"), 1600, 1067, 1, base.addDays(5));
        writePicture(at("Pictures/2025/sunset.jpg"), 1200, 800, 4, base);
        writePicture(at("Pictures/Edits/sunset warm.jpg"), 1200, 800, 5, base.addDays(1));
        writePicture(at("Pictures/Edits/sunset with the long name of an edit exported for printing.jpg"), 1200, 800, 6,
            base.addDays(2));
        writeBytes(at("Documents/report.pdf"), QByteArray(48000, 'r'), base);
        writeBytes(at("Documents/Old/report.pdf"), QByteArray(48000, 'r'), base.addDays(-30));
        // Each folder gets three files of 2,000 bytes, which is where the 3 and 6000 of the
        // HOLIDAY group come from; change them together. The loop variable hides the constructor's
        // parameter, which root has already taken.
        for (const char *folder : { "Holiday", "Holiday copy" }) {
            for (int i = 0; i < 3; ++i)
                writeBytes(at(QString("%1/note%2.txt").arg(folder).arg(i)), QByteArray(2000, 'n'), base);
        }
        // The only camera file that exists on disk. The other 1,499 paths of its group are mere
        // names in the store, which spares writing them.
        writePicture(at("Camera/IMG_0001.jpg"), 800, 600, 7, base);

        TFileData &store = resultsfixtures::emptyStore();
        store.addFileGroup("BEACH", beach());
        // The first path of the group stays unmarked, as in REPORT and CAMERA.
        store.setSelectedFiles("BEACH", { at("Pictures/Backup/beach.jpg"), at("Downloads/beach (1).jpg") });
        store.addFileGroup("SUNSET", sunset());
        store.addFileGroup("REPORT", { at("Documents/report.pdf"), at("Documents/Old/report.pdf") });
        store.setSelectedFiles("REPORT", { at("Documents/Old/report.pdf") });
        store.addDirGroup("HOLIDAY", { { at("Holiday"), 3, 6000 }, { at("Holiday copy"), 3, 6000 } });
        QStringList camera { at("Camera/IMG_0001.jpg") };
        QStringList selected;
        // Runs from 1 to 1499, so with the first path the group has 1,500 entries. Paths 1 to 1199
        // are marked, which leaves 301 unmarked, the original among them.
        for (int i = 1; i < 1500; ++i) {
            camera << at(QString("Camera/copies/IMG_0001 (%1).jpg").arg(i));
            if (i < 1200)
                selected << camera.last();
        }
        store.addFileGroup("CAMERA", camera);
        store.setSelectedFiles("CAMERA", selected);
    }
    // The store is a singleton and would carry the groups into the next state. The states declare
    // the fixture before the model and the view, so both are gone by the time it is cleared.
    ~Fixture() { TFileData::instance()->clear(); }

    QStringList beach() const
    {
        return { at("Pictures/2025/beach.jpg"), at("Pictures/Backup/beach.jpg"), at("Downloads/beach (1).jpg") };
    }
    QStringList sunset() const
    {
        // The last two entries are the written paths with a suffix added, so as they stand they
        // name no file on disk. files() passes the marked path without the suffix.
        return { at("Pictures/2025/sunset.jpg"), at("Pictures/Edits/sunset warm.jpg") + "_simlar_87",
            at("Pictures/Edits/sunset with the long name of an edit exported for printing.jpg") + "_simlar_92" };
    }

    // The grid's rows of the beach and sunset groups, the beach group fully marked.
    QList<ImageItem> files() const
    {
        // Here all three beach files are marked, the first included, unlike in the store. The
        // grid's marks come from this list and not from setSelectedFiles.
        QList<ImageItem> rows = TImageModel::buildImageItems("BEACH", beach(), 0, 1, beach());
        rows += TImageModel::buildImageItems("SUNSET", sunset(), 1, 1, { at("Pictures/Edits/sunset warm.jpg") });
        return rows;
    }
};

// Lets every thumbnail load and the view repaint with it.
void waitForThumbnails(TImageListView &view, const TImageModel &model)
{
    // Ends when nothing is pending or after twenty rounds, whichever comes first, and does not
    // tell the caller which it was.
    for (int round = 0; round < 20; ++round) {
        // repaint() paints at once, where update() would only queue it, so the painting is done
        // before the pools are waited for.
        view.viewport()->repaint();
        resultsfixtures::waitForPools();
        Tour::settle(20);
        if (model.pendingThumbnailCount() == 0)
            break;
    }
    Tour::settle(30);
}

// The model and the view belong to the caller. Rows and sections come from the same list, so the
// sections always match what the model holds.
void showFiles(TImageListView &view, TImageModel &model, const QList<ImageItem> &rows, const QSize &size)
{
    view.resize(size);
    view.setModel(&model);
    view.setViewMode(TImageListView::IconView);
    model.setImages(rows);
    view.setSections(resultsfixtures::sectionsOf(rows));
    view.show();
    Tour::settle();
    // Lays the items out now instead of when Qt gets round to it; the menu states read item and
    // header positions straight after this function.
    view.doItemsLayout();
    waitForThumbnails(view, model);
}

// Once the next popup menu is up, grabs the window with the menu over it and closes the menu. The menu
// is drawn last: it is a window of its own and stands above the view.
void grabNextMenu(QWidget *window, QImage *out)
{
    // On the heap because this function returns before the menu opens. Call it before sending the
    // event that opens the menu, and keep out alive until that event has been handled.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, window, out] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before settling, or another tick could handle the same menu a second time.
        poll->stop();
        // Deleted later, since the timer is still emitting the signal that runs this lambda.
        poll->deleteLater();
        Tour::settle();
        // Both rectangles are in screen coordinates. A frameless 560 x 440 window at (100, 100)
        // and a 250 x 300 menu at (500, 400) give an area of 650 x 600 at (100, 100), with the
        // menu drawn at (400, 300).
        const QRect area = window->frameGeometry() | menu->geometry();
        const QPixmap below = window->grab();
        const QPixmap above = menu->grab();
        const qreal ratio = below.devicePixelRatio();
        // Allocated in device pixels, then given the ratio so that the painter works in logical
        // ones: at a ratio of 2, an area of 650 x 600 takes 1300 x 1200 pixels.
        QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised memory, and the corners covered by neither window nor
        // menu are never painted.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), below);
        painter.drawPixmap(menu->geometry().topLeft() - area.topLeft(), above);
        painter.end();
        *out = image;
        // Closing comes after the copy: it ends the menu, and the caller then reads the image.
        menu->close();
    });
    poll->start();
}
} // namespace

TOUR_STATE(
    "view-compact",
    [](const Tour::Context &ctx) {
        const Fixture fixture(ctx.dataDir);
        TImageModel model(TImageModel::ListView, 50);
        // Reads the groups from the store, so the fixture has to be there first.
        model.loadAllGroups(TImageModel::SortBySelected);
        TImageListView view;
        view.resize(320, 380);
        view.setModel(&model);
        view.setViewMode(TImageListView::CompactView);
        view.show();
        Tour::settle();
        // The row is looked up because the sort order, not the order of insertion, decides where
        // the group stands.
        view.selectionModel()->setCurrentIndex(
            model.index(model.shownGroupRowOf("BEACH"), 0), QItemSelectionModel::ClearAndSelect);
        waitForThumbnails(view, model);
        return Tour::grab(&view);
    },
    true);

TOUR_STATE(
    "view-icon",
    [](const Tour::Context &ctx) {
        const Fixture fixture(ctx.dataDir);
        TImageModel model(TImageModel::IconView, 300);
        TImageListView view;
        showFiles(view, model, fixture.files(), QSize(560, 440));
        return Tour::grab(&view);
    },
    true);

TOUR_STATE(
    "view-detail",
    [](const Tour::Context &ctx) {
        const Fixture fixture(ctx.dataDir);
        TImageModel model(TImageModel::IconView, 300);
        TImageListView view;
        showFiles(view, model, fixture.files(), QSize(760, 640));
        view.setViewMode(TImageListView::DetailView);
        view.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
        // showFiles waited for the icon view only; the detail view and the new current row are
        // painted afresh.
        waitForThumbnails(view, model);
        return Tour::grab(&view);
    },
    true);

TOUR_STATE(
    "view-empty",
    [](const Tour::Context &) {
        // The picture's name comes from the language switch, read once when the view is made; the
        // names go back as they were.
        const QStringList before { noSelectionLiteBgName, noSelectionBgName, noDuplicatesBgName };
        switchLanguage(1);
        // Neither fixture nor images are set, so the model stays empty.
        TImageModel model(TImageModel::IconView, 300);
        TImageListView view;
        noSelectionLiteBgName = before.at(0);
        noSelectionBgName = before.at(1);
        noDuplicatesBgName = before.at(2);
        view.resize(560, 440);
        view.setModel(&model);
        view.setViewMode(TImageListView::IconView);
        return Tour::grab(&view);
    },
    true);

TOUR_STATE("view-icon-rubberband", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    TImageModel model(TImageModel::IconView, 300);
    TImageListView view;
    showFiles(view, model, fixture.files(), QSize(560, 440));
    // A drag from the gap right of the first row down into the second section.
    const QPoint from(view.viewport()->width() - 12, 60);
    const QPoint to(250, 300);
    QMouseEvent press(QEvent::MouseButtonPress, from, view.viewport()->mapToGlobal(from), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &press);
    // A move has no button of its own; the held left button goes in the second button argument,
    // which marks it as a drag.
    QMouseEvent move(
        QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    // Grabbed before the release, while the drag is still on.
    const QImage image = Tour::grab(&view);
    QMouseEvent release(
        QEvent::MouseButtonRelease, to, view.viewport()->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
    return image;
});

TOUR_STATE("view-group-menu", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    TImageModel model(TImageModel::IconView, 300);
    TImageListView view;
    showFiles(view, model, fixture.files(), QSize(560, 440));
    // Section rectangles are in content coordinates, so the scroll offset is taken off to reach
    // the viewport: a top of 400 scrolled by 100 lies at 300.
    const QRect header = view.sectionLayouts().at(1).headerRect.translated(0, -view.verticalScrollBar()->value());
    const QPoint zone(header.right() - 65, header.top() + 15);
    QImage image;
    // Set up before the press, because the menu is handled while the events below are being sent.
    grabNextMenu(&view, &image);
    QMouseEvent press(QEvent::MouseButtonPress, zone, view.viewport()->mapToGlobal(zone), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, zone, view.viewport()->mapToGlobal(zone), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
    return image;
});

namespace
{
QImage itemMenu(const Tour::Context &ctx)
{
    const Fixture fixture(ctx.dataDir);
    TImageModel model(TImageModel::IconView, 300);
    TImageListView view;
    showFiles(view, model, fixture.files(), QSize(560, 440));
    // visualRect() is already in viewport coordinates, so no scroll offset is taken off here.
    const QPoint at = view.visualRect(model.index(1, 0)).center();
    QImage image;
    grabNextMenu(&view, &image);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &event);
    return image;
}
} // namespace

TOUR_STATE("view-item-menu", itemMenu);
TOUR_STATE("view-item-menu-de", [](const Tour::Context &ctx) {
    // Has to live until itemMenu returns, since the view and its menu are both created in there.
    const Tour::Language german(5);
    return itemMenu(ctx);
});
TOUR_STATE("view-item-menu-ja", [](const Tour::Context &ctx) {
    const Tour::Language japanese(7);
    return itemMenu(ctx);
});
