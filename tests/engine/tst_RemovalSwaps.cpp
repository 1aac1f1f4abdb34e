// Someone who may write in a chosen folder swaps it while the user removes duplicates: exchanged for a link to an
// outside folder holding the same names (one with the kept copy's bytes), renamed away, or renamed away and
// replaced by an empty folder, at the moments that matter (through the removal's test hooks: before the item's
// folder is opened, and between the item's check and the act). Nothing outside may be removed, moved or trashed,
// and nothing that still stands may be reported removed.
#include "FolderSwaps.h"
#include "LogLines.h"
#include "TestChild.h"
#include "TestTree.h"
#include "WalkRecordOf.h"
#include "project/ProjectLeftOut.h"
#include "project/TOpenSaveThread.h"
#include "removal/RemovalTestHook.h"
#include "removal/TImageDeleteWorker.h"
#include "scan/TFileScanner.h"
#include "store/TFileData.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using Table = QHash<QString, QStringList>;

namespace
{
const QByteArray same = "the bytes of the kept copy";

// The test's change, run by the removal's hook at one step for one path; once. A build without the hooks
// skips the tests that use it (and otherVolume).
removalTest::Step g_step;
QString g_path;
std::function<void()> g_change;

[[maybe_unused]] void hook(removalTest::Step step, const QString &path)
{
    if (step == g_step && path == g_path && g_change)
        std::exchange(g_change, {})();
}

// Every entry below folder with its bytes (a folder as "name/", a link as "name@target"), to show it untouched.
QStringList contents(const QString &folder)
{
    QStringList out;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = info.filePath().mid(folder.size());
        if (info.isSymLink())
            out << name + '@' + info.symLinkTarget();
        else if (info.isDir())
            out << name + '/';
        else
            out << name + '=' + QString::fromUtf8(readFile(info.filePath()));
    }
    out.sort();
    return out;
}

// Exchanges two names at once: each is always one or the other, never missing.
bool exchange(const QString &a, const QString &b)
{
    return folderswaps::exchangeFolders(a, b);
}

// From now on the kernel refuses openat2 to every thread of this process, as a sandbox's filter does (and as an
// older kernel, which has none).
bool refuseOpenat2()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program { sizeof filter / sizeof filter[0], filter };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0)
        return false;
    open_how how {};
    how.flags = O_RDONLY;
    return ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how) < 0 && errno == ENOSYS;
}

[[maybe_unused]] bool otherVolume(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev != second.st_dev;
}
} // namespace

class tst_RemovalSwaps : public QObject
{
    Q_OBJECT

private:
    TestTree tree;
    QString root; // the chosen folder
    QString outside; // what a link leads to: the same names, other items
    QString park; // where what was swapped away waits
    QString target; // of a move

