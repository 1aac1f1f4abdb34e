#include "GroupEntry.h"
#include "HandOverThread.h"
#include "ProjectFiles.h"
#include "RemovalLockFixtures.h"
#include "TestChild.h"
#include "TestTree.h"
#include "WalkRecordOf.h"
#include "removal/RemovalLock.h"
#include "removal/TImageDeleteWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Table = QHash<QString, QStringList>;

namespace
{
struct Outcome {
    Table files;
    Table dirs;
    Table selected;
    QList<int> progress;
    QList<DeleteResult> failures;
    bool arrived = false;
};

DirGroupEntry makeFolder(const QString &path)
{
    writeFile(path + "/one.jpg", "1111");
    writeFile(path + "/two.jpg", "222");
    return DirGroupEntry { path, 2, 7 };
}

// Runs the worker as the results window does: its own thread, the result queued back to this thread.
// beforeStart may wire more to the worker.
void run(Outcome &out, TImageDeleteWorker *worker, const std::function<void(TImageDeleteWorker *)> &beforeStart = {})
{
    HandOverThread thread;
    QObject receiver;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker, &TImageDeleteWorker::doDelete);
    QObject::connect(
        worker, &TImageDeleteWorker::progressChanged, worker, [&out](int value) { out.progress << value; },
        Qt::DirectConnection);
    // The queued copies of the tables are made on the worker's thread as it emits, and Qt's event queue hands
    // them over through locks ThreadSanitizer cannot see: a slot connected after the queued one runs once
    // they are made, and its flag is the hand-over TSan sees.
    std::atomic_bool copiesMade { false };
    QObject::connect(
        worker, &TImageDeleteWorker::finished, &receiver,
        [&out, &copiesMade, worker](const Table &files, const Table &dirs, const Table &selected) {
            while (!copiesMade.load(std::memory_order_acquire))
                QThread::yieldCurrentThread();
            out.files = files;
            out.dirs = dirs;
            out.selected = selected;
            out.failures = worker->failures();
            out.arrived = true;
        },
        Qt::QueuedConnection);
    QObject::connect(
        worker, &TImageDeleteWorker::finished, worker,
        [&copiesMade] { copiesMade.store(true, std::memory_order_release); }, Qt::DirectConnection);
    if (beforeStart)
        beforeStart(worker);
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(out.arrived, 60000);
    thread.quit();
    thread.join();
    delete worker;
}

// Holds the first opening of one file in the kernel until the test has acted: a fanotify permission event
// keeps the opening thread waiting until it is answered, so what the test does meanwhile happens, without any
// timing, while that thread is in the middle of its work. Needs CAP_SYS_ADMIN; isValid() is false without it.
class OpenGate
{
public:
    explicit OpenGate(const QString &file)
        : m_group(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC))
    {
        if (m_group >= 0
            && ::fanotify_mark(m_group, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(file).constData())
                != 0)
            close();
    }
    ~OpenGate() { close(); }
    bool isValid() const { return m_group >= 0; }

    // Waits up to a minute for the file to be opened, runs act while the opening waits, then lets it and every
    // later opening through. False when nobody opened the file.
    bool holdFirstOpening(const std::function<void()> &act)
    {
        pollfd ready { m_group, POLLIN, 0 };
        fanotify_event_metadata event {};
        if (::poll(&ready, 1, 60000) != 1 || ::read(m_group, &event, sizeof event) != ssize_t(sizeof event))
            return false;
        act();
        const fanotify_response allow { event.fd, FAN_ALLOW };
        const bool answered = ::write(m_group, &allow, sizeof allow) == ssize_t(sizeof allow);
        ::close(event.fd);
        close();
        return answered;
    }

private:
    // Closing the group lets every opening it holds through.
    void close()
    {
        if (m_group >= 0)
            ::close(m_group);
        m_group = -1;
    }

    int m_group;
};

QList<int> oneTo(int n)
{
    QList<int> values;
    for (int i = 1; i <= n; ++i)
        values << i;
    return values;
}
} // namespace

class tst_TImageDeleteWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void batchHandsBackExactTables_data();
    void batchHandsBackExactTables();
    void similarNameTrap_data();
    void similarNameTrap();
    void cancelTakesEffectWithinTenEntries_data();
    void cancelTakesEffectWithinTenEntries();
    void entryOfAnotherKindIsKept_data();
    void entryOfAnotherKindIsKept();
    void keptCopyMustBeReal_data();
    void keptCopyMustBeReal();
    void refusedGroupIsNotLeftWhollySelected_data();
    void refusedGroupIsNotLeftWhollySelected();
    void hardLinkOfTheKeptCopyIsRefusedAlone();
    void keptCopyOfAnotherUser_data();
    void keptCopyOfAnotherUser();
    void waitsWhileTheLockIsHeld_data();
    void waitsWhileTheLockIsHeld();
    void lockThatCannotBeTakenRemovesNothing();
    void scopedToOneGroupOrEntry();
    void bytesAreVerified_data();
    void bytesAreVerified();
    void foldersAreVerifiedFileByFile_data();
    void foldersAreVerifiedFileByFile();
    void folderChangedDuringComparisonStays();
    void nothingIsRemovedThroughALink_data();
    void nothingIsRemovedThroughALink();

private:
    QString p(const QString &relative) const { return m_work + QLatin1Char('/') + relative; }
    QStringList ps(const QStringList &relative) const
    {
        QStringList out;
        for (const QString &r : relative)
            out << p(r);
        return out;
    }

    QTemporaryDir m_sandbox;
    QString m_work;
    bool m_ownLock = false;
};

void tst_TImageDeleteWorker::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Trash rows must not reach the user's trash; HOME stays on the volume of the test files.
    for (const char *dir : { "home", "data", "config", "cache" })
        QVERIFY(QDir(m_sandbox.path()).mkpath(QLatin1String(dir)));
    qputenv("HOME", QFile::encodeName(m_sandbox.filePath("home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_sandbox.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_sandbox.filePath("config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_sandbox.filePath("cache")));
    ownRuntimeFolder(m_sandbox.filePath("runtime"));
    m_ownLock = lockfixtures::ownRemovalLock();
}

void tst_TImageDeleteWorker::init()
{
    m_work = m_sandbox.filePath(QStringLiteral("work-%1-%2")
                                    .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                    .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    QVERIFY(QDir(m_work).removeRecursively());
    QVERIFY(QDir().mkpath(m_work));
}

void tst_TImageDeleteWorker::batchHandsBackExactTables_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("trash") << 0;
    QTest::newRow("for good") << 1;
    QTest::newRow("into a folder") << 2;
}

