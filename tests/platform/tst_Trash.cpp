#include "FolderEntries.h"
#include "TestTree.h"
#include "Trash.h"

#include <QFuture>
#include <QTest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop trash, in a private home: GLib reads HOME and XDG_DATA_HOME once, at its first use, so they
// are set before anything is trashed.
class tst_Trash : public QObject
{
    Q_OBJECT

private:
    TestTree tree;
    QString trash;

    // A file named by its bytes, which need not be valid UTF-8.
    static QByteArray readNative(const QByteArray &path)
    {
        QByteArray bytes;
        const int fd = ::open(path.constData(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n = 0; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        return bytes;
    }
    QByteArray infoText(const FolderEntry &info) const
    {
        return readNative(QFile::encodeName(trash + "/info/") + info.name);
    }

    // The Path= values of every info file of the trash, as the bytes they unescape to.
    QList<QByteArray> trashedPaths() const
    {
        QList<QByteArray> paths;
        const FolderEntries infos(trash + "/info");
        for (const FolderEntry &info : infos.entries()) {
            const QByteArray text = infoText(info);
            for (const QByteArray &line : text.split('\n')) {
                if (line.startsWith("Path="))
                    paths << QByteArray::fromPercentEncoding(line.mid(5));
            }
        }
        return paths;
    }

    static bool makeItem(const QByteArray &path, bool folder)
    {
        if (folder)
            return ::mkdir(path.constData(), 0700) == 0;
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        const bool written = fd >= 0 && ::write(fd, "x", 1) == 1;
        if (fd >= 0)
            ::close(fd);
        return written;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tree.isValid());
        QVERIFY(QDir().mkpath(tree.path("home")) && QDir().mkpath(tree.path("data")));
        qputenv("HOME", QFile::encodeName(tree.path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
        trash = tree.path("data/Trash");
    }

    // The info file keeps the original path escaped, so the exact name comes back on restore.
    void pathIsKeptEscaped_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("percent signs") << QByteArray("%1 %2 n.txt");
        QTest::newRow("spaces") << QByteArray("two  spaces .txt");
        QTest::newRow("a newline") << QByteArray("first\nsecond.txt");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("raw\xff\xfe.bin");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac.txt");
    }
    void pathIsKeptEscaped()
    {
        QFETCH(QByteArray, name);
        const QByteArray path = QFile::encodeName(tree.path("items")) + '/' + name;
        QVERIFY(QDir().mkpath(tree.path("items")));
        QVERIFY(makeItem(path, false));
        QString error;
        QVERIFY2(Trash::moveToTrash(path, &error), qPrintable(error));
        QVERIFY(::access(path.constData(), F_OK) != 0);
        QVERIFY(trashedPaths().contains(path));
        bool inFiles = false;
        const FolderEntries files(trash + "/files");
        for (const FolderEntry &entry : files.entries())
            inFiles = inFiles || entry.name == name;
        QVERIFY(inFiles);
        // Every info line is one line: an escaped newline cannot split it.
        const FolderEntries infos(trash + "/info");
        for (const FolderEntry &info : infos.entries()) {
            const QList<QByteArray> lines = infoText(info).split('\n');
            for (const QByteArray &line : lines)
                QVERIFY2(line.isEmpty() || line.startsWith('[') || line.contains('='), line.constData());
        }
    }

    // The info file's name is the item's name and ".trashinfo", written through a temporary name a few bytes
    // longer still: from 246 bytes on it passes the 255-byte limit of a name, and some way below that the
    // info file would be left empty. A name too long for a restorable entry fails at once and stays where it
    // is; none of these may hang.
    void longNamesNeverHang_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("trashed");
        for (const bool folder : { false, true }) {
            const char *kind = folder ? "folder" : "file";
            QTest::addRow("%s of 232 bytes", kind) << 232 << folder << true;
            QTest::addRow("%s of 233 bytes", kind) << 233 << folder << false;
            QTest::addRow("%s of 245 bytes", kind) << 245 << folder << false;
            QTest::addRow("%s of 246 bytes", kind) << 246 << folder << false;
            QTest::addRow("%s of 255 bytes", kind) << 255 << folder << false;
        }
    }
    void longNamesNeverHang()
    {
        QFETCH(int, length);
        QFETCH(bool, folder);
        QFETCH(bool, trashed);
        QVERIFY(QDir().mkpath(tree.path("long")));
        const QByteArray name = QByteArray(folder ? "d" : "f") + QByteArray(length - 1, 'n');
        const QByteArray path = QFile::encodeName(tree.path("long")) + '/' + name;
        QVERIFY(makeItem(path, folder));
        QFuture<bool> trashing = QtConcurrent::run([path] { return Trash::moveToTrash(path); });
        for (int i = 0; i < 3000 && !trashing.isFinished(); ++i)
            QTest::qWait(10);
        if (!trashing.isFinished())
            qFatal("moving a name of %d bytes to the trash did not end", length);
        QCOMPARE(trashing.result(), trashed);
        QCOMPARE(::access(path.constData(), F_OK) == 0, !trashed);
        QCOMPARE(trashedPaths().contains(path), trashed);
    }

    // A refusal comes with the errno a user can act on, beside the system's words: a volume whose trash folder
    // cannot be made (its name taken by a file) has no trash for the item, and a read-only one says so.
    void refusalsCarryTheirErrno_data()
    {
        QTest::addColumn<QString>("volume"); // "" the home's own, "trash blocked" or "read-only": a tmpfs
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("systemError");
        QTest::newRow("name too long to record") << "" << 240 << ENAMETOOLONG;
        QTest::newRow("no trash on the volume") << "trash blocked" << 8 << EXDEV;
        QTest::newRow("read-only volume") << "read-only" << 8 << EROFS;
    }
    void refusalsCarryTheirErrno()
    {
        QFETCH(QString, volume);
        QFETCH(int, nameLength);
        QFETCH(int, systemError);
        const QString folder = tree.path(QStringLiteral("refused-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray point = QFile::encodeName(folder);
        const auto unmount = qScopeGuard([&point, &volume] {
            if (!volume.isEmpty())
                ::umount2(point.constData(), MNT_DETACH);
        });
        if (!volume.isEmpty() && ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
        const QByteArray path = point + '/' + QByteArray(nameLength, 'r');
        QVERIFY(makeItem(path, false));
        if (volume == "trash blocked")
            QVERIFY(makeItem(point + "/.Trash-" + QByteArray::number(::geteuid()), false));
        if (volume == "read-only")
            QCOMPARE(::mount("tmpfs", point.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);

        QString error;
        int code = -1;
        QVERIFY(!Trash::moveToTrash(path, &error, &code));
        QCOMPARE(code, systemError);
        QVERIFY(!error.isEmpty());
        QCOMPARE(::access(path.constData(), F_OK), 0);
    }
};

QTEST_GUILESS_MAIN(tst_Trash)
#include "tst_Trash.moc"