    // The group as a project file holds it, with selected selected, opened as the program opens one: the store then
    // holds the group, and the record of the folders its entries were found in.
    bool openedAsProject(const QStringList &group, const QString &selected)
    {
        return openedAsProject(Table { { "K", group } }, Table { { "K", { selected } } });
    }
    bool openedAsProject(const Table &groups, const Table &selection)
    {
        QByteArray items;
        for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
            items += "<GroupItem key=\"" + group.key().toUtf8() + "\">";
            for (const QString &entry : group.value()) {
                items += "<Item selected=\"" + QByteArray(selection.value(group.key()).contains(entry) ? "1" : "0")
                    + "\">" + entry.toHtmlEscaped().toUtf8() + "</Item>";
            }
            items += "</GroupItem>";
        }
        const QString file = tree.write("group.dupproj",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups>" + items
                + "</groups></QuorixLokvista>\n");
        TFileData::instance()->clear();
        TOpenSaveThread thread;
        QSignalSpy opened(&thread, &TOpenSaveThread::openProjectComplated);
        return thread.openProject(file) && thread.join(30000) && opened.count() == 1 && opened.at(0).at(0).toInt() == 1;
    }

    // What the walk of folder vouches for, from a real walk.
    static std::shared_ptr<const WalkRecord> scanned(const QString &folder)
    {
        TFileScanner scanner;
        scanner.roots = { folder };
        scanner.start();
        return scanner.join(60000) ? scanner.walkRecord() : nullptr;
    }

    // root/keep holds kN.dat, root/a and root/b copies of it named aN.dat and bN.dat: one group of the three per N,
    // aN.dat selected. An item of a looked for in b is missing there, as a removed one would be.
    struct Pairs {
        Table files;
        Table selection;
    };
    Pairs makePairs(int count)
    {
        tree.clear();
        tree.becomeHome();
        root = tree.path("root");
        park = tree.path("park");
        target = tree.path("target");
        QDir().mkpath(park);
        Pairs pairs;
        for (int n = 0; n < count; ++n) {
            const QByteArray bytes = QByteArray::number(n) + " content";
            const QString key = QString::number(n);
            const QString kept = writeFile(QStringLiteral("%1/keep/k%2.dat").arg(root).arg(n), bytes);
            const QString a = writeFile(QStringLiteral("%1/a/a%2.dat").arg(root).arg(n), bytes);
            const QString b = writeFile(QStringLiteral("%1/b/b%2.dat").arg(root).arg(n), bytes);
            pairs.files.insert(key, { kept, a, b });
            pairs.selection.insert(key, { a });
        }
        return pairs;
    }

    // The removal of pairs' selection, with the record of a scan of root or of the project that holds them.
    std::unique_ptr<TImageDeleteWorker> pairsWorker(const Pairs &pairs, bool project, int method)
    {
        if (project) {
            if (!openedAsProject(pairs.files, pairs.selection))
                return nullptr;
            auto worker = std::make_unique<TImageDeleteWorker>(
                TFileData::instance()->snapshot(), pairs.selection, method, target);
            worker->setWalkRecord(TFileData::instance()->walkRecord());
            return worker;
        }
        const std::shared_ptr<const WalkRecord> record = scanned(root);
        if (!record)
            return nullptr;
        auto worker = std::make_unique<TImageDeleteWorker>(
            pairs.files, QHash<QString, QList<DirGroupEntry>> {}, pairs.selection, method, target);
        worker->setWalkRecord(record);
        return worker;
    }

    // With a and b in their places again: every selected file reported removed is gone, every other one stands and
    // was refused for why, and nothing of keep or b went. Where the removal acted, what went landed where the
    // method puts it.
    void checkPairs(const Pairs &pairs, const TImageDeleteWorker &worker, int method,
        RemovalReason why = RemovalReason::FolderMoved)
    {
        QSet<QString> refused;
        for (const DeleteResult &failure : worker.failures()) {
            QVERIFY2(failure.reason == why, qPrintable(failure.path + ": " + failure.message));
            refused.insert(failure.path);
        }
        int standing = 0; // reported removed, yet there
        for (const QStringList &group : std::as_const(pairs.files)) {
            QVERIFY(QFileInfo::exists(group.at(0)) && QFileInfo::exists(group.at(2)));
            standing += QFileInfo::exists(group.at(1)) && !refused.contains(group.at(1)) ? 1 : 0;
            QVERIFY2(QFileInfo::exists(group.at(1)) || !refused.contains(group.at(1)), qPrintable(group.at(1)));
        }
        QVERIFY2(standing == 0,
            qPrintable(QStringLiteral("%1 of %2 reported removed stand").arg(standing).arg(pairs.selection.size())));
        QCOMPARE(worker.removedCount() + int(refused.size()), int(pairs.selection.size()));
        const int landed = method == TFileDeleter::MoveToTrash
            ? int(QDir(tree.path("data/Trash/files")).entryList(QDir::Files).size())
            : method == TFileDeleter::MoveToFolder ? int(QDir(target).entryList(QDir::Files).size())
                                                   : worker.removedCount();
        QCOMPARE(landed, worker.removedCount());
    }

    // The group of kept and item, two files or two folders of a folder group as makeTrees makes them, with item
    // selected; a move goes to target.
    std::unique_ptr<TImageDeleteWorker> workerFor(
        const QString &kept, const QString &item, bool folderGroup, int method)
    {
        Table files;
        QHash<QString, QList<DirGroupEntry>> dirGroups;
        if (folderGroup)
            dirGroups["K"] = { DirGroupEntry { kept, 2, 7 }, DirGroupEntry { item, 2, 7 } };
        else
            files["K"] = { kept, item };
        return std::make_unique<TImageDeleteWorker>(files, dirGroups, Table { { "K", { item } } }, method, target);
    }

    // A row per method, the move into a folder where withMove.
    static void methodRows(bool withMove)
    {
        QTest::addColumn<int>("method");
        QTest::newRow("trash") << int(TFileDeleter::MoveToTrash);
        QTest::newRow("for good") << int(TFileDeleter::RemovePermanently);
        if (withMove)
            QTest::newRow("move") << int(TFileDeleter::MoveToFolder);
    }

    // A row per method, the move into a folder too, for each value of column, each with the name its rows get.
    template <typename Value>
    static void methodRowsFor(const char *column, const QList<std::pair<Value, const char *>> &values)
    {
        QTest::addColumn<Value>(column);
        QTest::addColumn<int>("method");
        const std::pair<int, const char *> methods[] = { { TFileDeleter::MoveToTrash, "trash" },
            { TFileDeleter::RemovePermanently, "for good" }, { TFileDeleter::MoveToFolder, "move" } };
        for (const auto &[value, valueName] : values) {
            for (const auto &[method, name] : methods)
                QTest::addRow("%s, %s", valueName, name) << value << method;
        }
    }

    // Runs the current test function again in a child: as root, as an unprivileged user whose temporary, home,
    // data, settings and runtime folders are its own.
    static void runUnprivileged(const char *role)
    {
        if (::geteuid() != 0) {
            const testchild::ChildRun run = testchild::run(role);
            QVERIFY2(run.exitCode == 0, run.output.constData());
            return;
        }
        QTemporaryDir base(QDir::rootPath() + "tmp/lokvista-unprivileged-XXXXXX");
        QVERIFY(base.isValid());
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        QProcessEnvironment environment;
        const std::pair<const char *, const char *> folders[] = { { "TMPDIR", "tmp" }, { "HOME", "home" },
            { "XDG_DATA_HOME", "data" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_RUNTIME_DIR", "runtime" } };
        for (const auto &[variable, name] : folders) {
            const QString folder = base.filePath(QLatin1String(name));
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), testchild::nobody, testchild::nobody), 0);
            environment.insert(QLatin1String(variable), folder);
        }
        const testchild::ChildRun run = testchild::runAsNobody(role, environment);
        if (run.exitCode == testchild::cannotDrop)
            QSKIP("the test cannot run a process as an unprivileged user here");
        QVERIFY2(run.exitCode == 0, run.output.constData());
    }

    void permissionLostCase(int method, bool folderGroup)
    {
        makeTrees();
        target = tree.path("target");
        const QString item = root + (folderGroup ? "/a/sub/d" : "/a/sub/f.dat");
        const QString kept = root + (folderGroup ? "/keep/d" : "/keep/f.dat");
        const QByteArray folder = QFile::encodeName(root + "/a/sub");
        g_step = removalTest::BeforeAct;
        g_path = item;
        g_change = [&folder] { QCOMPARE(::chmod(folder.constData(), 0600), 0); };
        const auto searchable = qScopeGuard([&folder] { ::chmod(folder.constData(), 0700); });
        const std::unique_ptr<TImageDeleteWorker> made = workerFor(kept, item, folderGroup, method);
        TImageDeleteWorker &worker = *made;
        worker.setWalkRecord(walkRecordOf({ root }));
        worker.doDelete();
        QVERIFY2(!g_change, "the removal never reached its act");
        ::chmod(folder.constData(), 0700);
        QCOMPARE(worker.removedCount(), 0);
        QCOMPARE(worker.failures().size(), 1);
        const DeleteResult &failure = worker.failures().constFirst();
        QVERIFY2(failure.errorCode == RemovalCode::StateNotKnown, qPrintable(failure.message));
        QCOMPARE(failure.systemError, EACCES);
        QCOMPARE(worker.result().selection.value("K"), QStringList { item });
        QCOMPARE(contents(root + "/a/sub"), contents(root + "/keep"));
        QVERIFY(!QFileInfo::exists(target) || QDir(target).isEmpty());
    }

    // root/keep and root/a/sub hold the same file f.dat and the same folder d; outside/a/sub holds f.dat with the
    // kept copy's bytes too (so a byte check alone would pass) and an empty folder d.
    void makeTrees()
    {
        tree.clear();
        tree.becomeHome();
        root = tree.path("root");
        outside = tree.path("outside");
        park = tree.path("park");
        for (const QString &base : { root + "/keep", root + "/a/sub" }) {
            writeFile(base + "/f.dat", same);
            writeFile(base + "/d/one.jpg", "1111");
            writeFile(base + "/d/two.jpg", "222");
        }
        writeFile(outside + "/a/sub/f.dat", same);
        QDir().mkpath(outside + "/a/sub/d");
        QDir().mkpath(park);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tree.isValid());