void tst_TImageDeleteWorker::batchHandsBackExactTables()
{
    QFETCH(int, method);
    // Copies hold their group's bytes (the letter); similar pictures bytes of their own.
    for (const char *name : { "a1", "a2", "a3", "b1", "b2", "h", "h2", "p", "r", "s", "t", "u", "v", "c1", "c2", "d1",
             "d2", "d3", "elsewhere" }) {
        const QString text = QLatin1String(name);
        const bool copy = text.size() == 2 || text == "h";
        writeFile(p(text + ".jpg"), copy ? text.left(1).toUtf8() : text.toUtf8());
    }
    QCOMPARE(::mkfifo(QFile::encodeName(p("pipe")).constData(), 0600), 0); // cannot be removed: not a file
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    dirGroups["D1"] = { makeFolder(p("f1")), makeFolder(p("f2")), makeFolder(p("f3")) };
    dirGroups["D2"] = { makeFolder(p("g1")), makeFolder(p("g2")) };
    writeFile(p("f3/.late"), "hidden since the scan");

    Table files;
    files["G3"] = ps({ "a1.jpg", "a2.jpg", "a3.jpg" });
    files["G2"] = ps({ "b1.jpg", "b2.jpg" });
    files["S1"] = ps({ "h.jpg", "h2.jpg", "p.jpg_simlar_91" });
    files["S2"] = ps({ "r.jpg_simlar_100", "s.jpg_simlar_88", "u.jpg_simlar_85" });
    files["S3"] = ps({ "t.jpg_simlar_100", "s.jpg_simlar_80", "v.jpg_simlar_82" });
    files["GF"] = ps({ "c1.jpg", "pipe", "c2.jpg" });
    files["GN"] = ps({ "d1.jpg", "d2.jpg", "d3.jpg" });
    Table selected;
    selected["G3"] = ps({ "a2.jpg" });
    selected["G2"] = ps({ "b2.jpg" });
    selected["S1"] = ps({ "p.jpg" });
    selected["S2"] = ps({ "s.jpg" });
    selected["S3"] = ps({ "s.jpg" }); // the same file again: found missing, which is success
    selected["GF"] = ps({ "pipe", "c1.jpg" });
    selected["GN"] = ps({ "elsewhere.jpg" }); // neither in the group nor a form there
    selected["GONE"] = ps({ "a1.jpg" }); // no group under this key
    selected["D1"] = ps({ "f2", "f3" });
    selected["D2"] = ps({ "g2" });

    const QString target = p("collected");
    auto *worker = new TImageDeleteWorker(files, dirGroups, selected, method, target);
    // Which of the removable folders still stand at each progress value.
    QList<bool> foldersStanding;
    Outcome out;
    run(out, worker, [&](TImageDeleteWorker *w) {
        connect(
            w, &TImageDeleteWorker::progressChanged, w,
            [&](int) { foldersStanding << (QFileInfo::exists(p("f2")) && QFileInfo::exists(p("g2"))); },
            Qt::DirectConnection);
    });

    Table expectedFiles;
    expectedFiles["G3"] = ps({ "a1.jpg", "a3.jpg" });
    expectedFiles["S1"] = ps({ "h.jpg", "h2.jpg" });
    expectedFiles["S2"] = ps({ "r.jpg_simlar_100", "u.jpg_simlar_85" });
    expectedFiles["S3"] = ps({ "t.jpg_simlar_100", "v.jpg_simlar_82" });
    expectedFiles["GF"] = ps({ "pipe", "c2.jpg" });
    expectedFiles["GN"] = files["GN"];
    Table expectedDirs;
    expectedDirs["D1"] = ps({ "f1", "f3" });
    Table expectedSelected;
    expectedSelected["GF"] = ps({ "pipe" });
    expectedSelected["GN"] = ps({ "elsewhere.jpg" });
    expectedSelected["GONE"] = ps({ "a1.jpg" });
    expectedSelected["D1"] = ps({ "f3" });
    QCOMPARE(out.files, expectedFiles);
    QCOMPARE(out.dirs, expectedDirs);
    QCOMPARE(out.selected, expectedSelected);

    // 8 file entries, then 3 folder entries; keys without a group are not counted.
    QCOMPARE(out.progress, oneTo(11));
    QCOMPARE(foldersStanding, QList<bool>({ true, true, true, true, true, true, true, true, false, false, false }));

    const QStringList gone { "a2.jpg", "b2.jpg", "p.jpg", "s.jpg", "c1.jpg", "f2", "g2" };
    for (const QString &name : gone)
        QVERIFY2(!QFileInfo::exists(p(name)), qPrintable(name));
    for (const char *name : { "a1.jpg", "a3.jpg", "b1.jpg", "h.jpg", "r.jpg", "c2.jpg", "elsewhere.jpg", "f1",
             "f3/one.jpg", "f3/.late", "g1" })
        QVERIFY2(QFileInfo::exists(p(QLatin1String(name))), name);
    QVERIFY(QFileInfo(p("pipe")).exists());
    if (method == 2) {
        QStringList moved = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        QStringList expectedMoved = gone;
        expectedMoved.sort();
        QCOMPARE(moved, expectedMoved);
    }
}

void tst_TImageDeleteWorker::similarNameTrap_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("groupAfter");
    QTest::addColumn<QStringList>("gone");

    QTest::newRow("a file named like a form is no form")
        << QStringList { "a.jpg", "a.jpg_simlar_5", "b.jpg" } << QStringList { "b.jpg", "a.jpg_simlar_5" } << "a.jpg"
        << QStringList { "b.jpg", "a.jpg_simlar_5" } << QStringList {};
    QTest::newRow("a selected file named like a form")
        << QStringList { "x.jpg", "x.jpg_simlar_12", "y.jpg" } << QStringList { "x.jpg_simlar_12", "y.jpg", "x.jpg" }
        << "x.jpg_simlar_12" << QStringList { "y.jpg", "x.jpg" } << QStringList { "x.jpg_simlar_12" };
    QTest::newRow("the form of a file named like a form")
        << QStringList { "z.jpg", "z.jpg_simlar_7", "w.jpg", "q.jpg" }
        << QStringList { "w.jpg", "z.jpg_simlar_7_simlar_88", "q.jpg" } << "z.jpg_simlar_7"
        << QStringList { "w.jpg", "q.jpg" } << QStringList { "z.jpg_simlar_7" };
}

