// The results window as a user meets it: empty, loading, the grid, the detail rows, the table with its
// preview, the overview, its three menus, the questions before a removal, a removal under way, a failed one (also
// refused by the trash, in German), and the wait while loading; the overview and the table also in the languages whose
// words fill the category buttons; a similar group of transparent icons in the grid and the preview. Over real files in
// the state's folder; the store is cleared after each state.
#include "../results/ResultsFixtures.h"
#include "BoundName.h"
#include "CustomProgressDialog.h"
#include "ImageCacheManager.h"
#include "LanguageGlobals.h"
#include "ResultForm.h"
#include "SharedHelpers.h"
#include "Tour.h"
#include "TourLanguage.h"
#include "Trash.h"
#include "WalkRecordOf.h"
#include "removal/RemovalLock.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace
{
using resultsfixtures::writeBytes;
using resultsfixtures::writePicture;

// Photos copied between folders, edits of one picture, documents, music, a video and two copied folders.
struct Fixture {
    QString root;
    QString at(const QString &name) const { return root + QLatin1Char('/') + name; }

    explicit Fixture(const QString &folder)
        : root(folder)
    {
        const QDateTime base = Tour::fixedTime();
        TFileData &store = resultsfixtures::emptyStore();
        const char *places[] = { "Pictures/2025", "Pictures/Backup", "Downloads" };
        const char *photos[] = { "beach.jpg", "harbour.jpg", "market.jpg", "mountain lake.jpg", "old town.jpg" };
        int seed = 1;
        for (const char *photo : photos) {
            QStringList copies;
            for (int i = 0; i < 3; ++i) {
                copies << at(QString("%1/%2").arg(places[i], photo));
                writePicture(copies.last(), 1200, 800, seed, base.addDays(i * 2));
            }
            const QString key = QString::fromLatin1(photo).toUpper();
            store.addFileGroup(key, copies);
            store.setSelectedFiles(key, copies.mid(1));
            seed += 3;
        }
        writePicture(at("Pictures/2025/sunset.jpg"), 1200, 800, 20, base);
        writePicture(at("Pictures/Edits/sunset warm.jpg"), 1200, 800, 21, base.addDays(1));
        writePicture(at("Pictures/Edits/sunset, cropped for the printed calendar.jpg"), 1200, 800, 22, base.addDays(2));
        store.addFileGroup("SUNSET",
            { at("Pictures/2025/sunset.jpg"), at("Pictures/Edits/sunset warm.jpg") + "_simlar_87",
                at("Pictures/Edits/sunset, cropped for the printed calendar.jpg") + "_simlar_92" });
        store.setSelectedFiles("SUNSET", { at("Pictures/Edits/sunset warm.jpg") });
        for (const char *name : { "Documents/report.pdf", "Documents/Old/report.pdf" })
            writeBytes(at(name), QByteArray(48000, 'r'), base);
        store.addFileGroup("REPORT", { at("Documents/report.pdf"), at("Documents/Old/report.pdf") });
        store.setSelectedFiles("REPORT", { at("Documents/Old/report.pdf") });
        for (const char *name : { "Music/song.mp3", "Music/Copies/song.mp3" })
            writeBytes(at(name), QByteArray(3200000, 's'), base);
        store.addFileGroup("SONG", { at("Music/song.mp3"), at("Music/Copies/song.mp3") });
        for (const char *name : { "Videos/clip.mp4", "Downloads/clip.mp4" })
            writeBytes(at(name), QByteArray(9000000, 'v'), base);
        store.addFileGroup("CLIP", { at("Videos/clip.mp4"), at("Downloads/clip.mp4") });
        store.setSelectedFiles("CLIP", { at("Downloads/clip.mp4") });
        for (const char *folder : { "Holiday", "Holiday copy" }) {
            for (int i = 0; i < 3; ++i)
                writeBytes(at(QString("%1/note%2.txt").arg(folder).arg(i)), QByteArray(2000, 'n'), base);
        }
        store.addDirGroup("HOLIDAY", { { at("Holiday"), 3, 6000 }, { at("Holiday copy"), 3, 6000 } });
    }
    ~Fixture() { TFileData::instance()->clear(); }
};

// The removal method and the ignore list go back as they were, so one state does not change the next.
struct PreferencesKept {
    PxIgnoreListPreferences *prefs = PxPreferences::instance()->ignoreListPreferences;
    const PxIgnoreListPreferences::PxRemovalMethod method = prefs->RemovealMethod;
    const QStringList ignored = prefs->IgnorePathFile;
    ~PreferencesKept()
    {
        prefs->RemovealMethod = method;
        prefs->IgnorePathFile = ignored;
        prefs->deleteException = 0;
        PxPreferences::instance()->save();
    }
};

template <typename T> T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

void waitForThumbnails(ResultForm &window)
{
    for (int round = 0; round < 20; ++round) {
        window.repaint();
        resultsfixtures::waitForPools();
        Tour::settle(20);
        if (window.imageRows()->pendingThumbnailCount() == 0 && window.groupRows()->pendingThumbnailCount() == 0)
            break;
    }
    Tour::settle(30);
}

// Shown, loaded, the first group's files in the grid with their pictures, the exact totals shown.
void openLoaded(ResultForm &window, const QSize &size = QSize(1100, 680))
{
    bool totals = false;
    const QMetaObject::Connection counted
        = QObject::connect(&window, &ResultForm::selectionTotalsShown, [&totals] { totals = true; });
    window.resize(size);
    window.show();
    for (int i = 0; i < 500 && !(window.isLoaded() && totals && window.imageRows()->rowCount() > 0); ++i)
        Tour::settle(10);
    QObject::disconnect(counted);
    waitForThumbnails(window);
}

// Runs open (which shows a menu or a modal box, at once or later) and grabs what is on screen once it is up;
// closes it after.
QImage grabWhenUp(
    const std::function<void()> &open, const std::function<bool()> &isUp, const std::function<void()> &close)
{
    QImage image;
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !isUp())
            return;
        done = true;
        poll.stop();
        Tour::settle(60);
        image = Tour::grabTopLevels();
        close();
    });
    poll.start();
    open();
    for (int i = 0; i < 1000 && !done; ++i)
        Tour::settle(10);
    return image;
}

