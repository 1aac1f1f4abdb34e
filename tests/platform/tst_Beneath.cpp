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
        QVERIFY(sameItem(beneath::openFolderFromTop(QFile::encodeName(folder).constData()), folder));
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
            errno = 0;
            QVERIFY(!beneath::openFolderFromTop(QByteArray(QFile::encodeName(base) + '/' + folderRelative).constData())
                         .isOpen());
            QVERIFY2(errno == ELOOP || errno == ENOTDIR, qPrintable(QString::number(errno)));
            // What tells the two apart where both fail with ENOTDIR.
            QCOMPARE(beneath::linkOnTheWay(root.get(), folderRelative.constData()), link);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Beneath)
#include "tst_Beneath.moc"
