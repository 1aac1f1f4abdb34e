#include "DeepPaths.h"
#include "FolderEntries.h"
#include "TestChild.h"
#include "TestTree.h"
#include "Trash.h"

// GIO's headers name a member "signals", a word Qt's headers make a keyword: only its C entry points are used.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

#include <QFuture>
#include <QScopeGuard>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QByteArray readNative(const QByteArray &path)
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

bool makeItem(const QByteArray &path, bool folder)
{
    if (folder)
        return ::mkdir(path.constData(), 0700) == 0;
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    const bool written = fd >= 0 && ::write(fd, "x", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return written;
}

// The item at path as the removal hands it over: its folder's descriptor, its name, what it is now.
struct Item {
    explicit Item(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        folder = ::open(path.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        item.folder = folder;
        item.name = path.mid(slash + 1);
        item.path = path;
        struct stat st;
        if (::fstatat(folder, item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            item.device = st.st_dev;
            item.inode = st.st_ino;
        }
    }
    ~Item() { ::close(folder); }
    int folder;
    TrashItem item;
};

TrashOutcome trash(const QByteArray &path)
{
    const Item item(path);
    return Trash::moveToTrash(item.item);
}

// A volume of its own on which the desktops' rules allow a trash (tmpfs is a system's own file system to them).
struct RamVolume {
    explicit RamVolume(const QByteArray &point)
        : point(point)
    {
        ::mkdir(point.constData(), 0755);
        mounted = ::mount("ramfs", point.constData(), "ramfs", 0, nullptr) == 0;
    }
    ~RamVolume()
    {
        if (mounted)
            ::umount2(point.constData(), MNT_DETACH);
    }
    QByteArray point;
    bool mounted = false;
};

QList<QByteArray> infoFiles(const QByteArray &trash)
{
    QList<QByteArray> names;
    const FolderEntries infos(QFile::decodeName(trash + "/info"));
    for (const FolderEntry &info : infos.entries())
        names << info.name;
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray withoutDate(const QByteArray &info)
{
    QList<QByteArray> lines = info.split('\n');
    for (QByteArray &line : lines) {
        if (line.startsWith("DeletionDate="))
            line = "DeletionDate=";
    }
    return lines.join('\n');
}
} // namespace

// The freedesktop trash, written by the program through descriptors, in a private home.
class tst_Trash : public QObject
{
    Q_OBJECT

private:
    TestTree tree;
    QByteArray home;
    QByteArray trashFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(tree.isValid());
        if (testchild::inChild("LV_GIO_TWIN"))
            return;
        QVERIFY(QDir().mkpath(tree.path("home")) && QDir().mkpath(tree.path("data")));
        home = QFile::encodeName(tree.path("home"));
        qputenv("HOME", home);
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
        trashFolder = QFile::encodeName(tree.path("data/Trash"));
    }

    // Each info file holds what GIO writes for the same item in a home of its own, but the deletion date's value:
    // the path escaped byte for byte (absolute in the home trash, relative to the volume's top elsewhere), so a
    // desktop restores the exact name.
    void infoAsDesktopsWriteIt_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("otherVolume");
        const struct {
            const char *tag;
            QByteArray name;
        } names[] = { { "percent signs", "%1 %2 n.txt" }, { "spaces", "two  spaces .txt" },
            { "a newline", "first\nsecond.txt" }, { "bytes that are not UTF-8", "raw\xff\xfe.bin" },
            { "UTF-8", "caf\xc3\xa9 \xe2\x82\xac.txt" }, { "reserved marks", "a#b?c;d=e&f+g@h:i,j!k'l(m)n*o$p.txt" },
            { "unreserved marks", "a-b_c.d~e" } };
        for (const auto &row : names)
            QTest::addRow("%s", row.tag) << row.name << false << false;
        QTest::newRow("a folder") << QByteArray("album 2020") << true << false;
        QTest::newRow("another volume") << QByteArray("on volume %.txt") << false << true;
        QTest::newRow("a folder on another volume") << QByteArray("album") << true << true;
    }
    void infoAsDesktopsWriteIt()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, folder);
        QFETCH(bool, otherVolume);
        if (testchild::inChild("LV_GIO_TWIN")) {
            GFile *file = g_file_new_for_path(QByteArray::fromHex(qgetenv("LV_ITEM")).constData());
            GError *error = nullptr;
            const bool trashed = g_file_trash(file, nullptr, &error);
            const QByteArray said = error ? QByteArray(error->message) : QByteArray();
            g_clear_error(&error);
            g_object_unref(file);
            QVERIFY2(trashed, said.constData());
            return;
        }
        QByteArray items = QFile::encodeName(tree.path("items-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(QFile::decodeName(items)));
        const RamVolume volume(items + "/volume");
        if (otherVolume) {
            if (!volume.mounted)
                QSKIP("no volume can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
            items = volume.point;
        }
        const QByteArray path = items + '/' + name;
        const QByteArray ours = otherVolume ? items + "/.Trash-" + QByteArray::number(::geteuid()) : trashFolder;

        QVERIFY(makeItem(path, folder));
        const TrashOutcome outcome = trash(path);
        QVERIFY2(outcome.trashed, qPrintable(outcome.error));
        QVERIFY(::access(path.constData(), F_OK) != 0);
        QVERIFY(::access((ours + "/files/" + name).constData(), F_OK) == 0);
        const QByteArray info = readNative(ours + "/info/" + name + ".trashinfo");
        QVERIFY(info.startsWith("[Trash Info]\nPath="));
        const QByteArray recorded = info.split('\n').value(1).mid(5);
        QCOMPARE(QByteArray::fromPercentEncoding(recorded), otherVolume ? name : path);
        QVERIFY(!recorded.contains('\n') && !recorded.contains(' '));

        // The twin: the same item again, trashed by GIO from a second private home.
        const QByteArray second = QFile::encodeName(tree.path("second-home"));
        QVERIFY(QDir().mkpath(QFile::decodeName(second)));
        if (otherVolume)
            QVERIFY(QDir(QFile::decodeName(ours)).removeRecursively());
        QVERIFY(makeItem(path, folder));
        QProcessEnvironment environment;
        environment.insert("HOME", QFile::decodeName(second));
        environment.insert("XDG_DATA_HOME", QFile::decodeName(second + "/data"));
        environment.insert("LV_ITEM", QString::fromLatin1(path.toHex())); // bytes that need not be UTF-8
        const testchild::ChildRun run = testchild::run("LV_GIO_TWIN", environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        const QByteArray theirs = otherVolume ? ours : second + "/data/Trash";
        QCOMPARE(withoutDate(readNative(theirs + "/info/" + name + ".trashinfo")), withoutDate(info));
    }

    // A name taken in the trash gets the next free one, with the number before the first dot; an orphan left in
    // files/ by a killed move keeps its name and its bytes.
    void takenNamesMoveOn()
    {
        const QByteArray items = QFile::encodeName(tree.path("taken"));
        QVERIFY(QDir().mkpath(QFile::decodeName(items)));
        QVERIFY(makeItem(items + "/set.tar.gz", false));
        QVERIFY(trash(items + "/set.tar.gz").trashed);
        QVERIFY(makeItem(items + "/set.tar.gz", false));
        QVERIFY(trash(items + "/set.tar.gz").trashed);
        QVERIFY(::access((trashFolder + "/files/set.2.tar.gz").constData(), F_OK) == 0);
        QVERIFY(::access((trashFolder + "/info/set.2.tar.gz.trashinfo").constData(), F_OK) == 0);

        QVERIFY(makeItem(trashFolder + "/files/orphan", false));
        QVERIFY(makeItem(items + "/orphan", true));
        QVERIFY(trash(items + "/orphan").trashed);
        QCOMPARE(readNative(trashFolder + "/files/orphan"), QByteArray("x"));
        QVERIFY(::access((trashFolder + "/info/orphan.trashinfo").constData(), F_OK) != 0);
        QVERIFY(::access((trashFolder + "/files/orphan.2").constData(), F_OK) == 0);
        QVERIFY(::access((trashFolder + "/info/orphan.2.trashinfo").constData(), F_OK) == 0);
    }

    // A volume's trash is used only where it is this user's own folder and no link: a link, or another user's
    // folder, under the trash's names is never written through; ".Trash/$uid" needs a sticky ".Trash".
    void volumeTrashMustBeOwn_data()
    {
        QTest::addColumn<QString>("planted"); // what stands at the volume's top before the move
        QTest::addColumn<QString>("used"); // the trash the item goes to; empty: refused
        const QString uid = QString::number(::geteuid());
        QTest::newRow("nothing: .Trash-uid is made") << ""
                                                     << ".Trash-" + uid;
        QTest::newRow("a sticky .Trash: its uid folder") << "sticky"
                                                         << ".Trash/" + uid;
        QTest::newRow(".Trash not sticky") << "not sticky"
                                           << ".Trash-" + uid;
        QTest::newRow(".Trash a link") << ".Trash link"
                                       << ".Trash-" + uid;
        QTest::newRow(".Trash/uid a link") << "uid link"
                                           << ".Trash-" + uid;
        QTest::newRow(".Trash-uid a link") << "own link"
                                           << "";
        QTest::newRow(".Trash-uid another user's") << "other owner"
                                                   << "";
    }
    void volumeTrashMustBeOwn()
    {
        QFETCH(QString, planted);
        QFETCH(QString, used);
        const RamVolume volume(
            QFile::encodeName(tree.path("vol-%1").arg(QTest::currentDataTag()).replace(' ', '-').replace('/', '-')));
        if (!volume.mounted)
            QSKIP("no volume can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
        const QByteArray top = volume.point;
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray elsewhere
            = QFile::encodeName(tree.path("elsewhere-%1").arg(QTest::currentDataTag()).replace('/', '-'));
        QVERIFY(QDir().mkpath(QFile::decodeName(elsewhere)));
        if (planted == "sticky" || planted == "not sticky" || planted == "uid link") {
            QCOMPARE(::mkdir((top + "/.Trash").constData(), 0777), 0);
            QCOMPARE(::chmod((top + "/.Trash").constData(), planted == "not sticky" ? 0777 : 01777), 0);
        }
        if (planted == "uid link")
            QCOMPARE(::symlink(elsewhere.constData(), (top + "/.Trash/" + uid).constData()), 0);
        if (planted == ".Trash link")
            QCOMPARE(::symlink(elsewhere.constData(), (top + "/.Trash").constData()), 0);
        if (planted == "own link")
            QCOMPARE(::symlink(elsewhere.constData(), (top + "/.Trash-" + uid).constData()), 0);
        if (planted == "other owner") {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QCOMPARE(::mkdir((top + "/.Trash-" + uid).constData(), 0700), 0);
            QCOMPARE(::chown((top + "/.Trash-" + uid).constData(), 65534, 65534), 0);
        }
        QVERIFY(makeItem(top + "/item.txt", false));
        const TrashOutcome outcome = trash(top + "/item.txt");
        QCOMPARE(outcome.trashed, !used.isEmpty());
        QCOMPARE(::access((top + "/item.txt").constData(), F_OK) == 0, used.isEmpty());
        if (!used.isEmpty())
            QCOMPARE(readNative(top + '/' + QFile::encodeName(used) + "/files/item.txt"), QByteArray("x"));
        else
            QCOMPARE(outcome.systemError, EXDEV);
        // Nothing was made where a link led.
        QVERIFY(QDir(QFile::decodeName(elsewhere)).isEmpty());
    }

    // The info file's name is the item's name and ".trashinfo": a name above 232 bytes cannot be recorded for a
    // restore and fails at once; the item stays where it is. None of these may hang.
    void longNamesNeverHang_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("trashed");
        for (const bool folder : { false, true }) {
            const char *kind = folder ? "folder" : "file";
            QTest::addRow("%s of 232 bytes", kind) << 232 << folder << true;
            QTest::addRow("%s of 233 bytes", kind) << 233 << folder << false;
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
        QFuture<TrashOutcome> trashing = QtConcurrent::run([path] { return trash(path); });
        for (int i = 0; i < 3000 && !trashing.isFinished(); ++i)
            QTest::qWait(10);
        if (!trashing.isFinished())
            qFatal("moving a name of %d bytes to the trash did not end", length);
        QCOMPARE(trashing.result().trashed, trashed);
        if (!trashed)
            QCOMPARE(trashing.result().systemError, ENAMETOOLONG);
        QCOMPARE(::access(path.constData(), F_OK) == 0, !trashed);
        QCOMPARE(infoFiles(trashFolder).contains(name + ".trashinfo"), trashed);
    }

    // An item deeper than the kernel looks up in one call (a walk finds such files): the trash on its volume, the
    // home's or another's, is found from its folder's descriptor and takes it, and the info file records the whole
    // path (the format sets no length) for a restore.
    void deepItems_data()
    {
        QTest::addColumn<bool>("otherVolume");
        QTest::newRow("home's volume") << false;
        QTest::newRow("another volume") << true;
    }
    void deepItems()
    {
        QFETCH(bool, otherVolume);
        const QString top = tree.path(otherVolume ? "deep-volume/top" : "deep-home/top");
        QVERIFY(QDir().mkpath(top));
        std::optional<RamVolume> volume;
        if (otherVolume) {
            volume.emplace(QFile::encodeName(top));
            if (!volume->mounted)
                QSKIP("no volume can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
        }
        const auto removeDeep = qScopeGuard([&] { deeppaths::removeTree(top); });
        const QString path = top + '/' + deeppaths::folderPart(top, 5000, "deep.txt") + "/deep.txt";
        QVERIFY(deeppaths::write(path, "x"));
        const QByteArray native = QFile::encodeName(path);
        const qsizetype slash = native.lastIndexOf('/');
        const int folder = deeppaths::openFolder(native.left(slash));
        QVERIFY(folder >= 0);
        const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
        TrashItem item { folder, native.mid(slash + 1), native };
        struct stat st;
        QCOMPARE(::fstatat(folder, "deep.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
        item.device = st.st_dev;
        item.inode = st.st_ino;

        const TrashOutcome outcome = Trash::moveToTrash(item);
        QVERIFY2(outcome.trashed, qPrintable(outcome.error));
        QVERIFY(!deeppaths::exists(path));
        const QByteArray ours
            = otherVolume ? QFile::encodeName(top) + "/.Trash-" + QByteArray::number(::geteuid()) : trashFolder;
        QCOMPARE(readNative(ours + "/files/deep.txt"), QByteArray("x"));
        const QByteArray info = readNative(ours + "/info/deep.txt.trashinfo");
        const QByteArray recorded = QByteArray::fromPercentEncoding(info.split('\n').value(1).mid(5));
        QCOMPARE(recorded, otherVolume ? native.mid(QFile::encodeName(top).size() + 1) : native);
        if (!otherVolume) {
            QVERIFY(::unlink((ours + "/files/deep.txt").constData()) == 0);
            QVERIFY(::unlink((ours + "/info/deep.txt.trashinfo").constData()) == 0);
        }
    }

    // Nothing is left half made: an item that can no longer be renamed out of its folder, or whose name no longer
    // names what was checked, leaves no info file behind; a refusal carries the errno a user can act on.
    void failuresLeaveNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("systemError");
        QTest::newRow("another item took the name") << "swapped" << 0;
        QTest::newRow("the folder refuses the rename") << "refused" << -1;
        QTest::newRow("no trash on the volume") << "trash blocked" << EXDEV;
        QTest::newRow("read-only volume") << "read-only" << EROFS;
    }
    void failuresLeaveNothing()
    {
        QFETCH(QString, how);
        QFETCH(int, systemError);
        const QByteArray folder
            = QFile::encodeName(tree.path("fail-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
        const bool onVolume = how == "trash blocked" || how == "read-only";
        bool mounted = false;
        const auto unmount = qScopeGuard([&] {
            ::chmod(folder.constData(), 0700);
            if (mounted)
                ::umount2(folder.constData(), MNT_DETACH);
        });
        if (onVolume || (how == "refused" && ::geteuid() == 0)) {
            mounted = onVolume ? ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") == 0
                               : ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (!mounted)
                QSKIP("no volume can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)");
        }
        const QByteArray path = folder + "/item.txt";
        QVERIFY(makeItem(path, false));
        if (how == "trash blocked")
            QVERIFY(makeItem(folder + "/.Trash-" + QByteArray::number(::geteuid()), false));
        const QList<QByteArray> infosBefore = infoFiles(trashFolder);
        const Item item(path);
        if (how == "swapped") {
            QCOMPARE(::rename(path.constData(), (path + ".checked").constData()), 0);
            QVERIFY(makeItem(path, false));
        } else if (how == "refused" && mounted) {
            // A read-only bind mount of the item's own folder: the rename out of it is refused.
            QCOMPARE(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        } else if (how == "refused") {
            QCOMPARE(::chmod(folder.constData(), 0500), 0);
        } else if (how == "read-only") {
            QCOMPARE(::mount("tmpfs", folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        const TrashOutcome outcome = Trash::moveToTrash(item.item);
        QVERIFY(!outcome.trashed);
        QCOMPARE(outcome.changed, how == "swapped");
        if (systemError >= 0)
            QCOMPARE(outcome.systemError, systemError);
        else
            QVERIFY(outcome.systemError != 0);
        QVERIFY(!outcome.error.isEmpty() || how == "swapped");
        QCOMPARE(::access(path.constData(), F_OK), 0);
        QCOMPARE(infoFiles(trashFolder), infosBefore);
    }
};

QTEST_GUILESS_MAIN(tst_Trash)
#include "tst_Trash.moc"
