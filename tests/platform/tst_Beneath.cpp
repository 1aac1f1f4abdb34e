#include "Beneath.h"
#include "DeepPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths deeper than the kernel takes in one lookup (4,096 bytes), below a folder and from the top: what lies there
// opens, and a link or a file on the way is still refused wherever it stands.
class tst_Beneath : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString base; // short, with no link on its way: the root every path here is below

    static QByteArray bytesOf(const Fd &fd)
    {
        QByteArray bytes;
        char buffer[256];
        ssize_t got = 0;
        while (fd.isOpen() && (got = ::read(fd.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(got));
        return bytes;
    }
    static bool sameItem(const Fd &fd, const QString &path)
    {
        const int other = deeppaths::openFolder(QFile::encodeName(path));
        struct stat a;
        struct stat b;
        const bool same = fd.isOpen() && other >= 0 && ::fstat(fd.get(), &a) == 0 && ::fstat(other, &b) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (other >= 0)
            ::close(other);
        return same;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The real path: a link on the way to the temporary folder (as /tmp may be) is the test's own business.
        base = QDir(dir.path()).canonicalPath();
    }
    void cleanup()
    {
        const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        deeppaths::emptyFolder(fd);
        ::close(fd);
    }

    // The length is the file's path below base; its folder lies two bytes above it, its absolute path past it.
    void deepPathsOpen_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("4,095 bytes: one lookup below, steps from the top") << 4095;
        QTest::newRow("4,096 bytes") << 4096;
        QTest::newRow("4,200 bytes") << 4200;
        QTest::newRow("5,000 bytes") << 5000;
        QTest::newRow("9,000 bytes: two steps") << 9000;
    }
    void deepPathsOpen()
    {
        QFETCH(int, length);
        const QString folderPart = deeppaths::folderPart(base, length + int(QFile::encodeName(base).size()) + 1, "f");
        const QByteArray relative = QFile::encodeName(folderPart) + "/f";
        QCOMPARE(relative.size(), length);
        const QString folder = base + '/' + folderPart;
        QVERIFY(deeppaths::write(folder + "/f", "deep bytes"));
        const Fd root(::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(root.isOpen());

        QCOMPARE(bytesOf(beneath::open(root.get(), relative.constData(), O_RDONLY)), QByteArray("deep bytes"));
        QVERIFY(sameItem(beneath::openFolder(root.get(), QFile::encodeName(folderPart).constData()), folder));
        QVERIFY(sameItem(beneath::openFolderOf(QFile::encodeName(folder + "/f"), O_RDONLY | O_NONBLOCK), folder));
        QVERIFY(sameItem(
            beneath::openFolderOf(QFile::encodeName(folder + "/f"), O_PATH, root.get(), QFile::encodeName(base).size()),
            folder));
        QVERIFY(!beneath::linkOnTheWay(root.get(), QFile::encodeName(folderPart).constData()));

        // Past the last step, a name that is gone is gone, as the removal reads ENOENT.
        errno = 0;
        QVERIFY(!beneath::open(root.get(), QByteArray(relative + "x").constData(), O_RDONLY).isOpen());
        QCOMPARE(errno, ENOENT);
    }

    // A 5,000-byte path with a link (or a file) in place of one of its folders: early, within the first step; past
    // it; the file's own folder; the file itself. The link leads to a tree that holds the rest of the path, so only
    // refusing it keeps the open from reaching a file.
    void wayThroughALinkRefused_data()
    {
        QTest::addColumn<int>("at"); // the part of the path replaced; -1 the file itself, -2 its folder
        QTest::addColumn<bool>("link"); // a link there, else a file
        QTest::newRow("link within the first step") << 1 << true;
        QTest::newRow("link past the first step") << 22 << true;
        QTest::newRow("link as the file's folder") << -2 << true;
        QTest::newRow("the file itself a link") << -1 << true;
        QTest::newRow("file past the first step") << 22 << false;
    }
    void wayThroughALinkRefused()
    {
        QFETCH(int, at);
        QFETCH(bool, link);
        const QString folderPart = deeppaths::folderPart(base + "/way", 5000, "f");
        const QStringList parts = (QStringLiteral("way/") + folderPart + QStringLiteral("/f")).split('/');
        const int replaced = at >= 0 ? at : int(parts.size()) + at;
        QVERIFY(replaced > 0 && replaced < parts.size());
        QVERIFY2(at != 22 || (base + '/' + parts.mid(0, replaced).join('/')).size() >= 4096, "not past the first step");
        // The rest of the path, reachable through the link.
        const QString elsewhere = base + "/elsewhere";
        const QString rest = parts.mid(replaced + 1).join('/');
        QVERIFY(rest.isEmpty() ? deeppaths::write(elsewhere, "the file")
                               : deeppaths::write(elsewhere + '/' + rest, "the file"));
        const QByteArray before = QFile::encodeName(base + '/' + parts.mid(0, replaced).join('/'));
        const int folder = deeppaths::openFolder(before, true);
        QVERIFY(folder >= 0);
        const QByteArray name = QFile::encodeName(parts.at(replaced));
        const int made = link ? ::symlinkat(QFile::encodeName(elsewhere).constData(), folder, name.constData())
                              : ::mknodat(folder, name.constData(), S_IFREG | 0644, 0);
        ::close(folder);
        QCOMPARE(made, 0);

        const Fd root(::open(QFile::encodeName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const QByteArray relative = QFile::encodeName(parts.join('/'));
        const QByteArray folderRelative = relative.left(relative.lastIndexOf('/'));
        errno = 0;
        QVERIFY(!beneath::open(root.get(), relative.constData(), O_RDONLY).isOpen());
        QVERIFY2(errno == ELOOP || errno == ENOTDIR, qPrintable(QString::number(errno)));
        if (at != -1) {
            errno = 0;
            QVERIFY(!beneath::openFolder(root.get(), folderRelative.constData()).isOpen());
            QVERIFY2(errno == ELOOP || errno == ENOTDIR, qPrintable(QString::number(errno)));
            // The folder of the item, from the top and below base: a link told from a file.
            errno = 0;
            const QByteArray absolute = QFile::encodeName(base) + '/' + relative;
            QVERIFY(!beneath::openFolderOf(absolute, O_RDONLY | O_NONBLOCK).isOpen());
            QCOMPARE(errno, link ? ELOOP : ENOTDIR);
            errno = 0;
            QVERIFY(!beneath::openFolderOf(absolute, O_PATH, root.get(), QFile::encodeName(base).size()).isOpen());
            QCOMPARE(errno, link ? ELOOP : ENOTDIR);
            // What tells the two apart where both fail with ENOTDIR.
            QCOMPARE(beneath::linkOnTheWay(root.get(), folderRelative.constData()), link);
        }
    }

    // The one rule of a path's spelling that the project reader admits by and the removal refuses by.
    void plainPaths_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << QByteArray("/a/b") << true;
        QTest::newRow("names of dots and more") << QByteArray("/.a/..b/...") << true;
        QTest::newRow("right below the top") << QByteArray("/a") << true;
        QTest::newRow("the top itself") << QByteArray("/") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("relative") << QByteArray("a/b") << false;
        QTest::newRow("doubled slash") << QByteArray("/a//b") << false;
        QTest::newRow("doubled at the top") << QByteArray("//a") << false;
        QTest::newRow("closing slash") << QByteArray("/a/b/") << false;
        QTest::newRow("a dot") << QByteArray("/a/./b") << false;
        QTest::newRow("a closing dot") << QByteArray("/a/.") << false;
        QTest::newRow("two dots") << QByteArray("/a/../b") << false;
        QTest::newRow("closing two dots") << QByteArray("/..") << false;
        QTest::newRow("a NUL byte") << QByteArray("/a\0b", 5) << false;
    }
    void plainPaths()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, plain);
        QCOMPARE(beneath::isPlainPath(path), plain);
        // A path that is not plain is never opened, whatever lies there: "/a/./b" would be "/a/b".
        if (!plain) {
            errno = 0;
            QVERIFY(!beneath::openFolderOf(path, O_PATH).isOpen());
            QCOMPARE(errno, EINVAL);
        }
    }

    // Below a root, the path's first bytes must be that root's own path: the folder of an item right in it is the
    // root itself, and a path that only starts with the same letters is refused.
    void folderBelowARoot()
    {
        QVERIFY(QDir(base).mkpath("r/s"));
        const QByteArray r = QFile::encodeName(base + "/r");
        const Fd root(::open(r.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(root.isOpen());
        QVERIFY(sameItem(beneath::openFolderOf(r + "/item", O_PATH, root.get(), r.size()), base + "/r"));
        QVERIFY(sameItem(beneath::openFolderOf(r + "/s/item", O_PATH, root.get(), r.size()), base + "/r/s"));
        errno = 0;
        QVERIFY(!beneath::openFolderOf(r + "s/item", O_PATH, root.get(), r.size()).isOpen());
        QCOMPARE(errno, EINVAL);
        errno = 0;
        QVERIFY(!beneath::openFolderOf(r, O_PATH, root.get(), r.size()).isOpen());
        QCOMPARE(errno, EINVAL);
    }
};

QTEST_GUILESS_MAIN(tst_Beneath)
#include "tst_Beneath.moc"