void tst_TImageDeleteWorker::similarNameTrap()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, group);
    QFETCH(QString, selected);
    QFETCH(QStringList, groupAfter);
    QFETCH(QStringList, gone);

    // One group of copies: the same bytes everywhere.
    for (const QString &name : existing)
        writeFile(p(name), "copy");
    auto *worker = new TImageDeleteWorker({ { "K", ps(group) } }, {}, { { "K", { p(selected) } } }, 1, QString());
    Outcome out;
    run(out, worker);

    QCOMPARE(out.files.value("K"), ps(groupAfter));
    QCOMPARE(out.selected.value("K"), gone.isEmpty() ? QStringList { p(selected) } : QStringList {});
    QCOMPARE(out.progress, oneTo(1));
    for (const QString &name : existing)
        QVERIFY2(QFileInfo::exists(p(name)) != gone.contains(name), qPrintable(name));
}

void tst_TImageDeleteWorker::cancelTakesEffectWithinTenEntries_data()
{
    QTest::addColumn<int>("cancelAt"); // 0: already pending when the thread starts
    QTest::newRow("pending before the start") << 0;
    QTest::newRow("during the third entry") << 3;
}

void tst_TImageDeleteWorker::cancelTakesEffectWithinTenEntries()
{
    QFETCH(int, cancelAt);
    QStringList group { p("keep.jpg") };
    for (int i = 0; i < 25; ++i)
        group << p(QStringLiteral("copy%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    for (const QString &path : group)
        writeFile(path, "same");
    const QStringList selection = group.mid(1);
    QHash<QString, QList<DirGroupEntry>> dirGroups { { "D", { makeFolder(p("f1")), makeFolder(p("f2")) } } };

    auto *worker = new TImageDeleteWorker(
        { { "G", group } }, dirGroups, { { "G", selection }, { "D", { p("f2") } } }, 1, QString());
    Outcome out;
    run(out, worker, [cancelAt](TImageDeleteWorker *w) {
        // Posted from the worker's own thread, or from here before it starts: either way it waits in the
        // worker's queue until the loop lets events in.
        if (cancelAt == 0)
            QMetaObject::invokeMethod(w, &TImageDeleteWorker::setCancelled, Qt::QueuedConnection);
        connect(
            w, &TImageDeleteWorker::progressChanged, w,
            [w, cancelAt](int value) {
                if (value == cancelAt)
                    QMetaObject::invokeMethod(w, &TImageDeleteWorker::setCancelled, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    });

    // A wait for the lock is a pause too: where the lock is the user's one, another removal may hold it, and a
    // cancel already pending is then let in before any entry.
    if (!m_ownLock && cancelAt == 0 && out.progress.isEmpty()) {
        for (const QString &path : std::as_const(group))
            QVERIFY(QFileInfo::exists(path));
        QCOMPARE(out.files, Table({ { "G", group } }));
        QSKIP("the removal lock was busy, so the cancel was let in while waiting; nothing was removed");
    }
    QCOMPARE(out.progress, oneTo(10));
    QStringList left = group;
    left.erase(left.begin() + 1, left.begin() + 11);
    QCOMPARE(out.files, Table({ { "G", left } }));
    QCOMPARE(out.selected, Table({ { "G", left.mid(1) }, { "D", { p("f2") } } }));
    QCOMPARE(out.dirs, Table({ { "D", { p("f1"), p("f2") } } }));
    for (int i = 0; i < group.size(); ++i)
        QCOMPARE(QFileInfo::exists(group.at(i)), i == 0 || i > 10);
    QVERIFY(QFileInfo::exists(p("f2/one.jpg")));
}

void tst_TImageDeleteWorker::entryOfAnotherKindIsKept_data()
{
    QTest::addColumn<bool>("folderGroup");
    QTest::addColumn<QString>("entry"); // as the group and the selection hold it
    QTest::addColumn<QString>("item"); // what stands on disk under its real path now
    QTest::newRow("file entry, now a folder") << false << "b.jpg"
                                              << "b.jpg";
    QTest::newRow("similar-image form, now a folder") << false << "b.jpg_simlar_90"
                                                      << "b.jpg";
    QTest::newRow("folder entry, now a file") << true << "b"
                                              << "b";
}

// An entry whose path now holds an item of the other kind was not matched as that item: removing a folder
// found in a file group would take every file in it.
void tst_TImageDeleteWorker::entryOfAnotherKindIsKept()
{
    QFETCH(bool, folderGroup);
    QFETCH(QString, entry);
    QFETCH(QString, item);

    QHash<QString, QList<DirGroupEntry>> dirGroups;
    Table files;
    if (folderGroup) {
        writeFile(p(item), "a file where the folder was");
        dirGroups["K"] = { makeFolder(p("a")), DirGroupEntry { p(entry), 2, 7 } };
    } else {
        writeFile(p("a.jpg"), "same");
        makeFolder(p(item));
        files["K"] = ps({ "a.jpg", entry });
    }
    const QString plain = GroupEntry::parse(entry).path;
    for (int method : { 0, 1, 2 }) {
        auto *worker = new TImageDeleteWorker(files, dirGroups, { { "K", { p(plain) } } }, method, p("collected"));
        Outcome out;
        run(out, worker);
        QCOMPARE(out.progress, oneTo(1));
        QCOMPARE(out.selected, Table({ { "K", { p(plain) } } }));
        QCOMPARE(
            folderGroup ? out.dirs.value("K") : out.files.value("K"), folderGroup ? ps({ "a", entry }) : files["K"]);
        QVERIFY2(QFileInfo(p(item)).isDir() != folderGroup, qPrintable(QString::number(method)));
        if (!folderGroup)
            QVERIFY(QFileInfo::exists(p(item + "/one.jpg")));
    }
}

// The copy a group keeps may have changed since the scan: replaced by a link to the copy to be removed, by a
// hard link to it, or gone. Removing the selection would then leave nothing, so nothing of the group goes.
void tst_TImageDeleteWorker::keptCopyMustBeReal_data()
{
    QTest::addColumn<bool>("folderGroup");
    QTest::addColumn<QString>("change"); // what became of the kept copy
    QTest::addColumn<bool>("allSelected");
    QTest::addColumn<bool>("removed");
    for (const QString change : { "link", "hard link", "gone" }) {
        const QByteArray label = change == "gone" ? "gone" : "now a " + change.toUtf8();
        QTest::addRow("files, kept copy %s", label.constData()) << false << change << false << false;
        if (change != "hard link") // a folder has no hard links
            QTest::addRow("folders, kept copy %s", label.constData()) << true << change << false << false;
    }
    QTest::newRow("files, intact") << false << "none" << false << true;
    QTest::newRow("folders, intact") << true << "none" << false << true;
    QTest::newRow("files, every entry selected") << false << "link" << true << true;
}

void tst_TImageDeleteWorker::keptCopyMustBeReal()
{
    QFETCH(bool, folderGroup);
    QFETCH(QString, change);
    QFETCH(bool, allSelected);
    QFETCH(bool, removed);
    for (int method : { 0, 1, 2 }) {
        const QString work = p(QStringLiteral("m%1").arg(method));
        const QString kept = work + (folderGroup ? "/kept" : "/kept.dat");
        const QString copy = work + (folderGroup ? "/copy" : "/copy.dat");
        Table files;
        QHash<QString, QList<DirGroupEntry>> dirGroups;
        if (folderGroup) {
            dirGroups["K"] = { makeFolder(kept), makeFolder(copy) };
        } else {
            writeFile(kept, "the same bytes");
            writeFile(copy, "the same bytes");
            files["K"] = { kept, copy };
        }
        const QByteArray keptName = QFile::encodeName(kept);
        const QByteArray copyName = QFile::encodeName(copy);
        if (change != "none")
            QVERIFY(folderGroup ? QDir(kept).removeRecursively() : QFile::remove(kept));
        if (change == "link")
            QCOMPARE(::symlink(copyName.constData(), keptName.constData()), 0);
        else if (change == "hard link")
            QCOMPARE(::link(copyName.constData(), keptName.constData()), 0);
        const QStringList selection = allSelected ? QStringList { kept, copy } : QStringList { copy };

        auto *worker = new TImageDeleteWorker(files, dirGroups, { { "K", selection } }, method, work + "/collected");
        Outcome out;
        run(out, worker);
        QCOMPARE(out.progress, oneTo(int(selection.size())));
        QVERIFY2(QFileInfo::exists(copy) != removed, qPrintable(QString::number(method)));
        if (removed) {
            // Every entry was asked for: the copy goes; the kept entry, a link now, is no item the scan found.
            QCOMPARE(out.failures.size(), allSelected ? 1 : 0);
            if (allSelected)
                QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::ThroughLink));
            continue;
        }
        QCOMPARE(out.selected, Table({ { "K", selection } }));
        // A kept copy found gone leaves the group as a removed one does: one copy left is no group.
        QCOMPARE(folderGroup ? out.dirs.value("K") : out.files.value("K"),
            change == "gone" ? QStringList() : QStringList({ kept, copy }));
        QCOMPARE(out.failures.size(), 1);
        QCOMPARE(out.failures.constFirst().path, copy);
        // The hard link is the copy that is kept, under the removed entry's name: that entry alone is refused.
        if (change == "hard link") {
            QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::SameAsKept));
            QCOMPARE(out.failures.constFirst().reason, RemovalReason::SameItemAsKept);
        } else {
            QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::NoKeptCopy));
            QVERIFY(out.failures.constFirst().message.startsWith("No copy of it would be left"));
        }
        QCOMPARE(readFile(folderGroup ? copy + "/one.jpg" : copy), QByteArray(folderGroup ? "1111" : "the same bytes"));
    }
}

