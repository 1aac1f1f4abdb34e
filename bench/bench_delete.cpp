// Removes 10,000 files by each removal method and prints files per second, each against the bare system
// or Qt call it rests on, measured in the same run on the same kind of files:
//   trash      TFileDeleter  vs  QFile::moveToTrash
//   for good   TFileDeleter  vs  unlink
//   to folder  TFileDeleter  vs  rename
//   batch      TImageDeleteWorker (groups of two, one selected; for good)  vs  the TFileDeleter loop
// and the byte comparison before each removal, on groups of two copies (one selected, removed for good), for
// 1 KiB and 100 MiB files: the worker with it, the same removals and group check without it, and as the floor
// of the comparison, reading both files of each pair once.
//
//   bench_delete [--files N] [--big N] [--repeat R] [--dir DIR] [--verified-only]
//
// DIR (default: a new folder under the temporary folder) holds the files and, as HOME and XDG_DATA_HOME,
// the trash: the user's own trash is never touched. Figures are medians of R runs, ours and peer alternating.

#include "HandOverThread.h"
#include "RegularFile.h"
#include "removal/RemovalGuard.h"
#include "removal/TFileDeleter.h"
#include "removal/TImageDeleteWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
const int filesPerFolder = 100;

// N files of 1 KiB in folders of 100, written with plain calls; not timed.
QStringList makeFiles(const QString &root, int count)
{
    QStringList paths;
    paths.reserve(count);
    const QByteArray block(1024, 'x');
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / filesPerFolder);
        if (i % filesPerFolder == 0)
            QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/f%2.bin").arg(folder).arg(i);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, block.constData(), block.size()) != block.size()) {
            std::fprintf(stderr, "bench_delete: cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        ::close(fd);
        paths << path;
    }
    return paths;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for one pass of remove over fresh files; exits when a file was not removed.
double timePass(const QString &root, int count, const std::function<bool(const QString &)> &remove)
{
    QDir(root).removeRecursively();
    const QStringList paths = makeFiles(root, count);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        if (!remove(path)) {
            std::fprintf(stderr, "bench_delete: %s was not removed\n", qPrintable(path));
            std::exit(1);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// The worker over count groups of two files, one of them selected, on a thread of its own.
double timeWorker(const QString &root, int count)
{
    QDir(root).removeRecursively();
    const QStringList paths = makeFiles(root, count * 2);
    QHash<QString, QStringList> files;
    QHash<QString, QStringList> selected;
    for (int i = 0; i < count; ++i) {
        const QString key = QString::number(i);
        files.insert(key, { paths.at(2 * i), paths.at(2 * i + 1) });
        selected.insert(key, { paths.at(2 * i + 1) });
    }
    ::sync();
    auto *worker = new TImageDeleteWorker(files, {}, selected, TFileDeleter::RemovePermanently, QString());
    HandOverThread thread;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker, &TImageDeleteWorker::doDelete);
    QObject::connect(worker, &TImageDeleteWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
    int last = 0;
    QObject::connect(
        worker, &TImageDeleteWorker::progressChanged, worker, [&last](int value) { last = value; },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    thread.start();
    thread.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    delete worker;
    if (last != count) {
        std::fprintf(stderr, "bench_delete: the worker handled %d of %d entries\n", last, count);
        std::exit(1);
    }
    return seconds;
}

// count groups of two equal files of size bytes in root; the second of each pair is the one to remove.
QList<QStringList> makePairs(const QString &root, int count, qint64 size)
{
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    QByteArray block(qMin<qint64>(size, 1 << 20), Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + i / 4093) & 0xff);
    QList<QStringList> pairs;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / filesPerFolder);
        if (i % filesPerFolder == 0)
            QDir().mkpath(folder);
        QStringList pair;
        for (const char *which : { "kept", "copy" }) {
            RegularFile file;
            const QString path = QStringLiteral("%1/%2-%3.bin").arg(folder).arg(i).arg(QLatin1String(which));
            if (!file.createNew(path, 0644)) {
                std::fprintf(stderr, "bench_delete: cannot write %s\n", qPrintable(path));
                std::exit(1);
            }
            for (qint64 done = 0; done < size; done += block.size())
                file.writeAll(block.constData(), qMin<qint64>(block.size(), size - done));
            pair << path;
        }
        pairs << pair;
    }
    ::sync();
    return pairs;
}

