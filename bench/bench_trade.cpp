// A project opened while two of its folders trade places, then removed for good: the files reported removed that
// still stand. The project holds N pairs, each its own group: a kept copy (keep/fI.dat) and a selected one
// (a/fI.dat) of the same bytes; c/ holds copies of the even ones, as a backup that took half of a/ would.
//
//   bench_trade [--pairs N] [--at SECONDS] [--every MICROSECONDS] [--runs R] [--dir DIR]
//
// By default (40,000 pairs) a/ and c/ trade places once, --at seconds (0.25) after the open began; with --every,
// every that many microseconds while the project opens, and once more after it. Each run prints the time of the
// open, the trades, the selected files the open kept (asked), those removed and refused, and those reported removed
// that stand where the open could have found them (which must be 0). Exit status 1 when any run has one.
//
// DIR (default: a new folder under the temporary folder) holds the tree and the trash (as HOME).

#include "FolderSwaps.h"
#include "project/TOpenSaveThread.h"
#include "removal/TImageDeleteWorker.h"
#include "store/TFileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace
{
struct Run {
    double openSeconds = 0;
    int trades = 0;
    int asked = 0;
    int removed = 0;
    int refused = 0;
    int standing = 0;
};

Run runOnce(const QString &root, int pairs, double at, int every)
{
    QDir(root).removeRecursively();
    const folderswaps::TradeProject project
        = folderswaps::writeTradeProject(root + "/tree", pairs, root + "/trade.dupproj");
    const ino_t a = folderswaps::inodeOf(project.a);
    Run run;
    TFileData::instance()->clear();
    {
        TOpenSaveThread opening;
        const auto interval = std::chrono::microseconds(every > 0 ? every : 0);
        const auto first = every > 0 ? interval : std::chrono::microseconds(qint64(at * 1e6));
        folderswaps::FolderTrader trader(project.a, project.c, interval, every <= 0, first);
        QElapsedTimer timer;
        timer.start();
        if (!opening.openProject(project.path) || !opening.join()) {
            std::fprintf(stderr, "bench_trade: the project did not open\n");
            std::exit(2);
        }
        run.openSeconds = timer.nsecsElapsed() / 1e9;
        run.trades = trader.stop();
    }
    if (every > 0)
        run.trades += folderswaps::exchangeFolders(project.a, project.c) ? 1 : 0;
    const GroupTables snapshot = TFileData::instance()->snapshot();
    QSet<QString> asked;
    for (const QStringList &selected : std::as_const(snapshot.selection))
        asked.unite(QSet<QString>(selected.cbegin(), selected.cend()));
    TImageDeleteWorker worker(snapshot, TFileDeleter::RemovePermanently, QString());
    worker.setWalkRecord(TFileData::instance()->walkRecord());
    worker.doDelete();
    if (folderswaps::inodeOf(project.a) != a)
        folderswaps::exchangeFolders(project.a, project.c);
    QStringList refused;
    for (const DeleteResult &failure : worker.failures())
        refused << failure.path;
    run.asked = int(asked.size());
    run.removed = worker.removedCount();
    run.refused = int(refused.size());
    run.standing = folderswaps::reportedRemovedYetStanding(project, asked, refused);
    TFileData::instance()->clear();
    return run;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int pairs = 40000;
    double at = 0.25;
    int every = 0;
    int runs = 3;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString value = args.value(i + 1);
        if (arg == QLatin1String("--pairs"))
            pairs = value.toInt(), ++i;
        else if (arg == QLatin1String("--at"))
            at = value.toDouble(), ++i;
        else if (arg == QLatin1String("--every"))
            every = value.toInt(), ++i;
        else if (arg == QLatin1String("--runs"))
            runs = value.toInt(), ++i;
        else if (arg == QLatin1String("--dir"))
            dir = value, ++i;
        else {
            std::fprintf(stderr, "usage: see the head of bench/bench_trade.cpp\n");
            return 2;
        }
    }
    if (pairs < 1 || runs < 1 || at < 0) {
        std::fprintf(stderr, "usage: see the head of bench/bench_trade.cpp\n");
        return 2;
    }
    QTemporaryDir scratch(dir.isEmpty() ? QDir::tempPath() + "/lokvista-bench-trade-XXXXXX" : dir + "/bt-XXXXXX");
    if (!scratch.isValid())
        return 2;
    const QString base = QFileInfo(scratch.path()).canonicalFilePath();
    // The trash below the scratch folder.
    for (const char *name : { "home", "data", "config" })
        QDir(base).mkpath(QLatin1String(name));
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    int failed = 0;
    for (int r = 0; r < runs; ++r) {
        const Run run = runOnce(base + "/work", pairs, at, every);
        failed += run.standing > 0 ? 1 : 0;
        std::printf("run %d: %d pairs, open %.3f s, %d trades: asked %d, removed %d, refused %d; reported removed but "
                    "standing %d%s\n",
            r + 1, pairs, run.openSeconds, run.trades, run.asked, run.removed, run.refused, run.standing,
            run.standing > 0 ? "  FAILED" : "");
        std::fflush(stdout);
    }
    std::printf("bench_trade: %d of %d runs failed\n", failed, runs);
    return failed > 0 ? 1 : 0;
}