// The kept copy went before the removal (another program, another window's removal that kept a copy this one
// removes): the group is refused and the gone copy leaves it. What stays must not be a group with every entry
// selected, which the next removal would take whole, and the content with it.
void tst_TImageDeleteWorker::refusedGroupIsNotLeftWhollySelected_data()
{
    QTest::addColumn<bool>("folderGroup");
    QTest::newRow("files") << false;
    QTest::newRow("folders") << true;
}

void tst_TImageDeleteWorker::refusedGroupIsNotLeftWhollySelected()
{
    QFETCH(bool, folderGroup);
    const QString kept = p(folderGroup ? "kept" : "kept.dat");
    const QStringList copies = folderGroup ? ps({ "copy1", "copy2" }) : ps({ "copy1.dat", "copy2.dat" });
    Table files;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    if (folderGroup) {
        dirGroups["K"] = { makeFolder(kept), makeFolder(copies[0]), makeFolder(copies[1]) };
        QVERIFY(QDir(kept).removeRecursively());
    } else {
        for (const QString &path : QStringList { kept } + copies)
            writeFile(path, "the same bytes");
        files["K"] = QStringList { kept } + copies;
        QVERIFY(QFile::remove(kept));
    }

    auto *worker = new TImageDeleteWorker(files, dirGroups, { { "K", copies } }, 1, p("collected"));
    Outcome out;
    run(out, worker);
    QCOMPARE(out.failures.size(), 2);
    for (const QString &copy : copies)
        QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));
    QCOMPARE(folderGroup ? out.dirs.value("K") : out.files.value("K"), copies);
    QVERIFY2(!out.selected.contains("K"), qPrintable(out.selected.value("K").join('|')));
}

// The lock is held: by another removal of this user's (another window, another instance), by one of another user
// (root's window beside the user's), or by another user's socket that is no removal. The worker says it waits,
// what holds the lock and whose it is (its process where it listens), and plans nothing meanwhile. A cancel then
// ends the wait with nothing done and the lock not taken; a holder that goes lets it go on: two users take turns.
void tst_TImageDeleteWorker::waitsWhileTheLockIsHeld_data()
{
    using lockfixtures::OtherUsersLock;
    QTest::addColumn<int>("mode"); // -1: a removal of this process
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("this user's removal, cancelled while waiting") << -1 << int(LockHolder::Kind::Answers) << true;
    QTest::newRow("this user's removal ends") << -1 << int(LockHolder::Kind::Answers) << false;
    QTest::newRow("another user's removal ends")
        << int(OtherUsersLock::Answering) << int(LockHolder::Kind::Answers) << false;
    QTest::newRow("another user's listener, not answering, goes")
        << int(OtherUsersLock::Silent) << int(LockHolder::Kind::Silent) << false;
    QTest::newRow("another user's listener, not answering, cancelled")
        << int(OtherUsersLock::Silent) << int(LockHolder::Kind::Silent) << true;
    QTest::newRow("another user's socket, not listening, goes")
        << int(OtherUsersLock::NotListening) << int(LockHolder::Kind::NotListening) << false;
    QTest::newRow("another user's socket, its queue full, goes")
        << int(OtherUsersLock::QueueFull) << int(LockHolder::Kind::QueueFull) << false;
}

