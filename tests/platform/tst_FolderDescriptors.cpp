#include "FolderDescriptors.h"
#include "OpenDescriptors.h"
#include "RegularFile.h"
#include "TestTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The folders whose files are opened relative to them: never more descriptors held than the bound, never one
// closed under a reader that still holds it, and none left open once let go.
class tst_FolderDescriptors : public QObject
{
    Q_OBJECT

private:
    TestTree tree;

    // A folder holding one file "f" with its folder's name as bytes; its path as the cache names it.
    QByteArray folder(int i) const
    {
        const QString name = QStringLiteral("d%1").arg(i);
        tree.write(name + QStringLiteral("/f"), name.toUtf8());
        return QFile::encodeName(tree.path(name)) + '/';
    }

    // The folder's descriptor as the walk gives it: opened for its listing, then handed to the cache.
    static FolderDescriptors::Handle hold(FolderDescriptors &cache, const QByteArray &path)
    {
        Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        return fd.isOpen() ? cache.adopt(path, std::move(fd)) : FolderDescriptors::Handle();
    }

    static QByteArray readRelative(const FolderDescriptors::Handle &handle)
    {
        RegularFile file;
        QByteArray bytes;
        if (handle && file.openAt(handle->descriptor(), "f"))
            file.readAll(bytes, 64);
        return bytes;
    }

private slots:
    void init() { tree.clear(); }

    void holdsNoMoreThanItsBound()
    {
        FolderDescriptors cache(4);
        for (int i = 0; i < 20; ++i) {
            const FolderDescriptors::Handle handle = hold(cache, folder(i));
            QCOMPARE(readRelative(handle), QByteArray("d") + QByteArray::number(i));
            QVERIFY(cache.held() <= 4);
            QVERIFY2(descriptorsUnder(tree.root()) <= 4, "an evicted folder's descriptor stayed open");
        }
        QCOMPARE(cache.held(), 4);
        QCOMPARE(descriptorsUnder(tree.root()), 4);
        cache.close();
        QCOMPARE(cache.held(), 0);
        QCOMPARE(descriptorsUnder(tree.root()), 0);
        // A closed cache keeps nothing it is given.
        QVERIFY(hold(cache, folder(0)));
        QVERIFY(!cache.find(folder(0)));
        QCOMPARE(descriptorsUnder(tree.root()), 0);
    }

    void leastRecentlyAskedGoesFirst()
    {
        FolderDescriptors cache(2);
        const QByteArray a = folder(1);
        const QByteArray b = folder(2);
        QVERIFY(hold(cache, a));
        QVERIFY(hold(cache, b));
        QVERIFY(cache.find(a)); // a is now the most recent
        QVERIFY(hold(cache, folder(3)));
        QVERIFY(cache.find(a));
        QVERIFY(!cache.find(b));
    }

    void handleOutlivesEviction()
    {
        FolderDescriptors cache(1);
        FolderDescriptors::Handle first = hold(cache, folder(1));
        QVERIFY(first);
        QVERIFY(hold(cache, folder(2)));
        QVERIFY(!cache.find(folder(1)));
        // Let go by the cache, still the reader's: its descriptor was neither closed nor given to another file.
        QCOMPARE(readRelative(first), QByteArray("d1"));
        QCOMPARE(descriptorsUnder(tree.root()), 2);
        first.reset();
        QCOMPARE(descriptorsUnder(tree.root()), 1);
    }

    void adoptedDescriptors_data()
    {
        QTest::addColumn<bool>("alreadyHeld");
        QTest::addColumn<bool>("closed");
        QTest::newRow("new folder") << false << false;
        QTest::newRow("folder held already") << true << false;
        QTest::newRow("cache closed") << false << true;
    }
    void adoptedDescriptors()
    {
        QFETCH(bool, alreadyHeld);
        QFETCH(bool, closed);
        const QByteArray path = folder(1);
        {
            FolderDescriptors cache(8);
            if (alreadyHeld)
                QVERIFY(hold(cache, path));
            if (closed)
                cache.close();
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            FolderDescriptors::Handle handle = cache.adopt(path, Fd(fd));
            // The caller lists through the descriptor it gave while its handle lives, whoever else holds the folder.
            QCOMPARE(handle->descriptor(), fd);
            QCOMPARE(readRelative(handle), QByteArray("d1"));
            QCOMPARE(cache.held(), closed ? 0 : 1);
            QCOMPARE(descriptorsUnder(tree.root()), alreadyHeld ? 2 : 1);
            // Then only the cache's own descriptor stays: the one it held first, or the one it took over.
            handle.reset();
            QCOMPARE(descriptorsUnder(tree.root()), closed ? 0 : 1);
            QCOMPARE(readRelative(cache.find(path)), closed ? QByteArray() : QByteArray("d1"));
        }
        QCOMPARE(descriptorsUnder(tree.root()), 0);
    }

