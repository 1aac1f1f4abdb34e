// The results window opened on many groups, and the results model behind it.
//
// Default: N groups of two 1 KiB files on disk (made once, in TMPDIR) in the store; the window is opened
// offscreen while a 10 ms heartbeat timer runs on the GUI thread. Measured per run: the first paint of the
// group list that shows a row, the end of loading, and the longest wait between two heartbeats beyond their
// 10 ms. The peer of the same run is a bare QListView over a QStandardItemModel fed the same rows, each built
// with TImageModel::buildGroupItem on the GUI thread, as a window without a loader would. One line of medians
// of R runs (milliseconds); first_paint_ratio is ours over the peer's.
//
// --model: the model alone, as before: group rows appended in chunks of 100 (the window's loader), sorted by
// every key, searched by name and filtered by category; and as many file rows filtered by the show filter.
// The floor of the same run is a single-threaded std::copy_if over the same rows with the same test: what any
// filter that copies the kept rows must pay.
//
// --actions: what a user does in the window once it is open, each as the longest stall of the GUI thread
// (milliseconds, median of R runs) against a bare floor of the same operation in the same run:
//   - ignore one group of 5,000 files, and delete one group of 3,000 and 6,000 files (all but one copy
//     removed): the file model and the grid with its sections, against a plain list model removing the
//     same rows in one call under a QListView;
//   - 20,000 rows removed in one call, every other row (20,000 runs) and one run, against the same plain model;
//   - Ctrl+A in the group list of 10,000, 20,000 and 100,000 groups, then "Select Newest", in the window
//     (heartbeat); the floor is the same rule over the same groups on the pool, with a QListView whose rows
//     are all selected;
//   - one 1-px move of a rubber band over a grid of 20,000 sections (median move), against QListView's
//     icon mode over the same 40,000 cells.
//
// With --groups N, --actions runs only the rule at N groups; LV_BENCH_PHASES=1 also prints the Ctrl+A part alone.
//
//   bench_results [--groups N] [--runs R] [--model] [--actions]

#include "QuietImagePlugins.h"
#include "ResultForm.h"
#include "SharedHelpers.h"
#include "TImageListView.h"
#include "TImageModel.h"
#include "WindowWorkPool.h"
#include "matching/GroupItemAutoSelector.h"
#include "store/TFileData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double millis(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Rows of count groups, which the store holds (a row reads its name there); names, when given, gets each row's name.
QList<GroupItem> makeGroups(int count, QStringList *names = nullptr)
{
    std::mt19937 random(42);
    const int types[] = { 1, 2, 3, 5, 6, 7 };
    QList<GroupItem> rows;
    rows.reserve(count);
    TFileData::instance()->clear();
    for (int i = 0; i < count; ++i) {
        GroupItem item;
        item.key = QString::number(i, 16).toUpper().rightJustified(32, QLatin1Char('0'));
        const QString path = QStringLiteral("/home/user/Pictures/%1/photo_%2.jpg").arg(i % 97).arg(i);
        TFileData::instance()->addSimilarGroup(item.key, { path, QStringLiteral("/backup") + path });
        if (names)
            names->append(QStringLiteral("photo_%1.jpg").arg(i));
        item.fileCount = 2 + int(random() % 5);
        item.selectedCount = int(random() % item.fileCount);
        item.size = qint64(random() % 50000000);
        item.type = types[random() % 6];
        rows.append(item);
    }
    return rows;
}

QList<ImageItem> makeFiles(int count)
{
    std::mt19937 random(7);
    QList<ImageItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ImageItem item;
        item.groupKey = QString::number(i / 4, 16);
        item.path = QStringLiteral("/home/user/Pictures/%1/photo_%2.jpg").arg(i % 97).arg(i);
        item.fileName = QStringLiteral("photo_%1.jpg").arg(i);
        item.isSimilar = random() % 3 == 0;
        item.similarity = item.isSimilar ? 55 + int(random() % 46) : 100;
        item.selected = random() % 2 == 0;
        item.type = 1;
        rows.append(item);
    }
    return rows;
}

template <typename T, typename Keep> double floorOf(const QList<T> &rows, Keep keep)
{
    return millis([&] {
        QList<T> kept;
        std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(kept), keep);
    });
}
} // namespace