#ifdef LV_TEST_HOOKS
        removalTest::hook = hook;
#endif
    }
    void cleanupTestCase()
    {
        removalTest::hook = nullptr;
    }

    void swapsNeverReachOutside_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("move"); // for method 2: "here" (one volume) or "across" (another volume)
        QTest::addColumn<bool>("folderGroup");
        QTest::addColumn<bool>("project"); // groups opened from a project: its opening vouches for them
        QTest::addColumn<QString>("change");
        const struct {
            int method;
            const char *move;
            const char *name;
        } methods[] = { { 0, "", "trash" }, { 1, "", "for good" }, { 2, "here", "move" },
            { 2, "across", "move across volumes" } };
        const char *changes[] = { "folder linked before open", "parent linked before open", "linked before act",
            "renamed before open", "replaced before open" };
        for (const auto &m : methods) {
            for (const char *change : changes) {
                for (const char *kind : { "file", "folder", "project" }) {
                    const bool folderGroup = QByteArray(kind) == "folder";
                    const bool project = QByteArray(kind) == "project";
                    if (folderGroup && QByteArray(m.move) == "across")
                        continue; // a folder is never copied across volumes
                    QTest::addRow("%s, %s, %s", m.name, kind, change)
                        << m.method << QString(m.move) << folderGroup << project << QString(change);
                }
            }
        }
    }
    void swapsNeverReachOutside()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("needs the removal's test hook (a build with LV_TEST_HOOKS)");