QImage grabMenu(QPushButton *button)
{
    return grabWhenUp([button] { button->showMenu(); }, [] { return QApplication::activePopupWidget() != nullptr; },
        [] { QApplication::activePopupWidget()->close(); });
}

QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

QImage grabBox(const std::function<void()> &open)
{
    return grabWhenUp(
        open, [] { return openBox() != nullptr; }, [] { openBox()->reject(); });
}
} // namespace

TOUR_STATE("results-empty", [](const Tour::Context &) {
    resultsfixtures::emptyStore();
    // The empty view's picture is named by the language switch the program makes at start, and read once
    // when the window is made; the names go back as they were.
    const QStringList before { noSelectionLiteBgName, noSelectionBgName, noDuplicatesBgName };
    switchLanguage(1);
    ResultForm window;
    noSelectionLiteBgName = before.at(0);
    noSelectionBgName = before.at(1);
    noDuplicatesBgName = before.at(2);
    window.resize(1000, 620);
    window.show();
    for (int i = 0; i < 200 && !window.isLoaded(); ++i)
        Tour::settle(10);
    return Tour::grab(&window);
});

TOUR_STATE("results-loading", [](const Tour::Context &ctx) {
    // 600 groups: six chunks, so the bar shows; grabbed as the first chunk has come in.
    TFileData &store = resultsfixtures::emptyStore();
    for (int i = 0; i < 600; ++i) {
        const QString name = QString("/notes/note_%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray text(1000 + 37 * i, char('a' + i % 26));
        writeBytes(ctx.dataDir + name, text);
        writeBytes(ctx.dataDir + "/backup" + name, text);
        store.addFileGroup(QString::number(i), { ctx.dataDir + name, ctx.dataDir + "/backup" + name });
        store.setSelectedFiles(QString::number(i), { ctx.dataDir + "/backup" + name });
    }
    ResultForm window;
    window.resize(1000, 620);
    QImage image;
    QObject::connect(child<QProgressBar>(window, "progressBar"), &QProgressBar::valueChanged, &window, [&](int value) {
        if (value > 0 && image.isNull()) {
            // The totals' labels were just set: lay them out, from the labels' frame up to the window, as
            // the next paint would.
            for (int pass = 0; pass < 3; ++pass)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            image = window.grab().toImage();
        }
    });
    window.show();
    for (int i = 0; i < 500 && !window.isLoaded(); ++i)
        Tour::settle(10);
    TFileData::instance()->clear();
    return image;
});

TOUR_STATE(
    "results-grid",
    [](const Tour::Context &ctx) {
        const Fixture fixture(ctx.dataDir);
        ResultForm window;
        openLoaded(window);
        return Tour::grab(&window);
    },
    true);

TOUR_STATE("results-detail", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    child<QPushButton>(window, "btn_right_list")->click();
    waitForThumbnails(window);
    return Tour::grab(&window);
});