namespace
{
// The GUI thread's responsiveness while something runs: the longest wait between two 10 ms heartbeats beyond
// their period, and the time since the start.
class Heartbeat
{
public:
    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(period);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    double elapsedMs() const { return double(clock.nsecsElapsed()) / 1e6; }
    double maxStallMs() const { return std::max(0.0, double(longest) / 1e6 - period); }

private:
    static constexpr int period = 10;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Notes the first paint of a list viewport that shows at least one row.
class FirstRowPaint : public QObject
{
public:
    FirstRowPaint(QAbstractItemView *view, const Heartbeat &beat)
        : view(view)
        , beat(beat)
    {
        view->viewport()->installEventFilter(this);
    }
    double at = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (at < 0 && event->type() == QEvent::Paint && view->model() && view->model()->rowCount() > 0)
            at = beat.elapsedMs();
        return false;
    }

private:
    QAbstractItemView *view;
    const Heartbeat &beat;
};

void runLoopUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Lets the pool and the queue drain, so one run's leftovers never land in the next.
void drain()
{
    windowWorkPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct OpenFigures {
    double firstPaint = 0;
    double loaded = 0;
    double maxStall = 0;
};

OpenFigures openWindow()
{
    OpenFigures out;
    Heartbeat beat;
    auto window = std::make_unique<ResultForm>();
    FirstRowPaint paint(window->findChild<QAbstractItemView *>(QStringLiteral("listView")), beat);
    window->resize(1100, 700);
    window->show();
    runLoopUntil([&] { return window->isLoaded() && paint.at >= 0; });
    out.loaded = beat.elapsedMs();
    out.firstPaint = paint.at;
    out.maxStall = beat.maxStallMs();
    window.reset();
    drain();
    return out;
}

OpenFigures openPeer()
{
    OpenFigures out;
    Heartbeat beat;
    QStandardItemModel model;
    QListView view;
    view.setModel(&model);
    FirstRowPaint paint(&view, beat);
    view.resize(400, 700);
    view.show();
    // Fed on the next turn of the loop, as a window fills its list after it is shown.
    QTimer::singleShot(0, [&] {
        const QStringList keys = TFileData::instance()->keys();
        const QList<TFileData::GroupFacts> facts = TFileData::instance()->factsOf(keys);
        QList<QStandardItem *> rows;
        rows.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const GroupItem item = TImageModel::buildGroupItem(keys.at(i), facts.at(i));
            rows.append(new QStandardItem(TImageModel::nameOf(item) + QLatin1Char('\n') + formatFileSize(item.size)));
        }
        model.invisibleRootItem()->appendRows(rows);
        out.loaded = beat.elapsedMs();
    });
    runLoopUntil([&] { return out.loaded > 0 && paint.at >= 0; });
    out.firstPaint = paint.at;
    out.maxStall = beat.maxStallMs();
    return out;
}

// groups of two 1 KiB copies below root, each with its second copy selected.
void fillStore(const QString &root, int groups)
{
    TFileData *store = TFileData::instance();
    store->clear();
    QByteArray bytes(1024, '\0');
    for (int i = 0; i < groups; ++i) {
        const QString folder = root + QStringLiteral("/%1").arg(i / 1000);
        const QString name = QStringLiteral("/file_%1.dat").arg(i);
        QStringList pair { folder + name, folder + QStringLiteral("/copy") + name };
        if (!QFileInfo::exists(pair.at(1))) {
            QDir().mkpath(folder + QStringLiteral("/copy"));
            std::memcpy(bytes.data(), &i, sizeof i);
            for (const QString &path : pair) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    qFatal("cannot write %s", qPrintable(path));
            }
        }
        const QString key = md5HexUpper(pair.at(0));
        store->addFileGroup(key, pair);
        store->setSelectedFiles(key, { pair.at(1) });
    }
}

int windowBench(int groups, int runs)
{
    QTemporaryDir files;
    if (!files.isValid())
        return 1;
    fillStore(files.path(), groups);
    std::vector<double> firstPaint, loaded, maxStall, peerPaint, peerStall;
    for (int run = 0; run < runs; ++run) {
        const OpenFigures ours = openWindow();
        const OpenFigures peer = openPeer();
        firstPaint.push_back(ours.firstPaint);
        loaded.push_back(ours.loaded);
        maxStall.push_back(ours.maxStall);
        peerPaint.push_back(peer.firstPaint);
        peerStall.push_back(peer.maxStall);
    }
    const double ratio = median(peerPaint) > 0 ? median(firstPaint) / median(peerPaint) : 0;
    std::printf("results-open groups=%d first_paint_ms=%.1f loaded_ms=%.1f max_stall_ms=%.1f peer_first_paint_ms=%.1f "
                "peer_max_stall_ms=%.1f first_paint_ratio=%.3f\n",
        groups, median(firstPaint), median(loaded), median(maxStall), median(peerPaint), median(peerStall), ratio);
    TFileData::instance()->clear();
    return 0;
}
} // namespace