void tst_TImageDeleteWorker::waitsWhileTheLockIsHeld()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(bool, cancel);
    if (!m_ownLock)
        QSKIP(lockfixtures::lockSkipReason());
    std::unique_ptr<RemovalLock> own;
    std::unique_ptr<lockfixtures::OtherUsersLock> other;
    LockHolder expected { LockHolder::Kind(kind), qint64(::geteuid()), qint64(::getpid()) };
    if (mode < 0) {
        own = std::make_unique<RemovalLock>();
        QCOMPARE(own->tryTake(), RemovalLock::Held);
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root, to hold the lock's name as another user");
        other = std::make_unique<lockfixtures::OtherUsersLock>(lockfixtures::OtherUsersLock::Mode(mode));
        QVERIFY(other->isValid());
        const bool listens = expected.kind == LockHolder::Kind::Answers || expected.kind == LockHolder::Kind::Silent;
        expected.uid = qint64(testchild::nobody);
        expected.pid = listens ? qint64(other->pid()) : 0;
    }
    const QString kept = writeFile(p("kept.dat"), "the same bytes");
    const QString copy = writeFile(p("copy.dat"), "the same bytes");
    auto *worker = new TImageDeleteWorker(
        { { "K", { kept, copy } } }, {}, { { "K", { copy } } }, TFileDeleter::RemovePermanently, QString());
    worker->setWalkRecord(walkRecordOf({ m_work }));
    QObject window; // as the results window hears the worker, on this thread
    QList<bool> waits;
    QList<LockHolder> told;
    Outcome out;
    auto outcome = TImageDeleteWorker::LockOutcome::NotTried;
    run(out, worker, [&](TImageDeleteWorker *started) {
        QObject::connect(
            started, &TImageDeleteWorker::finished, started, [&, started] { outcome = started->lockOutcome(); },
            Qt::DirectConnection);
        QObject::connect(
            started, &TImageDeleteWorker::waitingForOther, &window, [&](bool waiting) { waits << waiting; });
        QObject::connect(started, &TImageDeleteWorker::lockHeldBy, &window, [&, started](const LockHolder &seen) {
            told << seen;
            // Nothing was judged or removed while it waits.
            QVERIFY(QFileInfo::exists(copy));
            if (seen != expected)
                return;
            if (cancel) {
                QMetaObject::invokeMethod(started, &TImageDeleteWorker::setCancelled, Qt::QueuedConnection);
            } else {
                own.reset();
                other.reset();
            }
        });
    });
    QCOMPARE(waits, QList<bool>({ true, false }));
    QCOMPARE(told, QList<LockHolder>({ expected }));
    QCOMPARE(outcome,
        cancel ? TImageDeleteWorker::LockOutcome::CancelledWhileWaiting : TImageDeleteWorker::LockOutcome::Taken);
    QVERIFY(out.failures.isEmpty());
    QCOMPARE(QFileInfo::exists(copy), cancel);
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(out.selected, cancel ? Table({ { "K", { copy } } }) : Table());
    QCOMPARE(out.progress, cancel ? QList<int>() : QList<int>({ 1 }));
}

// A removal that cannot take the lock removes nothing at all, never goes ahead without it: no Unix socket can be
// made (a sandbox that forbids them). The tables come back as they went in, the selection with them, and the run
// says why once, not once per entry.
void tst_TImageDeleteWorker::lockThatCannotBeTakenRemovesNothing()
{
    if (!lockfixtures::inSocketlessChild()) {
        const testchild::ChildRun child = lockfixtures::runWithoutUnixSockets();
        QVERIFY2(child.exitCode == 0, child.output.constData());
        return;
    }
    const QStringList files { writeFile(p("a/x"), "the same bytes"), writeFile(p("b/x"), "the same bytes"),
        writeFile(p("c/x"), "the same bytes") };
    const QList<DirGroupEntry> folders { makeFolder(p("d1")), makeFolder(p("d2")) };
    const Table selection { { "F", files.mid(1) }, { "D", { p("d2") } } };
    auto *worker = new TImageDeleteWorker(
        { { "F", files } }, { { "D", folders } }, selection, TFileDeleter::RemovePermanently, QString());
    worker->setWalkRecord(walkRecordOf({ m_work }));
    Outcome out;
    QList<bool> waits;
    auto outcome = TImageDeleteWorker::LockOutcome::NotTried;
    DeleteResult refusal;
    run(out, worker, [&](TImageDeleteWorker *started) {
        QObject::connect(
            started, &TImageDeleteWorker::waitingForOther, started, [&](bool waiting) { waits << waiting; },
            Qt::DirectConnection);
        QObject::connect(
            started, &TImageDeleteWorker::finished, started,
            [&, started] {
                outcome = started->lockOutcome();
                refusal = started->lockRefusal();
            },
            Qt::DirectConnection);
    });
    for (const QString &path : files + QStringList { p("d1/one.jpg"), p("d2/one.jpg") })
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(out.files, Table({ { "F", files } }));
    QCOMPARE(out.dirs, Table({ { "D", { p("d1"), p("d2") } } }));
    QCOMPARE(out.selected, selection);
    QVERIFY(out.progress.isEmpty());
    QVERIFY(out.failures.isEmpty());
    QVERIFY(waits.isEmpty());
    QCOMPARE(outcome, TImageDeleteWorker::LockOutcome::Refused);
    QCOMPARE(refusal.errorCode, int(RemovalCode::LockNotTaken));
    QVERIFY(refusal.path.isEmpty());
    QCOMPARE(refusal.reason, RemovalReason::LockNotTaken);
    QCOMPARE(refusal.values, QStringList({ RemovalLock::displayName() }));
    QCOMPARE(refusal.systemError, EACCES);
}

// a/x kept, b/x a hard link of it, c/y an independent copy, both selected: b/x is the kept copy under another name
// and stays, refused alone; c/y is judged on its own against a/x and goes.
void tst_TImageDeleteWorker::hardLinkOfTheKeptCopyIsRefusedAlone()
{
    const QString kept = writeFile(p("a/x"), "the same bytes");
    const QString hard = p("b/x");
    QVERIFY(QDir().mkpath(p("b")));
    QCOMPARE(::link(QFile::encodeName(kept).constData(), QFile::encodeName(hard).constData()), 0);
    const QString copy = writeFile(p("c/y"), "the same bytes");
    auto *worker = new TImageDeleteWorker(
        { { "K", { kept, hard, copy } } }, {}, { { "K", { hard, copy } } }, TFileDeleter::RemovePermanently, QString());
    worker->setWalkRecord(walkRecordOf({ m_work }));
    Outcome out;
    run(out, worker);
    QCOMPARE(out.failures.size(), 1);
    QCOMPARE(out.failures.constFirst().path, hard);
    QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::SameAsKept));
    QVERIFY(QFileInfo::exists(kept) && QFileInfo::exists(hard));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(out.selected, Table({ { "K", { hard } } }));
    QCOMPARE(out.files.value("K"), QStringList({ kept, hard }));
}