// Seconds to remove the second file of each pair: through the worker, which compares it with the first, or by
// the same group check and removal calls without the comparison.
double timeVerified(const QList<QStringList> &pairs, bool compare)
{
    QElapsedTimer timer;
    timer.start();
    if (compare) {
        QHash<QString, QStringList> files;
        QHash<QString, QStringList> selected;
        for (int i = 0; i < pairs.size(); ++i) {
            files.insert(QString::number(i), pairs.at(i));
            selected.insert(QString::number(i), { pairs.at(i).at(1) });
        }
        TImageDeleteWorker worker(files, {}, selected, TFileDeleter::RemovePermanently, QString());
        worker.doDelete();
        if (!worker.failures().isEmpty()) {
            std::fprintf(stderr, "bench_delete: %s was refused\n", qPrintable(worker.failures().first().path));
            std::exit(1);
        }
    } else {
        for (const QStringList &pair : pairs) {
            RemovalRun run(TFileDeleter::RemovePermanently, QString());
            const RemovalGuard::GroupPlan plan
                = RemovalGuard::planGroup(pair, { pair.at(1) }, RemovalGuard::FileGroup, run);
            if (plan.refusal.refuses()
                || !TFileDeleter::deleteRegularFile(pair.at(1), TFileDeleter::RemovePermanently, QString()).success) {
                std::fprintf(stderr, "bench_delete: %s was not removed\n", qPrintable(pair.at(1)));
                std::exit(1);
            }
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// Seconds to read both files of each pair once, front to back: what a comparison cannot do with less.
double timeReadingPairs(const QList<QStringList> &pairs)
{
    std::vector<char> buffer(256 * 1024);
    QElapsedTimer timer;
    timer.start();
    for (const QStringList &pair : pairs) {
        for (const QString &path : pair) {
            const RegularFile file(path);
            const qint64 size = file.size();
            for (qint64 offset = 0; offset < size; offset += qint64(buffer.size()))
                file.readAt(buffer.data(), qint64(buffer.size()), offset);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

void reportVerified(const char *what, int count, const std::vector<double> &with, const std::vector<double> &without,
    const std::vector<double> &reading)
{
    const double a = median(with);
    const double b = median(without);
    const double r = median(reading);
    std::printf("%-10s with %8.1f files/s (%.3f s)  without %8.1f files/s (%.3f s)  with/without time %.2f  "
                "reading both once %.3f s, comparison cost / reading %.2f\n",
        what, count / a, a, count / b, b, a / b, r, (a - b) / r);
}

void report(
    const char *what, const char *peer, int count, const std::vector<double> &ours, const std::vector<double> &theirs)
{
    const double a = median(ours);
    const double b = median(theirs);
    std::printf("%-10s %10.0f files/s  (%.3f s)   %-20s %10.0f files/s  (%.3f s)   ours/peer time %.2f\n", what,
        count / a, a, peer, count / b, b, a / b);
}
} // namespace

int main(int argc, char **argv)
{
    int count = 10000;
    int big = 3;
    int repeat = 5;
    bool verifiedOnly = false;
    QString dir;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--files" && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--big" && i + 1 < argc)
            big = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--verified-only")
            verifiedOnly = true;
        else if (arg == "--dir" && i + 1 < argc)
            dir = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(
                stderr, "usage: bench_delete [--files N] [--big N] [--repeat R] [--dir DIR] [--verified-only]\n");
            return 2;
        }
    }
    QTemporaryDir scratch(dir.isEmpty() ? QDir::tempPath() + "/lokvista-bench-delete-XXXXXX" : dir + "/bd-XXXXXX");
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_delete: no scratch folder\n");
        return 1;
    }
    // Before anything asks for standard paths: the trash goes below the scratch folder.
    const QString root = scratch.path();
    QDir(root).mkpath("home");
    QDir(root).mkpath("data");
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    QCoreApplication app(argc, argv);

    const QString work = root + "/files";
    const QString target = root + "/target";
    const QString trash = root + "/data/Trash";
    std::printf("bench_delete: %d files of 1 KiB per pass, median of %d passes, %d cores, %s\n", count, repeat,
        QThread::idealThreadCount(), qPrintable(root));

    std::vector<double> ours;
    std::vector<double> peer;
    for (int r = 0; r < repeat && !verifiedOnly; ++r) {
        QDir(trash).removeRecursively();
        ours.push_back(timePass(work, count, [](const QString &p) {
            return TFileDeleter::deleteFile(p, TFileDeleter::MoveToTrash, QString()).success;
        }));
        QDir(trash).removeRecursively();
        peer.push_back(timePass(work, count, [](const QString &p) { return QFile::moveToTrash(p); }));
    }
    QDir(trash).removeRecursively();
    if (!verifiedOnly)
        report("trash", "QFile::moveToTrash", count, ours, peer);

    ours.clear();
    peer.clear();
    for (int r = 0; r < repeat && !verifiedOnly; ++r) {
        ours.push_back(timePass(work, count, [](const QString &p) {
            return TFileDeleter::deleteFile(p, TFileDeleter::RemovePermanently, QString()).success;
        }));
        peer.push_back(
            timePass(work, count, [](const QString &p) { return ::unlink(QFile::encodeName(p).constData()) == 0; }));
    }
    if (!verifiedOnly)
        report("for good", "unlink", count, ours, peer);

    ours.clear();
    peer.clear();
    for (int r = 0; r < repeat && !verifiedOnly; ++r) {
        QDir(target).removeRecursively();
        ours.push_back(timePass(work, count, [&target](const QString &p) {
            return TFileDeleter::deleteFile(p, TFileDeleter::MoveToFolder, target).success;
        }));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        peer.push_back(timePass(work, count, [&target](const QString &p) {
            const QString to = target + '/' + p.section('/', -1);
            return ::rename(QFile::encodeName(p).constData(), QFile::encodeName(to).constData()) == 0;
        }));
    }
    QDir(target).removeRecursively();
    if (!verifiedOnly)
        report("to folder", "rename", count, ours, peer);

    ours.clear();
    peer.clear();
    for (int r = 0; r < repeat && !verifiedOnly; ++r) {
        ours.push_back(timeWorker(work, count));
        peer.push_back(timePass(work, count, [](const QString &p) {
            return TFileDeleter::deleteFile(p, TFileDeleter::RemovePermanently, QString()).success;
        }));
    }
    if (!verifiedOnly)
        report("batch", "TFileDeleter loop", count, ours, peer);

    // The byte comparison before removal, on pairs of equal files; each variant on a tree of its own.
    const struct {
        const char *what;
        int pairs;
        qint64 size;
    } verified[] = { { "1 KiB", count / 2, 1024 }, { "100 MiB", big, qint64(100) << 20 } };
    for (const auto &row : verified) {
        std::vector<double> with;
        std::vector<double> without;
        std::vector<double> reading;
        for (int r = 0; r < repeat; ++r) {
            const QList<QStringList> pairs = makePairs(work, row.pairs, row.size);
            reading.push_back(timeReadingPairs(pairs));
            with.push_back(timeVerified(pairs, true));
            without.push_back(timeVerified(makePairs(work, row.pairs, row.size), false));
        }
        reportVerified(row.what, row.pairs, with, without, reading);
    }
    QDir(work).removeRecursively();
    return 0;
}