#else
        QFETCH(int, method);
        QFETCH(QString, move);
        QFETCH(bool, folderGroup);
        QFETCH(bool, project);
        QFETCH(QString, change);
        makeTrees();
        target = move == "across" ? QStringLiteral("/dev/shm/lokvista-swaps-%1").arg(::getpid()) : tree.path("target");
        const auto dropTarget = qScopeGuard([this] { QDir(target).removeRecursively(); });
        if (move == "across" && (!QDir().mkpath(target) || !otherVolume(target, root)))
            QSKIP("no second volume at /dev/shm");
        const std::shared_ptr<const WalkRecord> record = walkRecordOf({ root });
        const QString item = root + (folderGroup ? "/a/sub/d" : "/a/sub/f.dat");
        const QString kept = root + (folderGroup ? "/keep/d" : "/keep/f.dat");
        const QStringList outsideBefore = contents(outside);

        // What the change swaps: the item's folder, or its parent; a link to its outside twin waits in park.
        const QString relative = change.startsWith("parent") ? QStringLiteral("/a") : QStringLiteral("/a/sub");
        const QString swapped = root + relative;
        const QString link = park + "/link";
        QVERIFY(QFile::link(outside + relative, link));
        g_step = change.endsWith("before act") ? removalTest::BeforeAct : removalTest::BeforeFolderOpen;
        g_path = item;
        bool changed = false;
        g_change = [&] {
            if (change.startsWith("renamed") || change.startsWith("replaced")) {
                changed = QDir().rename(swapped, park + "/away");
                if (change.startsWith("replaced"))
                    changed = changed && QDir().mkpath(swapped + "/d");
            } else {
                changed = exchange(swapped, link);
            }
        };

        std::unique_ptr<TImageDeleteWorker> made;
        if (project) {
            QVERIFY(openedAsProject({ kept, item }, item));
            made = std::make_unique<TImageDeleteWorker>(
                TFileData::instance()->snapshot(), Table { { "K", { item } } }, method, target);
            made->setWalkRecord(TFileData::instance()->walkRecord());
        } else {
            made = workerFor(kept, item, folderGroup, method);
            made->setWalkRecord(record);
        }
        TImageDeleteWorker &worker = *made;
        worker.doDelete();
        QVERIFY2(changed, "the removal never reached the step");

        // Nothing outside was touched, whatever became of the item, and the kept copy stands.
        QCOMPARE(contents(outside), outsideBefore);
        QVERIFY(QFileInfo::exists(kept));
        // Where the real folder of the item is now.
        const QString moved = change.contains("linked") ? link : park + "/away";
        const QString standing = moved + item.mid(swapped.size());
        if (change.endsWith("before act")) {
            // The checked item went from the real folder, wherever it stands now, and is reported removed.
            QCOMPARE(worker.failures().size(), 0);
            QCOMPARE(worker.removedCount(), 1);
            QVERIFY2(!QFileInfo::exists(standing), qPrintable(standing));
            QVERIFY(!worker.result().selection.contains("K"));
            if (method == TFileDeleter::MoveToFolder)
                QVERIFY(QFileInfo::exists(target + '/' + QFileInfo(item).fileName()));
            return;
        }
        QVERIFY(!QFileInfo::exists(target) || QDir(target).isEmpty());
        QCOMPARE(worker.failures().size(), 1);
        const int expected = change.contains("linked") ? RemovalCode::ThroughLink : RemovalCode::FolderMoved;
        QCOMPARE(worker.failures().constFirst().errorCode, expected);
        QCOMPARE(worker.result().selection.value("K"), QStringList { item });
        QCOMPARE(worker.removedCount(), 0);
        // The item stands, whole, in its real folder.
        QVERIFY2(QFileInfo::exists(standing), qPrintable(standing));
