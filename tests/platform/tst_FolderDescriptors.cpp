#include "FolderDescriptors.h"
#include "OpenDescriptors.h"
#include "RegularFile.h"
#include "TestTree.h"

#include <QDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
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
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        return fd < 0 ? FolderDescriptors::Handle() : cache.adopt(path, fd);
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
            FolderDescriptors::Handle handle = cache.adopt(path, fd);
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

    void defaultBoundLeavesMostDescriptorsFree()
    {
        rlimit limit {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const int bound = FolderDescriptors::defaultBound();
        QVERIFY(bound >= 16);
        if (limit.rlim_cur != RLIM_INFINITY)
            QVERIFY(rlim_t(bound) <= std::max<rlim_t>(limit.rlim_cur / 4, 16));
    }
};

QTEST_GUILESS_MAIN(tst_FolderDescriptors)
#include "tst_FolderDescriptors.moc"
