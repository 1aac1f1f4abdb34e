// Someone who may write in a chosen folder swaps it while the user removes duplicates: exchanged for a link to an
// outside folder holding the same names (one with the kept copy's bytes), renamed away, or renamed away and
// replaced by an empty folder, at the moments that matter (through the removal's test hooks: before the item's
// folder is opened, and between the item's check and the act). Nothing outside may be removed, moved or trashed,
// and nothing that still stands may be reported removed.
#include "LogLines.h"
#include "TestTree.h"
#include "WalkRecordOf.h"
#include "removal/TImageDeleteWorker.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Table = QHash<QString, QStringList>;

namespace
{
const QByteArray same = "the bytes of the kept copy";

// The test's change, run by the removal's hook at one step for one path; once. A build without the hooks
// skips the tests that use it (and otherVolume).
TFileDeleter::TestStep g_step;
QString g_path;
std::function<void()> g_change;

[[maybe_unused]] void hook(TFileDeleter::TestStep step, const QString &path)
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
    return ::renameat2(
               AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(), RENAME_EXCHANGE)
        == 0;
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
        TFileDeleter::testHook = hook;
#endif
    }
    void cleanupTestCase()
    {
        TFileDeleter::testHook = nullptr;
    }

    void swapsNeverReachOutside_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("move"); // for method 2: "here" (one volume) or "across" (another volume)
        QTest::addColumn<bool>("folderGroup");
        QTest::addColumn<bool>("project"); // groups opened from a project: no walk vouches for them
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
                    if (project && QByteArray(change) == "replaced before open")
                        continue; // nothing recorded of a project's folders tells a new one from the old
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
        g_step = change.endsWith("before act") ? TFileDeleter::BeforeAct : TFileDeleter::BeforeFolderOpen;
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

        Table files;
        QHash<QString, QList<DirGroupEntry>> dirGroups;
        if (folderGroup)
            dirGroups["K"] = { DirGroupEntry { kept, 2, 7 }, DirGroupEntry { item, 2, 7 } };
        else
            files["K"] = { kept, item };
        TImageDeleteWorker worker(files, dirGroups, { { "K", { item } } }, method, target);
        if (!project)
            worker.setWalkRecord(record);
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
        const int expected = change.contains("linked") ? TFileDeleter::ThroughLink : TFileDeleter::FolderMoved;
        QCOMPARE(worker.failures().constFirst().errorCode, expected);
        QCOMPARE(worker.result().selection.value("K"), QStringList { item });
        QCOMPARE(worker.removedCount(), 0);
        // The item stands, whole, in its real folder.
        QVERIFY2(QFileInfo::exists(standing), qPrintable(standing));
#endif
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
        QTest::addColumn<int>("method");
        QTest::newRow("trash") << int(TFileDeleter::MoveToTrash);
        QTest::newRow("for good") << int(TFileDeleter::RemovePermanently);
        QTest::newRow("move") << int(TFileDeleter::MoveToFolder);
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
                QVERIFY2(
                    failure.errorCode == TFileDeleter::ThroughLink || failure.errorCode == TFileDeleter::FolderMoved,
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
};

QTEST_GUILESS_MAIN(tst_RemovalSwaps)
#include "tst_RemovalSwaps.moc"