    // A quarter of the limit, with no floor that would leave the rest of the program nothing under a low one;
    // the scan's opens leave the last quarter (up to 64) to the rest of the program.
    void defaultsFollowTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("spareFrom");
        QTest::newRow("32") << 32 << 8 << 24;
        QTest::newRow("48") << 48 << 12 << 36;
        QTest::newRow("1024") << 1024 << 256 << 960;
        QTest::newRow("16384, the largest bound") << 16384 << 4096 << 16320;
        QTest::newRow("20000") << 20000 << 5000 << 19936;
    }
    void defaultsFollowTheLimit()
    {
        QFETCH(int, limit);
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < rlim_t(limit))
            QSKIP("the hard limit is lower than the row's");
        rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(limit);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const int bound = FolderDescriptors::defaultBound();
        const int spareFrom = DescriptorBudget::defaultSpareFrom();
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QTEST(bound, "bound");
        QTEST(spareFrom, "spareFrom");
    }

    // The folder opened as the walk opens it, with its share of the cache's budget, and handed to the cache.
    static FolderDescriptors::Handle share(FolderDescriptors &cache, const QByteArray &path)
    {
        DescriptorBudget::Claim claim;
        Fd fd = cache.budget().openSparing(
            [&path] { return Fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }, claim, nullptr);
        return fd.isOpen() ? cache.adopt(path, std::move(fd), std::move(claim)) : FolderDescriptors::Handle();
    }

    // Every descriptor of the scan holds a share of the budget until it is closed: the cache's, a handle's
    // that outlived its eviction, a file's. Short of one, an open takes the least recently asked half of the
    // cache first; a file's open that does not wait says Short where that is not enough.
    void opensShareTheBudget()
    {
        FolderDescriptors cache(8, INT_MAX, 3);
        QCOMPARE(cache.budget().capacity(), 3);
        const QByteArray a = folder(1), b = folder(2), c = folder(3), d = folder(4);
        QVERIFY(share(cache, a) && share(cache, b) && share(cache, c));
        QVERIFY(cache.find(a)); // b is now the least recently asked
        FolderDescriptors::Handle held = share(cache, d);
        QVERIFY(held);
        QVERIFY(!cache.find(b));
        QVERIFY(cache.find(a) && cache.find(c) && cache.find(d));
        QCOMPARE(descriptorsUnder(tree.root()), 3);

        while (cache.giveBack()) { }
        QCOMPARE(descriptorsUnder(tree.root()), 1); // d, still held by its handle, keeps its share
        QVERIFY(!cache.budget().claim(3));
        DescriptorBudget::Claim two = cache.budget().claim(2);
        QCOMPARE(two.count(), 2);
        RegularFile file;
        DescriptorBudget::Claim fileShare;
        QCOMPARE(cache.budget().openFile(file, held->descriptor(), "f", fileShare), DescriptorBudget::Short);
        QVERIFY(!file.isOpen());
        QCOMPARE(cache.budget().openFile(file, held->descriptor(), "f", fileShare, &two), DescriptorBudget::Opened);
        QCOMPARE(fileShare.count(), 1);
        QCOMPARE(two.count(), 1);
        file.close();
        fileShare.release();
        two.release();
        held.reset();
        QCOMPARE(cache.budget().claim(3).count(), 3);
    }

    // An open that lands among the last descriptors of the process, which stay for the rest of the program, is
    // closed: the budget counted one too many, holds one fewer from then on, and the cache gives one back.
    void opensLeaveTheLastDescriptors()
    {
        const int next = ::dup(0); // the lowest free number: the next open gets it
        QVERIFY(next >= 0);
        ::close(next);
        FolderDescriptors cache(8, next + 2, 10);
        const QByteArray a = folder(1), b = folder(2), c = folder(3);
        QVERIFY(share(cache, a) && share(cache, b));
        const FolderDescriptors::Handle third = share(cache, c);
        QVERIFY(third);
        QVERIFY(third->descriptor() < next + 2);
        QCOMPARE(cache.budget().capacity(), 9);
        QVERIFY2(!cache.find(a), "the least recently asked folder stayed");
        QVERIFY(cache.find(b));
    }

    // A wait ends on a give-back, with the share given; on a stop and once the cache is closed, without one.
    // Where more are asked for than the budget holds in all, nothing could end the wait: it does not begin.
    void aWaitEndsOnAGiveBackAStopOrTheClose()
    {
        FolderDescriptors cache(8, INT_MAX, 2);
        DescriptorBudget::Claim held = cache.budget().claim(2);
        QCOMPARE(held.count(), 2);
        std::atomic_bool stop { false };
        {
            DescriptorBudget::Claim got;
            std::thread waiter([&] { got = cache.budget().await(1, &stop); });
            QTRY_COMPARE(cache.budget().shortfall().waiting.load(), 1);
            held.split(1).release();
            waiter.join();
            QCOMPARE(got.count(), 1);
            QCOMPARE(held.count(), 1);
        }
        QCOMPARE(cache.budget().shortfall().waiting.load(), 0);
        QVERIFY(!cache.budget().await(3, &stop));
        QCOMPARE(cache.budget().shortfall().waits.load(), 1);
        for (const bool closing : { false, true }) {
            DescriptorBudget::Claim got;
            std::thread waiter([&] { got = cache.budget().await(2, &stop); });
            QTRY_COMPARE(cache.budget().shortfall().waiting.load(), 1);
            QElapsedTimer clock;
            clock.start();
            if (closing)
                cache.close();
            else
                stop = true;
            waiter.join();
            QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!got);
            stop = false;
        }
        QCOMPARE(cache.budget().shortfall().waits.load(), 3);
        // Closed, nothing waits.
        QVERIFY(!cache.budget().await(2, nullptr));
    }

    // A folder no longer held is opened again below its root without following links, and only when it is
    // the folder walked; it is then held.
    void reopenOnlyTheFolderWalked_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        QTest::newRow("as walked") << "none" << int(DescriptorBudget::Opened);
        QTest::newRow("a link to it") << "link" << int(DescriptorBudget::Elsewhere);
        QTest::newRow("its parent a link to its own") << "parent link" << int(DescriptorBudget::Elsewhere);
        QTest::newRow("another folder of its name") << "other" << int(DescriptorBudget::Elsewhere);
        QTest::newRow("gone") << "gone" << int(DescriptorBudget::Failed);
    }
    void reopenOnlyTheFolderWalked()
    {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        tree.write(QStringLiteral("root/p/d/f"), "walked");
        const QByteArray root = QFile::encodeName(tree.path(QStringLiteral("root"))) + '/';
        const QByteArray walked = root + "p/d/";
        struct stat st;
        QCOMPARE(::stat(walked.constData(), &st), 0);
        const QString moved = tree.path(QStringLiteral("moved"));
        if (change == "link" || change == "other" || change == "gone")
            QVERIFY(QDir().rename(tree.path(QStringLiteral("root/p/d")), moved));
        if (change == "link")
            QCOMPARE(::symlink(QFile::encodeName(moved).constData(), (root + "p/d").constData()), 0);
        if (change == "other")
            tree.write(QStringLiteral("root/p/d/f"), "another");
        if (change == "parent link") {
            // The same folder, reached through a link below the root: refused all the same.
            QVERIFY(QDir().rename(tree.path(QStringLiteral("root/p")), tree.path(QStringLiteral("root/q"))));
            QCOMPARE(::symlink("q", (root + "p").constData()), 0);
        }
        FolderDescriptors cache(4);
        DescriptorBudget::Outcome got = DescriptorBudget::Failed;
        const FolderDescriptors::Handle handle = cache.reopen(walked, root.size(), st.st_dev, st.st_ino, &got);
        QCOMPARE(int(got), outcome);
        QCOMPARE(bool(handle), outcome == DescriptorBudget::Opened);
        QCOMPARE(readRelative(handle), handle ? QByteArray("walked") : QByteArray());
        QCOMPARE(bool(cache.find(walked)), outcome == DescriptorBudget::Opened);
    }

    // The walk's way to a folder whose parent is not held: beneath the root the cache holds for the readers,
    // opened once for every such open; with every share taken, beneath a root opened for that open alone, which
    // goes with it; never through a link on the way.
    void opensBeneathTheHeldRoot_data()
    {
        QTest::addColumn<bool>("sharesTaken");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("root held once") << false << false;
        QTest::newRow("every share taken") << true << false;
        QTest::newRow("a link on the way") << false << true;
    }
    void opensBeneathTheHeldRoot()
    {
        QFETCH(bool, sharesTaken);
        QFETCH(bool, throughLink);
        const QString base = tree.path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        writeFile(base + QStringLiteral("/a/b/f"), "walked");
        QCOMPARE(::symlink("a", QFile::encodeName(base + QStringLiteral("/l")).constData()), 0);
        const QByteArray root = QFile::encodeName(base) + '/';
        FolderDescriptors cache(4, INT_MAX, 4);
        const DescriptorBudget::Claim taken = sharesTaken ? cache.budget().claim(4) : DescriptorBudget::Claim();
        QCOMPARE(bool(taken), sharesTaken);
        for (int i = 0; i < 2; ++i) {
            errno = 0;
            const Fd folder = cache.openBeneathRoot(root, throughLink ? "l/b" : "a/b");
            QCOMPARE(folder.isOpen(), !throughLink);
            if (throughLink) {
                QVERIFY2(errno == ELOOP || errno == ENOTDIR, qPrintable(qt_error_string(errno)));
                continue;
            }
            struct stat st;
            QCOMPARE(::fstatat(folder.get(), "f", &st, AT_SYMLINK_NOFOLLOW), 0);
            // The folder, and the root while the cache holds it.
            QCOMPARE(descriptorsUnder(base), sharesTaken ? 1 : 2);
        }
        QCOMPARE(descriptorsUnder(base), sharesTaken ? 0 : 1);
        cache.close();
        QCOMPARE(descriptorsUnder(base), 0);
    }
};

QTEST_GUILESS_MAIN(tst_FolderDescriptors)
#include "tst_FolderDescriptors.moc"