// Another local user copies the user's readable file into a shared sticky folder and back-dates it, so "newest"
// selects the user's own: removing it would leave the content only in a file that user may rewrite. A kept copy is
// relied on only while its owner is the remover, root or the removed item's own owner; a kept folder, and each file
// in it, alike. Run as root with the files given to other users, and as nobody in a child where the remover's own
// user matters; groups of a scan and of a project.
void tst_TImageDeleteWorker::keptCopyOfAnotherUser_data()
{
    QTest::addColumn<QString>("source"); // "scan" or "project"
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("asNobody"); // the remover: nobody, else root
    QTest::addColumn<uint>("keptOwner"); // of the kept copy (a kept folder)
    QTest::addColumn<uint>("keptFilesOwner"); // of the files in a kept folder
    QTest::addColumn<int>("secondKeptOwner"); // of a second kept copy; -1: none
    QTest::addColumn<uint>("removedOwner");
    QTest::addColumn<QString>("refusedFor"); // the user id the refusal names; empty where the copy goes

    const uint other = testchild::nobody;
    const uint third = 12345;
    QTest::newRow("scan, another user's copy") << "scan" << false << false << other << 0u << -1 << third << "65534";
    QTest::newRow("project, another user's copy")
        << "project" << false << false << other << 0u << -1 << third << "65534";
    QTest::newRow("scan, root's copy") << "scan" << false << false << 0u << 0u << -1 << third << "";
    QTest::newRow("scan, the removed file's owner's copy")
        << "scan" << false << false << other << 0u << -1 << other << "";
    QTest::newRow("scan, another user's copy beside root's")
        << "scan" << false << false << other << 0u << 0 << third << "";
    QTest::newRow("folders, another user's folder")
        << "scan" << true << false << other << other << -1 << third << "65534";
    QTest::newRow("folders, root's folder of another user's files")
        << "scan" << true << false << 0u << other << -1 << third << "65534";
    QTest::newRow("as a user, another user's copy") << "scan" << false << true << third << 0u << -1 << other << "12345";
    QTest::newRow("as a user, from a project, another user's copy")
        << "project" << false << true << third << 0u << -1 << other << "12345";
    QTest::newRow("as a user, the user's own copy") << "scan" << false << true << other << 0u << -1 << third << "";
    QTest::newRow("as a user, root's copy") << "project" << false << true << 0u << 0u << -1 << other << "";
}