namespace
{
QImage tablePreview(const Tour::Context &ctx)
{
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    child<QPushButton>(window, "btn_right_flow")->click();
    auto *preview = child<QLabel>(window, "labImage");
    for (int i = 0; i < 300 && preview->pixmap().isNull(); ++i)
        Tour::settle(10);
    resultsfixtures::waitForPools();
    Tour::settle(100);
    return Tour::grab(&window);
}

QImage overview(const Tour::Context &ctx)
{
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    child<QPushButton>(window, "btn_over")->click();
    auto *images = child<QLabel>(window, "lab_images_size");
    // The form's placeholder, in the window's language.
    const QString processing = QCoreApplication::translate("ResultForm", "Processing...");
    for (int i = 0; i < 300 && images->text() == processing; ++i)
        Tour::settle(10);
    // The ring grows in an animation of about a second.
    Tour::settle(1500);
    return Tour::grab(&window);
}
} // namespace

TOUR_STATE("results-table-preview", tablePreview);
TOUR_STATE("results-table-preview-ja", [](const Tour::Context &ctx) {
    const Tour::Language japanese(7);
    return tablePreview(ctx);
});

TOUR_STATE("results-overview", overview);
TOUR_STATE("results-overview-pt", [](const Tour::Context &ctx) {
    const Tour::Language portuguese(3);
    return overview(ctx);
});

TOUR_STATE("results-rule-menu", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    return grabMenu(child<QPushButton>(window, "btnMenu"));
});

TOUR_STATE("results-filter-menu", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    return grabMenu(child<QPushButton>(window, "btnFilterMenu"));
});

namespace
{
QImage deleteMenu(const Tour::Context &ctx)
{
    const Fixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    auto *button = child<QPushButton>(window, "btn_delete");
    // A press on the arrow part drops the menu down.
    return grabWhenUp(
        [button] {
            const QPointF at(button->width() - 8, button->height() / 2);
            QMouseEvent press(
                QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
        },
        [] { return QApplication::activePopupWidget() != nullptr; },
        [] { QApplication::activePopupWidget()->close(); });
}

QImage confirmTrash(const Tour::Context &ctx)
{
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    ResultForm window;
    openLoaded(window);
    return grabBox([&window] { child<QPushButton>(window, "btn_delete")->click(); });
}
} // namespace

TOUR_STATE("results-delete-menu", deleteMenu);
TOUR_STATE("results-delete-menu-de", [](const Tour::Context &ctx) {
    const Tour::Language german(5);
    return deleteMenu(ctx);
});
TOUR_STATE("results-delete-menu-ja", [](const Tour::Context &ctx) {
    const Tour::Language japanese(7);
    return deleteMenu(ctx);
});

TOUR_STATE("results-confirm-trash", confirmTrash);
TOUR_STATE("results-confirm-trash-de", [](const Tour::Context &ctx) {
    const Tour::Language german(5);
    return confirmTrash(ctx);
});
TOUR_STATE("results-confirm-trash-ja", [](const Tour::Context &ctx) {
    const Tour::Language japanese(7);
    return confirmTrash(ctx);
});

TOUR_STATE("results-confirm-permanent", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::removePermanently;
    ResultForm window;
    openLoaded(window);
    return grabBox([&window] { child<QPushButton>(window, "btn_delete")->click(); });
});