namespace
{
// The floor's model: the same rows in a plain list, removed the plainest way.
class BareRows : public QAbstractListModel
{
public:
    explicit BareRows(const QList<ImageItem> &rows)
        : rows(rows)
    {
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        return rows.at(index.row()).fileName;
    }
    void removeRun(int first, int count)
    {
        beginRemoveRows(QModelIndex(), first, first + count - 1);
        rows.remove(first, count);
        endRemoveRows();
    }

private:
    QList<ImageItem> rows;
};

// Groups of the given sizes, one after another, as the grid holds them.
QList<ImageItem> groupFiles(const QList<int> &sizes)
{
    QList<ImageItem> rows;
    for (int g = 0; g < sizes.size(); ++g) {
        for (int i = 0; i < sizes.at(g); ++i) {
            ImageItem item;
            item.groupKey = QStringLiteral("G%1").arg(g);
            item.path = QStringLiteral("/home/user/Pictures/g%1/photo_%2.jpg").arg(g).arg(i);
            item.fileName = QStringLiteral("photo_%1.jpg").arg(i);
            item.type = 1;
            item.detailsRead = true;
            rows.append(item);
        }
    }
    return rows;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Grid {
    TImageModel model { TImageModel::IconView, 300 };
    TImageListView view;
    explicit Grid(const QList<ImageItem> &rows)
    {
        view.setViewMode(TImageListView::IconView);
        view.setModel(&model);
        view.resize(900, 700);
        model.setImages(rows);
        view.setSections(sectionsOf(rows));
        view.show();
        settle();
    }
    static QList<GroupSection> sectionsOf(const QList<ImageItem> &rows)
    {
        QList<GroupSection> sections;
        for (int r = 0; r < rows.size(); ++r) {
            if (sections.isEmpty() || sections.last().key != rows.at(r).groupKey)
                sections.append(GroupSection { rows.at(r).groupKey, rows.at(r).fileName, r, 0 });
            ++sections.last().count;
        }
        return sections;
    }
    // The window's steps after a removal: the rows, the sections again, a repaint.
    double remove(const QString &key, const QStringList &paths)
    {
        return millis([&] {
            model.removeImages(key, paths);
            view.setSections(sectionsOf(model.shownImages()));
            view.viewport()->update();
            settle();
        });
    }
};

double bareRemove(const QList<ImageItem> &rows, int first, int count)
{
    BareRows model(rows);
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(900, 700);
    view.show();
    settle();
    return millis([&] {
        model.removeRun(first, count);
        settle();
    });
}

QStringList pathsOf(const QList<ImageItem> &rows, const QString &key, int skipFirst)
{
    QStringList paths;
    int seen = 0;
    for (const ImageItem &row : rows) {
        if (row.groupKey == key && seen++ >= skipFirst)
            paths.append(row.path);
    }
    return paths;
}

void printLine(const char *action, double ours, double floor)
{
    std::printf(
        "%-44s stall %9.1f ms   floor %8.1f ms   ratio %.2f\n", action, ours, floor, floor > 0 ? ours / floor : 0);
}

// The group removals and the rubber band, on the model and the view.
void viewActions(int runs)
{
    struct Case {
        const char *name;
        QList<int> sizes; // group G1 is the one that goes
        int kept; // copies of G1 that stay
    };
    const Case cases[] = {
        { "ignore one group of 5,000 files", { 2000, 5000, 2000 }, 0 },
        { "delete one group of 3,000 files", { 2000, 3000, 2000 }, 1 },
        { "delete one group of 6,000 files", { 2000, 6000, 2000 }, 1 },
    };
    for (const Case &c : cases) {
        std::vector<double> ours, floor;
        const QList<ImageItem> rows = groupFiles(c.sizes);
        for (int run = 0; run < runs; ++run) {
            Grid grid(rows);
            ours.push_back(grid.remove(
                QStringLiteral("G1"), c.kept > 0 ? pathsOf(rows, QStringLiteral("G1"), c.kept) : QStringList()));
            floor.push_back(bareRemove(rows, c.sizes.at(0) + c.kept, c.sizes.at(1) - c.kept));
        }
        printLine(c.name, median(ours), median(floor));
    }

    // 20,000 of 40,000 rows in one call: every other row, and one run.
    const QList<ImageItem> rows = groupFiles({ 40000 });
    QStringList everyOther, oneRun;
    for (int i = 0; i < rows.size(); ++i) {
        if (i % 2 == 1)
            everyOther.append(rows.at(i).path);
        if (i >= 10000 && i < 30000)
            oneRun.append(rows.at(i).path);
    }
    std::vector<double> scattered, contiguous, floor;
    for (int run = 0; run < runs; ++run) {
        {
            Grid grid(rows);
            scattered.push_back(grid.remove(QStringLiteral("G0"), everyOther));
        }
        {
            Grid grid(rows);
            contiguous.push_back(grid.remove(QStringLiteral("G0"), oneRun));
        }
        floor.push_back(bareRemove(rows, 10000, 20000));
    }
    printLine("remove 20,000 rows, every other (one call)", median(scattered), median(floor));
    printLine("remove 20,000 rows, one run (one call)", median(contiguous), median(floor));

    // Rubber band: 20,000 sections of two cells, the band dragged down 1 px at a time.
    QList<int> pairs(20000, 2);
    const QList<ImageItem> cells = groupFiles(pairs);
    std::vector<double> band, bandFloor;
    for (int run = 0; run < runs; ++run) {
        Grid grid(cells);
        grid.view.verticalScrollBar()->setValue(grid.view.verticalScrollBar()->maximum() / 2);
        settle();
        const auto drag = [&](QWidget *target) {
            std::vector<double> moves;
            const QPoint start(5, 5);
            QMouseEvent press(QEvent::MouseButtonPress, start, target->mapToGlobal(start), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            for (int y = 6; y < 200; ++y) {
                const QPoint at(400, y);
                moves.push_back(millis([&] {
                    QMouseEvent move(
                        QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(target, &move);
                    settle();
                }));
            }
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(400, 200), target->mapToGlobal(QPoint(400, 200)),
                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
            return median(moves);
        };
        band.push_back(drag(grid.view.viewport()));

        BareRows model(cells);
        QListView peer;
        peer.setViewMode(QListView::IconMode);
        peer.setSelectionMode(QAbstractItemView::ExtendedSelection);
        peer.setUniformItemSizes(true);
        peer.setGridSize(QSize(170, 170));
        peer.setModel(&model);
        peer.resize(900, 700);
        peer.show();
        settle();
        peer.verticalScrollBar()->setValue(peer.verticalScrollBar()->maximum() / 2);
        settle();
        bandFloor.push_back(drag(peer.viewport()));
    }
    printLine("rubber band, 20,000 sections (per 1-px move)", median(band), median(bandFloor));
}

// Ctrl+A in the group list, then "Select Newest", in the window; heartbeat stall from the key to the totals.
void ruleAction(const QString &root, int groups, int runs)
{
    fillStore(root, groups);
    std::vector<double> ours, floor;
    for (int run = 0; run < runs; ++run) {
        auto window = std::make_unique<ResultForm>();
        window->resize(1100, 700);
        window->show();
        runLoopUntil([&] { return window->isLoaded(); });
        drain();
        auto *list = window->findChild<TImageListView *>(QStringLiteral("listView"));
        QAction *newest = nullptr;
        for (QAction *action : window->findChild<QPushButton *>(QStringLiteral("btnMenu"))->menu()->actions()) {
            if (action->data().toInt() == GroupItemAutoSelector::SelectNewest && !action->isSeparator())
                newest = action;
        }
        {
            Heartbeat beat;
            bool shown = false;
            QObject::connect(window.get(), &ResultForm::imageRowsShown, [&] { shown = true; });
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
            QCoreApplication::sendEvent(list, &key);
            runLoopUntil([&] { return shown; });
            if (qEnvironmentVariableIsSet("LV_BENCH_PHASES")) {
                QElapsedTimer wait;
                wait.start();
                runLoopUntil([&] { return wait.elapsed() > 50; });
                std::fprintf(stderr, "  Ctrl+A alone: stall %.1f ms\n", beat.maxStallMs());
            }
            bool totals = false;
            QObject::connect(window.get(), &ResultForm::selectionTotalsShown, [&] { totals = true; });
            newest->trigger();
            runLoopUntil([&] { return totals && !window->isBusy(); });
            ours.push_back(beat.maxStallMs());
        }
        window.reset();
        drain();

        // The floor: the same rule over the same groups on the pool, a list with every row selected.
        {
            const GroupTables tables = TFileData::instance()->snapshot();
            QList<std::pair<QString, QList<QString>>> all;
            for (auto it = tables.fileGroups.cbegin(); it != tables.fileGroups.cend(); ++it)
                all.append({ it.key(), it.value() });
            QStandardItemModel model;
            QList<QStandardItem *> items;
            for (const auto &group : std::as_const(all))
                items.append(new QStandardItem(group.first));
            model.invisibleRootItem()->appendRows(items);
            QListView view;
            view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            view.setUniformItemSizes(true);
            view.setModel(&model);
            view.resize(400, 700);
            view.show();
            settle();
            Heartbeat beat;
            view.selectAll();
            bool done = false;
            auto *watcher = new QFutureWatcher<void>;
            QObject::connect(watcher, &QFutureWatcherBase::finished, [&] { done = true; });
            watcher->setFuture(QtConcurrent::run(windowWorkPool(),
                [all]() mutable { GroupItemAutoSelector::autoSelectAllEx(all, GroupItemAutoSelector::SelectNewest); }));
            runLoopUntil([&] { return done; });
            delete watcher;
            floor.push_back(beat.maxStallMs());
        }
        drain();
    }
    char name[64];
    std::snprintf(name, sizeof name, "Ctrl+A, Select Newest, %d groups", groups);
    printLine(name, median(ours), median(floor));
    TFileData::instance()->clear();
}

// With --groups, only the rule at that size.
int actionsBench(int runs, int onlyGroups)
{
    std::printf("pool threads %d, runs %d\n", QThreadPool::globalInstance()->maxThreadCount(), runs);
    if (onlyGroups <= 0)
        viewActions(runs);
    QTemporaryDir files;
    if (!files.isValid())
        return 1;
    const QList<int> sizes = onlyGroups > 0 ? QList<int> { onlyGroups } : QList<int> { 10000, 20000, 100000 };
    for (int groups : sizes)
        ruleAction(files.path(), groups, runs);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quietImagePlugins(); // as the program: a damaged picture is logged, not printed
    int groups = 100000;
    int onlyGroups = 0;
    int runs = -1;
    bool modelOnly = false;
    bool actions = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--groups") == 0 && i + 1 < argc)
            groups = onlyGroups = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--model") == 0)
            modelOnly = true;
        else if (qstrcmp(argv[i], "--actions") == 0)
            actions = true;
    }
    if (actions)
        return actionsBench(runs < 0 ? 3 : runs, onlyGroups);
    if (!modelOnly)
        return windowBench(groups, runs < 0 ? 3 : runs);
    if (runs < 0)
        runs = 7;
    std::printf("groups %d, runs %d, pool threads %d\n", groups, runs, QThreadPool::globalInstance()->maxThreadCount());

    QStringList rowNames;
    const QList<GroupItem> rows = makeGroups(groups, &rowNames);
    const QList<ImageItem> files = makeFiles(groups);
    std::vector<double> append, sortBy[5], byName, byNameFloor, byType, byTypeFloor, byShow, byShowFloor;
    for (int run = 0; run < runs; ++run) {
        TImageModel model(TImageModel::ListView, 50);
        append.push_back(millis([&] {
            for (int start = 0; start < rows.size(); start += 100)
                model.appendGroups(rows.mid(start, 100));
        }));
        for (int role = 0; role < 5; ++role) {
            model.sortGroups(TImageModel::SortByName, false);
            sortBy[role].push_back(millis([&] { model.sortGroups(TImageModel::SortRole(role), true); }));
        }
        const QString text = QStringLiteral("7_");
        byName.push_back(millis([&] { model.filterByName(text); }));
        byNameFloor.push_back(
            floorOf(rowNames, [&](const QString &name) { return name.contains(text, Qt::CaseInsensitive); }));
        byType.push_back(millis([&] { model.filterByType(1); }));
        byTypeFloor.push_back(floorOf(rows, [](const GroupItem &g) { return g.type == 1; }));

        TImageModel images(TImageModel::IconView, 300);
        images.setImages(files);
        byShow.push_back(millis([&] { images.filterByShow(2, 90); }));
        byShowFloor.push_back(floorOf(files, [](const ImageItem &f) { return f.similarity >= 90; }));
    }

    std::printf("append in chunks of 100   %8.1f ms\n", median(append));
    const char *names[] = { "name", "size", "count", "type", "selected" };
    for (int role = 0; role < 5; ++role)
        std::printf("sort by %-17s %8.1f ms\n", names[role], median(sortBy[role]));
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("search by name            %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byName),
        median(byNameFloor), ratio(median(byName), median(byNameFloor)));
    std::printf("filter by category        %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byType),
        median(byTypeFloor), ratio(median(byType), median(byTypeFloor)));
    std::printf("show filter (file rows)   %8.1f ms   floor %6.1f ms   ratio %.2f\n", median(byShow),
        median(byShowFloor), ratio(median(byShow), median(byShowFloor)));
    return 0;
}