void tst_TImageDeleteWorker::keptCopyOfAnotherUser()
{
    QFETCH(QString, source);
    QFETCH(bool, folders);
    QFETCH(bool, asNobody);
    QFETCH(uint, keptOwner);
    QFETCH(uint, keptFilesOwner);
    QFETCH(int, secondKeptOwner);
    QFETCH(uint, removedOwner);
    QFETCH(QString, refusedFor);
    const char *const role = "LV_KEPT_OWNER_CHILD";
    const bool child = testchild::inChild(role);
    if (!child && ::geteuid() != 0)
        QSKIP("needs root, to give files to other users");
    // mine/ the remover's folder, shared/ a sticky folder every user may write, vault/ root's; where every user
    // reaches them.
    QTemporaryDir reachable(QDir::rootPath() + "tmp/lokvista-owners-XXXXXX");
    const QString base = child ? qEnvironmentVariable("LV_KEPT_OWNER_BASE") : reachable.path();
    const QString name = folders ? "trip" : "photo.jpg";
    const QString removed = base + "/mine/" + name;
    const QStringList kept { base + "/shared/" + name, base + "/vault/" + name };
    const QByteArray bytes(3000, 'p');
    if (!child) {
        const auto own = [](const QString &path, uint owner) {
            return ::chown(QFile::encodeName(path).constData(), owner, owner) == 0;
        };
        const auto make = [&](const QString &path, uint owner, uint filesOwner) {
            if (!folders)
                return !writeFile(path, bytes).isEmpty() && own(path, owner);
            bool made = true;
            for (const char *file : { "/a.jpg", "/b.jpg" })
                made = made && !writeFile(path + file, bytes).isEmpty() && own(path + file, filesOwner);
            return made && own(path, owner);
        };
        QVERIFY(make(removed, removedOwner, removedOwner));
        QVERIFY(make(kept.at(0), keptOwner, folders ? keptFilesOwner : keptOwner));
        if (secondKeptOwner >= 0)
            QVERIFY(make(kept.at(1), uint(secondKeptOwner), uint(secondKeptOwner)));
        QVERIFY(QDir().mkpath(base + "/vault"));
        QCOMPARE(::chmod(QFile::encodeName(base + "/shared").constData(), 01777), 0);
        QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        if (asNobody) {
            QVERIFY(own(base + "/mine", testchild::nobody));
            QProcessEnvironment environment;
            environment.insert("LV_KEPT_OWNER_BASE", base);
            testchild::runUnprivileged(role, environment);
            QCOMPARE(QFileInfo::exists(removed), !refusedFor.isEmpty());
            return;
        }
    }

    QStringList group { kept.at(0), removed };
    if (secondKeptOwner >= 0)
        group.insert(1, kept.at(1)); // after the other user's, which is passed over
    const Table selection { { "K", { removed } } };
    std::unique_ptr<TImageDeleteWorker> worker;
    if (source == "project") {
        QVERIFY(projectfiles::openAsProject(m_work + "/group.dupproj", { { "K", group } }, selection));
        worker = std::make_unique<TImageDeleteWorker>(
            TFileData::instance()->snapshot(), TFileDeleter::RemovePermanently, QString());
        worker->setWalkRecord(TFileData::instance()->walkRecord());
    } else {
        QHash<QString, QList<DirGroupEntry>> dirGroups;
        for (const QString &path : std::as_const(group))
            dirGroups["K"].append(DirGroupEntry { path, 2, 2 * bytes.size() });
        worker = std::make_unique<TImageDeleteWorker>(folders ? Table() : Table { { "K", group } },
            folders ? dirGroups : QHash<QString, QList<DirGroupEntry>>(), selection, TFileDeleter::RemovePermanently,
            QString());
        worker->setWalkRecord(walkRecordOf({ base }));
    }
    worker->doDelete();
    for (const QString &path : std::as_const(group)) {
        if (path != removed)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    QCOMPARE(QFileInfo::exists(removed), !refusedFor.isEmpty());
    if (refusedFor.isEmpty()) {
        QVERIFY(worker->failures().isEmpty());
        return;
    }
    QCOMPARE(folders ? QFileInfo::exists(removed + "/a.jpg") : readFile(removed) == bytes, true);
    QCOMPARE(worker->failures().size(), 1);
    const DeleteResult &failure = worker->failures().constFirst();
    QCOMPARE(failure.path, removed);
    QCOMPARE(failure.reason, RemovalReason::KeptCopyOtherUser);
    QCOMPARE(failure.errorCode, int(RemovalCode::NoKeptCopy));
    QCOMPARE(failure.values, QStringList { refusedFor });
    QVERIFY2(failure.message.endsWith("The copy that is kept belongs to another user (user id " + refusedFor + ")."),
        qPrintable(failure.message));
    QCOMPARE(worker->result().selection, selection);
}

// The results window removes one group, or one file of a group, through a worker given just that part of a
// snapshot: only that key comes back, and the group's other selected paths stay selected.
void tst_TImageDeleteWorker::scopedToOneGroupOrEntry()
{
    GroupTables snapshot;
    snapshot.fileGroups["A"] = { writeFile(p("a1"), "aaa"), writeFile(p("a2"), "aaa"), writeFile(p("a3"), "aaa") };
    snapshot.fileGroups["B"] = { writeFile(p("b1"), "bb"), writeFile(p("b2"), "bb") };
    snapshot.selection["A"] = { p("a2"), p("a3") };
    snapshot.selection["B"] = { p("b2") };

    auto *one = new TImageDeleteWorker(snapshot, { { "A", { p("a3") } } }, 1, QString());
    Outcome out;
    GroupTables result;
    QStringList scope;
    run(out, one, [&](TImageDeleteWorker *w) {
        connect(
            w, &TImageDeleteWorker::finished, w,
            [&, w] {
                result = w->result();
                scope = w->scope();
            },
            Qt::DirectConnection);
    });
    QCOMPARE(out.progress, oneTo(1));
    QCOMPARE(scope, QStringList({ "A" }));
    QCOMPARE(result.fileGroups, Table({ { "A", { p("a1"), p("a2") } } }));
    QCOMPARE(result.selection, Table({ { "A", { p("a2") } } }));
    QVERIFY(!QFileInfo::exists(p("a3")));
    QVERIFY(QFileInfo::exists(p("a2")) && QFileInfo::exists(p("b2")));

    auto *group = new TImageDeleteWorker(snapshot, { { "B", snapshot.selection.value("B") } }, 1, QString());
    Outcome second;
    run(second, group);
    QCOMPARE(second.files, Table());
    QCOMPARE(second.selected, Table());
    QVERIFY(!QFileInfo::exists(p("b2")));
}

namespace
{
// 40,000 bytes that differ from file to file; a changed copy differs in one byte at offset.
QByteArray content(int offset = -1)
{
    QByteArray bytes(40000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    if (offset >= 0)
        bytes[offset] = char(bytes[offset] ^ 0x5a);
    return bytes;
}
} // namespace

// Right before a selected copy goes, a kept copy must hold the same bytes: a sampled key (three 4 KiB blocks)
// does not see a byte changed between its samples, and a kept copy may have changed since the scan.
void tst_TImageDeleteWorker::bytesAreVerified_data()
{
    QTest::addColumn<QList<int>>("kept"); // each kept copy: -1 the same bytes, else the offset changed
    QTest::addColumn<int>("selected"); // the same for the selected copy
    QTest::addColumn<bool>("similar"); // the selected file stands in the group as a similar-image entry
    QTest::addColumn<bool>("removed");
    QTest::newRow("the same bytes") << QList<int> { -1 } << -1 << false << true;
    QTest::newRow("between the samples") << QList<int> { -1 } << 10000 << false << false;
    QTest::newRow("in the middle") << QList<int> { -1 } << 20000 << false << false;
    QTest::newRow("in the last byte") << QList<int> { -1 } << 39999 << false << false;
    QTest::newRow("the kept copy changed since") << QList<int> { 5 } << -1 << false << false;
    QTest::newRow("a second kept copy holds the bytes") << QList<int> { 5, -1 } << -1 << false << true;
    QTest::newRow("a similar picture is not compared") << QList<int> { -1 } << 20000 << true << true;
}

void tst_TImageDeleteWorker::bytesAreVerified()
{
    QFETCH(QList<int>, kept);
    QFETCH(int, selected);
    QFETCH(bool, similar);
    QFETCH(bool, removed);
    for (int method : { 0, 1, 2 }) {
        const QString work = p(QStringLiteral("m%1").arg(method));
        // Only pictures stand in similar-image form.
        const QString suffix = similar ? ".jpg" : ".dat";
        QStringList group;
        for (int i = 0; i < kept.size(); ++i)
            group << writeFile(work + QStringLiteral("/kept%1").arg(i) + suffix, content(kept.at(i)));
        const QString copy = writeFile(work + "/copy" + suffix, content(selected));
        group << (similar ? copy + "_simlar_90" : copy);
        auto *worker = new TImageDeleteWorker({ { "K", group } }, {}, { { "K", { copy } } }, method, work + "/out");
        Outcome out;
        run(out, worker);
        QCOMPARE(QFileInfo::exists(copy), !removed);
        if (removed) {
            QVERIFY(out.failures.isEmpty());
            continue;
        }
        QCOMPARE(out.files.value("K"), group);
        QCOMPARE(out.selected.value("K"), QStringList({ copy }));
        QCOMPARE(out.failures.size(), 1);
        QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::NotVerified));
        // Of one size: the bytes may never have matched (a sampled scan reads three blocks), so nothing is said
        // of a change.
        QCOMPARE(out.failures.constFirst().reason, RemovalReason::ContentDiffers);
        QVERIFY(
            out.failures.constFirst().message.endsWith("The file's bytes differ from those of the copy that is kept."));
        QCOMPARE(readFile(copy), content(selected));
    }
}

// Each file of a folder to remove needs a file with its bytes in a kept folder; names may differ, as the
// matching never looked at them.
void tst_TImageDeleteWorker::foldersAreVerifiedFileByFile_data()
{
    QTest::addColumn<QStringList>("keptNames");
    QTest::addColumn<int>("changedOffset"); // -1: the removed folder holds the same bytes
    QTest::addColumn<bool>("removed");
    QTest::newRow("the same files") << QStringList { "one.dat", "two.dat" } << -1 << true;
    QTest::newRow("the same bytes under other names") << QStringList { "a.dat", "b.dat" } << -1 << true;
    QTest::newRow("one file changed in the middle") << QStringList { "one.dat", "two.dat" } << 20000 << false;
}