TOUR_STATE("results-deleting", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    kept.prefs->TrashFolder = ctx.dataDir + "/Removed";
    // More files, so the worker is held on its tenth entry while the dialog is grabbed.
    TFileData *store = TFileData::instance();
    QStringList copies;
    for (int i = 0; i < 30; ++i) {
        copies << ctx.dataDir + QString("/Exports/%1/export_%2.png").arg(i % 2 ? "copy" : "original").arg(i / 2);
        writePicture(copies.last(), 320, 200, 40 + i / 2);
    }
    for (int i = 0; i < 15; ++i) {
        store->addFileGroup(QString("EXPORT%1").arg(i), { copies.at(2 * i), copies.at(2 * i + 1) });
        store->setSelectedFiles(QString("EXPORT%1").arg(i), { copies.at(2 * i + 1) });
    }
    ResultForm window;
    openLoaded(window);

    // Something of the worker's thread that holds it while the picture is taken, posted as the removal starts, so
    // the worker meets it at its first pause for events: on its tenth entry, or while it waits for the user's
    // removal lock, which a removal of another process may hold a moment where the build has no lock of the
    // tour's own. There the hold is let go and another one posted, until one meets the removal itself.
    std::atomic<int> entered { 0 };
    std::atomic<bool> letGo { false };
    QSemaphore release;
    QObject holder;
    const auto postHold = [&] {
        QMetaObject::invokeMethod(
            &holder,
            [&] {
                // Once its removal has returned the thread runs only its own event loop, whose end the window
                // waits for: nothing to hold there.
                if (letGo || QThread::currentThread()->loopLevel() > 0)
                    return;
                ++entered;
                release.acquire();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(&window, &ResultForm::deletionStarting, &window, [&] {
        holder.moveToThread(window.findChild<QThread *>());
        postHold();
    });
    const QString deleting = QCoreApplication::translate("CustomProgressDialog", "Deleting, please wait...");
    const auto dialog = [&window] { return window.findChild<CustomProgressDialog *>(); };
    child<QPushButton>(window, "btn_delete")->click();
    QImage image;
    for (int held = 1; image.isNull(); ++held) {
        Tour::waitUntil([&] { return entered == held || !window.isDeleting(); }, 120000);
        if (entered != held) {
            Tour::fail(QStringLiteral("the removal was to be held while it deleted; it %1 after %2 holds")
                           .arg(window.isDeleting() ? "was not held again" : "ended")
                           .arg(held - 1));
            break;
        }
        // The dialog shows what the worker sent before it was held.
        Tour::settle(400);
        if (Tour::failed())
            break;
        if (window.isDeleting() && dialog() && dialog()->isVisible() && dialog()->labelText() == deleting)
            image = Tour::grabTopLevels();
        else
            postHold();
        release.release();
    }
    // At most one hold waits, or is about to: none holds the removal from here on.
    letGo = true;
    release.release();
    Tour::waitUntil([&window] { return !window.isDeleting(); }, 120000);
    return image;
});

namespace
{
// Removing a copy while the lock's name is held (by the caller): its progress dialog, shown at once, says what it
// waits for, in the user's language; the picture is taken once it says one of told, and Cancel ends the wait.
QImage grabWaiting(const Tour::Context &ctx, const QStringList &told)
{
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    ResultForm window;
    openLoaded(window);
    const QString key = window.imageRows()->shownImages().constFirst().groupKey;
    const QString copy = TFileData::instance()->groupFiles(key).at(1);
    window.onBtnDeletedClick(window.imageRows()->index(window.imageRows()->shownImageRowOf(key, copy), 0));
    // The dialog goes with the removal's end: the removal may not end while the name is held here.
    const QPointer<CustomProgressDialog> dialog = window.findChild<CustomProgressDialog *>();
    const auto atTheMoment
        = [&] { return window.isDeleting() && dialog && dialog->isVisible() && told.contains(dialog->labelText()); };
    Tour::waitUntil([&] { return atTheMoment() || !window.isDeleting(); }, 120000);
    Tour::settle(100);
    if (!atTheMoment()) {
        Tour::fail(QStringLiteral("Cancel was to meet the removal waiting for the lock, its dialog saying \"%1\"; saw "
                                  "the removal %2, its dialog %3")
                       .arg(told.join(QStringLiteral("\" or \"")), window.isDeleting() ? "running" : "ended",
                           !dialog                   ? QStringLiteral("gone")
                               : dialog->isVisible() ? "showing \"" + dialog->labelText() + "\""
                                                     : QStringLiteral("hidden")));
        return QImage();
    }
    const QImage image = Tour::grabTopLevels();
    dialog->onCancelClicked();
    Tour::waitUntil([&window] { return !window.isDeleting(); }, 120000);
    return image;
}

QString progressText(const char *source)
{
    return QCoreApplication::translate("CustomProgressDialog", source);
}
} // namespace

// Another removal runs (another window of the program): the dialog names its user and process.
TOUR_STATE("results-delete-waiting-de", [](const Tour::Context &ctx) {
    const Tour::Language german(5);
    // Without test hooks the lock is the computer's one, which a test of the same run may hold a while.
    RemovalLock other;
    RemovalLock::State taken = RemovalLock::Busy;
    Tour::waitUntil([&] { return (taken = other.tryTake()) != RemovalLock::Busy; }, 120000);
    if (taken != RemovalLock::Held) {
        Tour::fail(QStringLiteral("the removal was to wait for the tour's hold of the removal lock, which the tour "
                                  "could not take (state %1 of RemovalLock)")
                       .arg(taken));
        return QImage();
    }
    return grabWaiting(ctx,
        { progressText("Waiting for the removal of user id %1 (process %2) to finish...")
                .arg(QString::number(::geteuid()), QString::number(::getpid())) });
});

// A socket that is no removal holds the lock's name (bound, not listening): once that has lasted, the dialog says
// so, with the name and its owner where the system tells it.
TOUR_STATE("results-delete-not-a-removal", [](const Tour::Context &ctx) {
    Fd squatter;
    Tour::waitUntil([&] { return (squatter = bindAbstractName(RemovalLock::socketName())).isOpen(); }, 120000);
    if (!squatter.isOpen()) {
        Tour::fail(
            QStringLiteral("the tour could not bind the removal lock's name %1").arg(RemovalLock::displayName()));
        return QImage();
    }
    const QString name = RemovalLock::displayName();
    return grabWaiting(ctx,
        { progressText("The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a "
                       "removal of this program. Waiting for it to let go...")
                .arg(name, QString::number(::geteuid())),
            progressText("The removal lock %1 is held by a socket that does not listen: it is not a removal of "
                         "this program. Waiting for it to let go...")
                .arg(name) });
});

TOUR_STATE("results-delete-failed", [](const Tour::Context &ctx) {
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    ResultForm window;
    openLoaded(window);
    // The copies to keep vanished since the scan: removing the last one would leave nothing.
    const QString key = window.imageRows()->shownImages().constFirst().groupKey;
    const QStringList copies = TFileData::instance()->groupFiles(key);
    QFile::remove(copies.at(0));
    QFile::remove(copies.at(1));
    const QModelIndex last = window.imageRows()->index(window.imageRows()->shownImageRowOf(key, copies.at(2)), 0);
    return grabBox([&window, last] { window.onBtnDeletedClick(last); });
});

namespace
{
// The box of a copy's removal refused because its folder changed after the scan: the folder (of the first group's
// second copy) is renamed away and something else put in its place by replace.
QImage grabRefusedAfterScan(const Tour::Context &ctx, PxIgnoreListPreferences::PxRemovalMethod method,
    const std::function<void(const QString &folder, const QString &away)> &replace)
{
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = method;
    TFileData::instance()->setWalkRecord(walkRecordOf({ fixture.root }));
    ResultForm window;
    openLoaded(window);
    const QString key = window.imageRows()->shownImages().constFirst().groupKey;
    const QString copy = TFileData::instance()->groupFiles(key).at(1);
    const QString folder = QFileInfo(copy).absolutePath();
    QDir().rename(folder, fixture.at("Elsewhere"));
    replace(folder, fixture.at("Elsewhere"));
    const QModelIndex row = window.imageRows()->index(window.imageRows()->shownImageRowOf(key, copy), 0);
    return grabBox([&window, row] { window.onBtnDeletedClick(row); });
}
} // namespace

// Since the scan, a folder of a copy was swapped for a link to a folder whose file holds the same bytes: the
// removal refuses it, and the box says why.
TOUR_STATE("results-delete-through-link", [](const Tour::Context &ctx) {
    return grabRefusedAfterScan(ctx, PxIgnoreListPreferences::moveToTrash,
        [](const QString &folder, const QString &away) { QFile::link(away, folder); });
});

// Since the scan, the copy's folder was renamed away and an empty folder put in its place: the removal refuses
// the copy, which still stands, and the box says why in the user's language.
TOUR_STATE("results-delete-folder-moved-de", [](const Tour::Context &ctx) {
    const Tour::Language german(5);
    return grabRefusedAfterScan(ctx, PxIgnoreListPreferences::removePermanently,
        [](const QString &folder, const QString &) { QDir().mkpath(folder); });
});

// The trash of the copy's volume refuses it (as a bind mount of the home's volume does): the box gives the
// reason in the user's language, the system's English words only in the log.
TOUR_STATE("results-delete-no-trash-de", [](const Tour::Context &ctx) {
    struct RefusingTrash final : ITrash {
        TrashOutcome moveToTrash(const TrashItem &item) override
        {
            TrashOutcome outcome;
            outcome.error = QStringLiteral("Unable to trash file %1 across filesystem boundaries")
                                .arg(QString::fromLocal8Bit(item.path));
            outcome.systemError = EXDEV;
            return outcome;
        }
    } trash;
    Trash::setOverride(&trash);
    const auto realTrash = qScopeGuard([] { Trash::setOverride(nullptr); });
    const Tour::Language german(5);
    const Fixture fixture(ctx.dataDir);
    const PreferencesKept kept;
    kept.prefs->RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    ResultForm window;
    openLoaded(window);
    const QModelIndex second = window.imageRows()->index(1, 0);
    return grabBox([&window, second] { window.onBtnDeletedClick(second); });
});

TOUR_STATE("results-loading-data", [](const Tour::Context &ctx) {
    TFileData &store = resultsfixtures::emptyStore();
    for (int i = 0; i < 20000; ++i) {
        const QString name = ctx.dataDir + QString("/scan/photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        store.addFileGroup(QString::number(i), { name, name + ".copy" });
    }
    ResultForm window;
    window.resize(1000, 620);
    window.show();
    Tour::settle(20);
    // A rule asked for before the groups are in.
    auto *rule = child<QMenu>(window, "senMenu")->actions().constFirst();
    const QImage image = grabBox([rule] { rule->trigger(); });
    for (int i = 0; i < 500 && !window.isLoaded(); ++i)
        Tour::settle(10);
    TFileData::instance()->clear();
    return image;
});

namespace
{
// An application icon on a transparent canvas: a coloured badge with a light glyph, nothing in the corners.
void writeIcon(const QString &path, int side, const QColor &colour, bool flattened)
{
    QImage icon(side, side, QImage::Format_ARGB32);
    icon.fill(flattened ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = side / 16.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(unit, 2 * unit, 14 * unit, 12 * unit), 3 * unit, 3 * unit);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawEllipse(QRectF(5 * unit, 5 * unit, 6 * unit, 6 * unit));
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!icon.save(path))
        qFatal("fixture: cannot write %s", qPrintable(path));
}

// A similar-image group of transparent icons (one size of it laid over white) and the group of another
// icon: the grid and the preview draw them over the view, not as black squares.
struct IconFixture {
    explicit IconFixture(const QString &root)
    {
        TFileData &store = resultsfixtures::emptyStore();
        const QString app = root + "/icons/hicolor/%1/apps/%2";
        QStringList group;
        group << app.arg("256x256", "organizer.png");
        writeIcon(group.last(), 256, QColor(38, 132, 204), false);
        writeIcon(app.arg("64x64", "organizer.png"), 64, QColor(38, 132, 204), false);
        group << app.arg("64x64", "organizer.png") + "_simlar_96";
        writeIcon(app.arg("64x64", "organizer flattened.png"), 64, QColor(38, 132, 204), true);
        group << app.arg("64x64", "organizer flattened.png") + "_simlar_91";
        store.addFileGroup("ORGANIZER", group);
        store.setSelectedFiles("ORGANIZER", { app.arg("64x64", "organizer.png") });
        const QStringList other { app.arg("256x256", "mail.png"), app.arg("48x48", "mail.png") + "_simlar_94" };
        writeIcon(app.arg("256x256", "mail.png"), 256, QColor(214, 88, 52), false);
        writeIcon(app.arg("48x48", "mail.png"), 48, QColor(214, 88, 52), false);
        store.addFileGroup("MAIL", other);
    }
    ~IconFixture() { TFileData::instance()->clear(); }
};
} // namespace

TOUR_STATE("results-similar-transparent-icons", [](const Tour::Context &ctx) {
    const IconFixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    return Tour::grab(&window);
});

TOUR_STATE("results-similar-transparent-icons-preview", [](const Tour::Context &ctx) {
    const IconFixture fixture(ctx.dataDir);
    ResultForm window;
    openLoaded(window);
    child<QPushButton>(window, "btn_right_flow")->click();
    auto *preview = child<QLabel>(window, "labImage");
    for (int i = 0; i < 300 && preview->pixmap().isNull(); ++i)
        Tour::settle(10);
    resultsfixtures::waitForPools();
    Tour::settle(100);
    return Tour::grab(&window);
});