#endif
    }

    // Folders that trade places after the scan, or after the project was opened: a and b exchanged, or a moved away
    // and b moved into its place (a backup rotation). The folder at a is then another than the one listed there,
    // though it was listed too: every item of a is refused as moved, none is taken for removed because its name is
    // missing there, and nothing of b goes. Where the kept copies' folder trades places with b, the kept copies are
    // not taken for gone: their folder moved. With nothing moved, every selected file goes.
    void foldersThatTradePlaces_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("project");
        QTest::addColumn<int>("method");
        const std::pair<int, const char *> methods[] = { { TFileDeleter::MoveToTrash, "trash" },
            { TFileDeleter::RemovePermanently, "for good" }, { TFileDeleter::MoveToFolder, "move" } };
        for (const char *move : { "nothing", "exchange", "rotation", "kept exchanged" }) {
            for (const bool project : { false, true }) {
                for (const auto &[method, name] : methods) {
                    QTest::addRow("%s, %s, %s", move, project ? "project" : "scan", name)
                        << QString(move) << project << method;
                }
            }
        }
    }
    void foldersThatTradePlaces()
    {
        QFETCH(QString, move);
        QFETCH(bool, project);
        QFETCH(int, method);
        constexpr int count = 100;
        const Pairs pairs = makePairs(count);
        const std::unique_ptr<TImageDeleteWorker> worker = pairsWorker(pairs, project, method);
        QVERIFY(worker);
        const QString a = root + "/a";
        const QString b = root + "/b";
        const QString away = root + "/c";
        const QString keep = root + "/keep";
        if (move == "exchange") {
            QVERIFY(exchange(a, b));
        } else if (move == "rotation") {
            QVERIFY(QDir().rename(a, away));
            QVERIFY(QDir().rename(b, a));
        } else if (move == "kept exchanged") {
            QVERIFY(exchange(keep, b));
        }
        worker->doDelete();
        if (move == "exchange") {
            QVERIFY(exchange(a, b));
        } else if (move == "rotation") {
            QVERIFY(QDir().rename(a, b));
            QVERIFY(QDir().rename(away, a));
        } else if (move == "kept exchanged") {
            QVERIFY(exchange(keep, b));
        }
        checkPairs(pairs, *worker, method,
            move == "kept exchanged" ? RemovalReason::KeptFolderMoved : RemovalReason::FolderMoved);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(worker->removedCount(), move == "nothing" ? count : 0);
    }

    // Not timed: while the 800 selected files of a are removed, another thread exchanges a and b every 20 µs. Each
    // item goes from the folder listed at a or is refused as moved; none that stands is reported removed.
    void exchangedWhileRemoving_data()
    {
        methodRowsFor<bool>("project", { { false, "scan" }, { true, "project" } });
    }
    void exchangedWhileRemoving()
    {
        QFETCH(bool, project);
        QFETCH(int, method);
        const Pairs pairs = makePairs(800);
        const std::unique_ptr<TImageDeleteWorker> worker = pairsWorker(pairs, project, method);
        QVERIFY(worker);
        const QString a = root + "/a";
        const QString b = root + "/b";
        std::atomic_bool done { false };
        unsigned exchanges = 0;
        std::thread swapper([&] {
            while (!done) {
                exchanges += exchange(a, b) ? 1 : 0;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        worker->doDelete();
        done = true;
        swapper.join();
        if (exchanges % 2 == 1)
            QVERIFY(exchange(a, b));
        QVERIFY(exchanges > 0);
        checkPairs(pairs, *worker, method);
    }

    // Between the check and the act the item's folder loses its search permission (its owner may do that): a look
    // at the name then fails with EACCES though the item stands. For each method it is refused as not known, with
    // that errno, and stays selected; nothing of it goes. Root passes every permission, so as root the case runs
    // in a child as an unprivileged user.
    void searchPermissionLostBeforeTheAct_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("folderGroup");
        QTest::newRow("trash") << int(TFileDeleter::MoveToTrash) << false;
        QTest::newRow("for good") << int(TFileDeleter::RemovePermanently) << false;
        QTest::newRow("move") << int(TFileDeleter::MoveToFolder) << false;
        QTest::newRow("a folder, for good") << int(TFileDeleter::RemovePermanently) << true;
    }
    void searchPermissionLostBeforeTheAct()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("needs the removal's test hook (a build with LV_TEST_HOOKS)");
#else
        QFETCH(int, method);
        QFETCH(bool, folderGroup);
        const char *role = "LV_SEARCH_PERMISSION_CHILD";
        if (::geteuid() != 0 || testchild::inChild(role)) {
            permissionLostCase(method, folderGroup);
            return;
        }
        runUnprivileged(role);
#endif
    }

    // Where the kernel has no openat2 (older kernels, a sandbox's filter), the removal opens one name at a time:
    // the folders on the way need only their search permission, as with openat2, and a link there, which such an
    // open reports as no folder, is still refused as a link. Run in a child whose openat2 the kernel refuses; as
    // root, as an unprivileged user, since root may read any folder. By path alone the folder is looked up from
    // the top, with no descriptor of "/" of the run's: the same rules hold there.
    void withoutOpenat2_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("byPath");
        for (const bool byPath : { false, true }) {
            const char *how = byPath ? "by path alone" : "after a scan";
            QTest::addRow("a link on the way, %s", how) << "link" << byPath;
            QTest::addRow("a folder it may only search, %s", how) << "search only" << byPath;
        }
    }
    void withoutOpenat2()
    {
        QFETCH(QString, way);
        QFETCH(bool, byPath);
        const char *role = "LV_WITHOUT_OPENAT2_CHILD";
        if (!testchild::inChild(role)) {
            runUnprivileged(role);
            return;
        }
        QVERIFY2(refuseOpenat2(), std::strerror(errno));
        makeTrees();
        const QString item = root + "/a/sub/f.dat";
        const std::shared_ptr<const WalkRecord> record = walkRecordOf({ root });
        const QByteArray a = QFile::encodeName(root + "/a");
        const QStringList outsideBefore = contents(outside);
        if (way == "link") {
            QVERIFY(QDir().rename(root + "/a/sub", park + "/away"));
            QVERIFY(QFile::link(outside + "/a/sub", root + "/a/sub"));
        } else {
            QCOMPARE(::chmod(a.constData(), 0100), 0);
        }
        const auto readable = qScopeGuard([&a] { ::chmod(a.constData(), 0700); });
        if (byPath) {
            const DeleteResult result
                = TFileDeleter::deleteRegularFile(item, TFileDeleter::RemovePermanently, QString());
            ::chmod(a.constData(), 0700);
            QCOMPARE(contents(outside), outsideBefore);
            QCOMPARE(result.success, way != "link");
            if (way == "link") {
                QCOMPARE(result.errorCode, int(RemovalCode::ThroughLink));
                QVERIFY(QFileInfo::exists(park + "/away/f.dat"));
            } else {
                QVERIFY(!QFileInfo::exists(item));
            }
            return;
        }
        TImageDeleteWorker worker(Table { { "K", { root + "/keep/f.dat", item } } }, {}, Table { { "K", { item } } },
            TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(record);
        worker.doDelete();
        ::chmod(a.constData(), 0700);
        QCOMPARE(contents(outside), outsideBefore);
        if (way == "link") {
            QCOMPARE(worker.failures().size(), 1);
            QCOMPARE(worker.failures().constFirst().errorCode, int(RemovalCode::ThroughLink));
            QVERIFY(QFileInfo::exists(park + "/away/f.dat"));
        } else {
            QVERIFY2(worker.failures().isEmpty(), qPrintable(worker.failures().value(0).message));
            QVERIFY(!QFileInfo::exists(item));
        }
    }

    // A folder the user may write and search but not list (0311): removing an item of it needs no listing, so the
    // item goes after a scan (which listed the folder before it was closed), from a project (whose opening looks at
    // the entry without listing its folder) and by path alone. Root may list any folder, so as root the case runs in
    // a child as an unprivileged user.
    void folderThatMayNotBeListed_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("method");
        QTest::newRow("scan, trash") << "scan" << int(TFileDeleter::MoveToTrash);
        QTest::newRow("scan, for good") << "scan" << int(TFileDeleter::RemovePermanently);
        QTest::newRow("scan, move") << "scan" << int(TFileDeleter::MoveToFolder);
        QTest::newRow("project, for good") << "project" << int(TFileDeleter::RemovePermanently);
        QTest::newRow("by path, for good") << "path" << int(TFileDeleter::RemovePermanently);
    }
    void folderThatMayNotBeListed()
    {
        QFETCH(QString, from);
        QFETCH(int, method);
        const char *role = "LV_UNLISTED_FOLDER_CHILD";
        if (!testchild::inChild(role)) {
            runUnprivileged(role);
            return;
        }
        makeTrees();
        target = tree.path("target");
        const QString item = root + "/a/sub/f.dat";
        const QString kept = root + "/keep/f.dat";
        const QByteArray folder = QFile::encodeName(root + "/a/sub");
        const std::shared_ptr<const WalkRecord> record = scanned(root);
        QVERIFY(record);
        QCOMPARE(::chmod(folder.constData(), 0311), 0);
        const auto listable = qScopeGuard([&folder] { ::chmod(folder.constData(), 0700); });
        if (from == "path") {
            const DeleteResult result = TFileDeleter::deleteRegularFile(item, method, target);
            QVERIFY2(result.success, qPrintable(result.message));
        } else {
            std::unique_ptr<TImageDeleteWorker> worker;
            if (from == "project") {
                QVERIFY(openedAsProject({ kept, item }, item));
                worker = std::make_unique<TImageDeleteWorker>(
                    TFileData::instance()->snapshot(), Table { { "K", { item } } }, method, target);
                worker->setWalkRecord(TFileData::instance()->walkRecord());
            } else {
                worker = workerFor(kept, item, false, method);
                worker->setWalkRecord(record);
            }
            worker->doDelete();
            QVERIFY2(worker->failures().isEmpty(), qPrintable(worker->failures().value(0).message));
            QCOMPARE(worker->removedCount(), 1);
        }
        QVERIFY(!QFileInfo::exists(item));
        QVERIFY(QFileInfo::exists(kept));
    }

    // A picture selected in two similar-image groups: the second group finds it gone from its own folder, which
    // counts as removed.
    void goneInTheSameRunCountsRemoved()
    {
        makeTrees();
        const QString picture = writeFile(root + "/a/p.jpg", "picture");
        const QString first = writeFile(root + "/keep/k1.jpg", "one");
        const QString second = writeFile(root + "/keep/k2.jpg", "two");
        const Table files { { "G1", { first, picture + "_simlar_90" } }, { "G2", { second, picture + "_simlar_80" } } };
        TImageDeleteWorker worker(
            files, {}, { { "G1", { picture } }, { "G2", { picture } } }, TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(walkRecordOf({ root }));
        worker.doDelete();
        QCOMPARE(worker.failures().size(), 0);
        QCOMPARE(worker.removedCount(), 2);
        QVERIFY(!QFileInfo::exists(picture));
        QVERIFY(worker.result().selection.isEmpty());
    }

    // Not timed: while 2,000 selected files are removed, another thread keeps exchanging their folders with links
    // to outside folders of the same names and bytes. Nothing outside is touched, nothing in the chosen folders is
    // lost that was not removed as asked, and what is reported removed is gone.
    void stressedByExchanges_data()
    {
        methodRows(true);
    }
    void stressedByExchanges()
    {
        QFETCH(int, method);
        constexpr int folders = 8;
        constexpr int perFolder = 250;
        for (int round = 0; round < 3; ++round) {
            makeTrees();
            target = tree.path("target");
            Table files;
            Table selection;
            for (int f = 0; f < folders; ++f) {
                for (int i = 0; i < perFolder; ++i) {
                    const QByteArray bytes = QByteArray::number(f * perFolder + i) + " content";
                    const QString name = QStringLiteral("/d%1/f%2.dat").arg(f).arg(i);
                    const QString kept = writeFile(root + "/keep" + name, bytes);
                    const QString copy = writeFile(root + name, bytes);
                    writeFile(outside + name, bytes);
                    const QString key = QString::number(f * perFolder + i);
                    files.insert(key, { kept, copy });
                    selection.insert(key, { copy });
                }
                QVERIFY(QFile::link(outside + QStringLiteral("/d%1").arg(f), park + QStringLiteral("/l%1").arg(f)));
            }
            const QStringList outsideBefore = contents(outside);
            TImageDeleteWorker worker(files, {}, selection, method, target);
            worker.setWalkRecord(walkRecordOf({ root }));
            std::atomic_bool done { false };
            std::thread swapper([&] {
                for (unsigned n = 0; !done; ++n) {
                    const int f = int(n % folders);
                    exchange(root + QStringLiteral("/d%1").arg(f), park + QStringLiteral("/l%1").arg(f));
                }
            });
            worker.doDelete();
            done = true;
            swapper.join();
            // Each real folder back in its place.
            for (int f = 0; f < folders; ++f) {
                if (QFileInfo(root + QStringLiteral("/d%1").arg(f)).isSymLink())
                    QVERIFY(exchange(root + QStringLiteral("/d%1").arg(f), park + QStringLiteral("/l%1").arg(f)));
            }
            QCOMPARE(contents(outside), outsideBefore);
            QSet<QString> refused;
            for (const DeleteResult &failure : worker.failures()) {
                QVERIFY2(failure.errorCode == RemovalCode::ThroughLink || failure.errorCode == RemovalCode::FolderMoved,
                    qPrintable(failure.message));
                refused.insert(failure.path);
            }
            for (const QStringList &group : std::as_const(files)) {
                QVERIFY(QFileInfo::exists(group.at(0)));
                QCOMPARE(QFileInfo::exists(group.at(1)), refused.contains(group.at(1)));
            }
            QCOMPARE(worker.removedCount() + int(refused.size()), folders * perFolder);
            const int landed = method == TFileDeleter::MoveToTrash
                ? int(QDir(tree.path("data/Trash/files")).entryList(QDir::Files).size())
                : method == TFileDeleter::MoveToFolder ? int(QDir(target).entryList(QDir::Files).size())
                                                       : worker.removedCount();
            QCOMPARE(landed, worker.removedCount());
        }
    }

    // Not timed: a project of 2,000 pairs (keep/ and a/, a/ selected; half of a/ copied into c/) opened while a/
    // and c/ trade places every 50 µs, and once more after it, so that a/ holds the folder it began with or the
    // other one, then removed. The open keeps the first folder it found at a/ and leaves out entries found in the
    // other one there, so nothing the removal reports removed still stands; with nothing moved, every selected
    // file goes.
    void projectOpenedWhileFoldersTrade_data()
    {
        methodRowsFor<QString>(
            "ends", { { "", "nothing moved" }, { "in place", "a/ ends in place" }, { "traded", "a/ ends traded" } });
    }
    void projectOpenedWhileFoldersTrade()
    {
        QFETCH(QString, ends);
        QFETCH(int, method);
        const bool trading = !ends.isEmpty();
        constexpr int pairs = 2000;
        makeTrees();
        target = tree.path("target");
        const folderswaps::TradeProject project
            = folderswaps::writeTradeProject(root, pairs, tree.path("trade.dupproj"));
        const ino_t a = folderswaps::inodeOf(project.a);
        TFileData::instance()->clear();
        TOpenSaveThread opening;
        int trades = 0;
        {
            std::unique_ptr<folderswaps::FolderTrader> trader;
            if (trading)
                trader
                    = std::make_unique<folderswaps::FolderTrader>(project.a, project.c, std::chrono::microseconds(50));
            QVERIFY(opening.openProject(project.path) && opening.join(120000));
            trades = trader ? trader->stop() : 0;
        }
        if (trading && (folderswaps::inodeOf(project.a) == a) == (ends == "traded"))
            QVERIFY(folderswaps::exchangeFolders(project.a, project.c));
        const auto snapshot = TFileData::instance()->snapshot();
        QSet<QString> asked;
        for (const QStringList &selected : std::as_const(snapshot.selection))
            asked.unite(QSet<QString>(selected.cbegin(), selected.cend()));
        TImageDeleteWorker worker(snapshot, method, target);
        worker.setWalkRecord(TFileData::instance()->walkRecord());
        worker.doDelete();
        if (folderswaps::inodeOf(project.a) != a)
            QVERIFY(folderswaps::exchangeFolders(project.a, project.c));
        QStringList refused;
        for (const DeleteResult &failure : worker.failures()) {
            QVERIFY2(failure.reason == RemovalReason::FolderMoved, qPrintable(failure.path + ": " + failure.message));
            refused << failure.path;
        }
        const int standing = folderswaps::reportedRemovedYetStanding(project, asked, refused);
        QVERIFY2(standing == 0,
            qPrintable(QStringLiteral("%1 of %2 reported removed stand (%3 trades, %4 left out)")
                           .arg(standing)
                           .arg(pairs)
                           .arg(trades)
                           .arg(opening.leftOut.count(ProjectLeftOut::FolderChanged))));
        for (const QString &kept : project.kept)
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
        if (!trading) {
            QCOMPARE(opening.leftOut.total(), 0);
            QCOMPARE(asked.size(), pairs);
            QCOMPARE(worker.removedCount(), pairs);
            for (const QString &copy : project.copies)
                QVERIFY2(!QFileInfo::exists(copy), qPrintable(copy));
        }
    }

    // Two projects opened into one store without clearing it, a/ replaced by another folder in between: the second
    // finds another folder at a/ than the first did, so its entries there are left out and told, and the first
    // project's copies are refused as moved, not taken for removed because they are missing from the new a/.
    void projectsMergedAcrossAReplacedFolder()
    {
        makeTrees();
        constexpr int pairs = 50;
        const folderswaps::TradeProject first = folderswaps::writeTradeProject(root, pairs, tree.path("p1.dupproj"));
        TFileData::instance()->clear();
        const auto openInto = [](const QString &path, ProjectLeftOut *leftOut) {
            TOpenSaveThread opening;
            const bool done = opening.openProject(path) && opening.join(60000);
            *leftOut = opening.leftOut;
            return done;
        };
        ProjectLeftOut leftOut;
        QVERIFY(openInto(first.path, &leftOut));
        QCOMPARE(leftOut.total(), 0);
        QVERIFY(QDir().rename(first.a, root + "/a-old"));
        const folderswaps::TradeProject second
            = folderswaps::writeTradeProject(root + "/second", pairs, tree.path("p2.dupproj"), "g");
        QVERIFY(QDir().rename(second.a, first.a));
        QByteArray text = readFile(second.path);
        text.replace(QFile::encodeName(second.a + '/'), QFile::encodeName(first.a + '/'));
        writeFile(second.path, text);
        QVERIFY(openInto(second.path, &leftOut));
        QCOMPARE(leftOut.count(ProjectLeftOut::FolderChanged), pairs);

        TImageDeleteWorker worker(TFileData::instance()->snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(TFileData::instance()->walkRecord());
        worker.doDelete();
        QCOMPARE(worker.removedCount(), 0);
        QCOMPARE(worker.failures().size(), pairs);
        for (const DeleteResult &failure : worker.failures())
            QVERIFY2(failure.reason == RemovalReason::FolderMoved, qPrintable(failure.path + ": " + failure.message));
        for (int i = 0; i < pairs; ++i) {
            QVERIFY(QFileInfo::exists(root + QStringLiteral("/a-old/f%1.dat").arg(i)));
            QVERIFY(QFileInfo::exists(first.a + QStringLiteral("/g%1.dat").arg(i)));
        }
    }

    // Not timed: while a project's 2,000 selected files are removed, another thread keeps renaming their folders
    // away and putting an empty folder in their place for a moment. What the project's opening found of its
    // folders tells the empty one from the real one: nothing that stands is reported removed, and the rest goes.
    void projectFoldersReplacedForAMoment_data()
    {
        methodRows(false);
    }
    void projectFoldersReplacedForAMoment()
    {
        QFETCH(int, method);
        constexpr int folders = 8;
        constexpr int perFolder = 250;
        makeTrees();
        const folderswaps::PairsProject pairs
            = folderswaps::writePairsProject(root, folders, perFolder, tree.path("many.dupproj"));
        TFileData::instance()->clear();
        TOpenSaveThread opening;
        QVERIFY(opening.openProject(pairs.path) && opening.join(60000));
        TImageDeleteWorker worker(TFileData::instance()->snapshot(), method, QString());
        worker.setWalkRecord(TFileData::instance()->walkRecord());
        folderswaps::FolderSwapper swapper(root, folders, park + "/away");
        worker.doDelete();
        swapper.stop();
        QSet<QString> refused;
        for (const DeleteResult &failure : worker.failures()) {
            QVERIFY2(failure.errorCode == RemovalCode::FolderMoved, qPrintable(failure.message));
            refused.insert(failure.path);
        }
        for (const QString &copy : pairs.copies)
            QVERIFY2(QFileInfo::exists(copy) == refused.contains(copy), qPrintable(copy));
        QCOMPARE(worker.removedCount() + int(refused.size()), folders * perFolder);
    }
};

QTEST_GUILESS_MAIN(tst_RemovalSwaps)
#include "tst_RemovalSwaps.moc"