void tst_TImageDeleteWorker::foldersAreVerifiedFileByFile()
{
    QFETCH(QStringList, keptNames);
    QFETCH(int, changedOffset);
    QFETCH(bool, removed);
    for (int method : { 0, 1, 2 }) {
        const QString work = p(QStringLiteral("m%1").arg(method));
        writeFile(work + "/kept/" + keptNames.at(0), content());
        writeFile(work + "/kept/" + keptNames.at(1), "second file");
        writeFile(work + "/copy/one.dat", content(changedOffset));
        writeFile(work + "/copy/two.dat", "second file");
        const qint64 total = content().size() + QByteArray("second file").size();
        const QHash<QString, QList<DirGroupEntry>> dirGroups { { "D",
            { DirGroupEntry { work + "/kept", 2, total }, DirGroupEntry { work + "/copy", 2, total } } } };
        auto *worker = new TImageDeleteWorker({}, dirGroups, { { "D", { work + "/copy" } } }, method, work + "/out");
        Outcome out;
        run(out, worker);
        QCOMPARE(QFileInfo::exists(work + "/copy"), !removed);
        if (removed)
            continue;
        QCOMPARE(out.dirs.value("D"), QStringList({ work + "/kept", work + "/copy" }));
        QCOMPARE(out.failures.size(), 1);
        QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::NotVerified));
        QCOMPARE(readFile(work + "/copy/one.dat"), content(changedOffset));
    }
}

// The deleter lists a folder once more right before it goes: a file added while the folder's bytes are compared
// with the kept folder's keeps it in place, whatever the method, and the failure names what it holds now.
void tst_TImageDeleteWorker::folderChangedDuringComparisonStays()
{
    for (int method : { 0, 1, 2 }) {
        const QString work = p(QStringLiteral("m%1").arg(method));
        const DirGroupEntry kept = makeFolder(work + "/kept");
        const DirGroupEntry copy = makeFolder(work + "/copy");
        OpenGate gate(kept.path + "/one.jpg");
        if (!gate.isValid())
            QSKIP(qPrintable("holding a file's opening needs fanotify's permission events: " + qt_error_string()));
        bool held = false;
        std::thread adder([&] { held = gate.holdFirstOpening([&] { writeFile(copy.path + "/late.jpg", "added"); }); });
        // Joined on every way out: a failed check returns early.
        const auto joinAdder = qScopeGuard([&adder] {
            if (adder.joinable())
                adder.join();
        });
        auto *worker = new TImageDeleteWorker(
            {}, { { "D", { kept, copy } } }, { { "D", { copy.path } } }, method, work + "/out");
        Outcome out;
        run(out, worker);
        adder.join();
        QVERIFY2(held, "the kept folder's files were never compared");
        QCOMPARE(readFile(copy.path + "/late.jpg"), QByteArray("added"));
        QCOMPARE(readFile(copy.path + "/one.jpg"), QByteArray("1111"));
        QCOMPARE(out.dirs.value("D"), QStringList({ kept.path, copy.path }));
        QCOMPARE(out.selected.value("D"), QStringList({ copy.path }));
        QCOMPARE(out.failures.size(), 1);
        QCOMPARE(out.failures.constFirst().errorCode, int(RemovalCode::NotVerified));
        QVERIFY2(out.failures.constFirst().message.contains("it holds 3 files"),
            qPrintable(out.failures.constFirst().message));
    }
}

// After a scan, a folder on the way to the copy to remove (or the copy itself) became a link to an item outside
// the folder scanned with the bytes of the kept copy, so the byte check passes: nothing outside goes, and the
// failure says why. Groups from a project (no walked roots) are still refused by the deleter's own check.
void tst_TImageDeleteWorker::nothingIsRemovedThroughALink_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("folders"); // a folder group, else a file group
    QTest::addColumn<QString>("swapped"); // below the root: what becomes a link to its twin outside
    QTest::addColumn<bool>("walked"); // the groups come from a scan of this run
    for (const int method : { 0, 1, 2 }) {
        QTest::addRow("its folder, method %d", method) << method << false << "sub" << true;
        QTest::addRow("the file itself, method %d", method) << method << false << "sub/f.dat" << true;
        QTest::addRow("a folder group's parent, method %d", method) << method << true << "sub" << true;
    }
    QTest::newRow("its folder, from a project") << 1 << false << "sub" << false;
}

void tst_TImageDeleteWorker::nothingIsRemovedThroughALink()
{
    QFETCH(int, method);
    QFETCH(bool, folders);
    QFETCH(QString, swapped);
    QFETCH(bool, walked);
    QVERIFY(QDir().mkpath(p("root")));
    const QString root = QFileInfo(p("root")).canonicalFilePath();
    const QString outside = p("outside");
    const QString item = folders ? QStringLiteral("/d") : QStringLiteral("/f.dat");
    for (const QString &base : { root + "/keep", root + "/sub", outside + "/sub" }) {
        if (folders)
            makeFolder(base + "/d");
        else
            writeFile(base + "/f.dat", "the same bytes everywhere");
    }
    const QString kept = root + "/keep" + item;
    const QString removed = root + "/sub" + item;
    const std::shared_ptr<const WalkRecord> record = walkRecordOf({ root }); // the scan, before the swap
    QVERIFY(QFile::rename(root + '/' + swapped, p("park")));
    QCOMPARE(::symlink(QFile::encodeName(outside + '/' + swapped).constData(),
                 QFile::encodeName(root + '/' + swapped).constData()),
        0);

    Table files;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    if (folders)
        dirGroups["K"] = { DirGroupEntry { kept, 2, 7 }, DirGroupEntry { removed, 2, 7 } };
    else
        files["K"] = { kept, removed };
    auto *worker = new TImageDeleteWorker(files, dirGroups, { { "K", { removed } } }, method, p("collected"));
    if (walked)
        worker->setWalkRecord(record);
    Outcome out;
    run(out, worker);

    QCOMPARE(out.failures.size(), 1);
    QCOMPARE(out.failures.first().path, removed);
    QCOMPARE(out.failures.first().errorCode, int(RemovalCode::ThroughLink));
    QCOMPARE(out.failures.first().reason, RemovalReason::ThroughLink);
    // Everything outside, and the kept copy, stays as it was; so does the link.
    const QString twin = outside + "/sub" + item;
    QVERIFY(folders ? QFileInfo::exists(twin + "/one.jpg") && QFileInfo::exists(twin + "/two.jpg")
                    : QFileInfo(twin).size() == qint64(sizeof "the same bytes everywhere" - 1));
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(QFileInfo(root + '/' + swapped).isSymLink());
    QVERIFY(!QFileInfo::exists(p("collected")) || QDir(p("collected")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TImageDeleteWorker)
#include "tst_TImageDeleteWorker.moc"
