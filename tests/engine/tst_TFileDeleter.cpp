/*
 * Runs TFileDeleter against real files in a temporary folder and checks three things after each
 * call: the returned DeleteResult, what is left on disk and, for some cases, the log. The usual
 * path is to build files and the matching group entry, take a snapshot, call a delete function,
 * then compare the code, the message and a second snapshot. Environment variables set once at the
 * start send the trash and the log into that temporary folder. Cases that need a second volume
 * mount a tmpfs or use /dev/shm, and skip where that is not possible.
 */
#include "LimitedWrites.h"
#include "TLogger.h"
#include "TestTree.h"
#include "Trash.h"
#include "removal/TFileDeleter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder of visible files and the group entry a scan would have made of it.
DirGroupEntry makeFolder(const QString &path, const QStringList &names)
{
    // The counts grow with the files written, so the entry agrees with the folder until a test
    // changes it. Each file holds its own name three times: "a.jpg" gives 15 bytes, and a folder
    // of "a.jpg" and "b.jpg" gives fileCount 2 and totalSize 30.
    DirGroupEntry entry { path, 0, 0 };
    QDir().mkpath(path);
    for (const QString &name : names) {
        const QByteArray content = name.toUtf8().repeated(3);
        writeFile(path + QLatin1Char('/') + name, content);
        entry.fileCount += 1;
        entry.totalSize += content.size();
    }
    return entry;
}

// Names and contents of everything below a folder, to show that nothing was touched.
QStringList snapshot(const QString &root)
{
    // The result is a flat list: a folder adds its name with "/" and then the entries of its own
    // snapshot, a regular file adds "name=content". Links are named with their target and not
    // followed, so a link back to a parent cannot cause endless recursion. A fifo also ends in the
    // last branch and is not read, since opening one without a writer can block.
    QStringList out;
    const QFileInfoList entries
        = QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isDir() && !info.isSymLink())
            out << info.fileName() + QLatin1Char('/') << snapshot(info.filePath());
        else if (info.isFile() && !info.isSymLink())
            out << info.fileName() + QLatin1Char('=') + QString::fromUtf8(readFile(info.filePath()));
        else
            out << info.fileName() + QLatin1Char('@') + info.symLinkTarget();
    }
    return out;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row, with init() before it and
// cleanup() after it. Rows share the sandbox, the trash and the log, but each starts with an empty
// work folder.
class tst_TFileDeleter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void removesByEachMethod_data();
    void removesByEachMethod();
    void missingPathIsSuccess_data();
    void missingPathIsSuccess();
    void refusesPathNotPlain_data();
    void refusesPathNotPlain();
    void refusesWithCode_data();
    void refusesWithCode();
    void moveNeverReplacesSameName_data();
    void moveNeverReplacesSameName();
    void refusesChangedFolder_data();
    void refusesChangedFolder();
    void moveAcrossVolumes_data();
    void moveAcrossVolumes();
    void moveOntoAFullVolume();
    void readOnlyVolumeFails_data();
    void readOnlyVolumeFails();
    void systemRefusalKeepsItsErrno_data();
    void systemRefusalKeepsItsErrno();
    void systemErrorText_data();
    void systemErrorText();
    void refusesPathThroughLink_data();
    void refusesPathThroughLink();
    void longNameToTrashFailsAtOnce();

private:
    // Returns false when the mount is refused, which callers answer with QSKIP. A successful mount
    // is noted in m_mounts, so callers have nothing to undo.
    bool mountTmpfs(const QString &dir, const QByteArray &options);
    QString logText() const;

    // Holds all that the tests write, apart from the folder that moveOntoAFullVolume makes at
    // /dev/shm. QTemporaryDir deletes the tree when the test object is destroyed.
    QTemporaryDir m_sandbox;
    // Work folder of the current row, set and emptied by init(). Tests take snapshots of it, so
    // whatever must not count as a change has to lie outside it.
    QString m_work;
    QString m_trash;
    // Mount points of the current row in the order they were made; cleanup() empties the list.
    QStringList m_mounts;
};

void tst_TFileDeleter::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // The trash lives below XDG_DATA_HOME: keep the user's own out of reach, on the volume of the test files.
    const QString root = m_sandbox.path();
    for (const char *dir : { "home", "data", "config", "cache" })
        QVERIFY(QDir(root).mkpath(QLatin1String(dir)));
    // The variables have to be in place before the first call that looks for the trash or for a
    // settings folder, so they are set here and not in the single tests.
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    // Has to stay in step with XDG_DATA_HOME above: the tests look for trashed items under "files"
    // and "info" in this folder.
    m_trash = root + "/data/Trash";
    TLogger::instance().init(root + "/logs");
}

void tst_TFileDeleter::init()
{
    // The row's tag names the folder, so "file to trash" gives "work-file_to_trash". A test
    // without a table has no tag and gets plain "work-".
    m_work = m_sandbox.filePath(QStringLiteral("work-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    m_work.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Tags repeat between tests ("file to trash" is used by two of them), and tests without a
    // table share one name, so leftovers have to go first. removeRecursively() also returns true
    // for a folder that does not exist.
    QVERIFY(QDir(m_work).removeRecursively());
    QVERIFY(QDir().mkpath(m_work));
}

void tst_TFileDeleter::cleanup()
{
    // Qt Test calls this after failed and skipped rows too, so no mount outlives its row. The
    // newest mount goes first, in case one lies inside another. MNT_DETACH takes a volume off the
    // tree even while something still holds it open; a mount left in place would keep its folder
    // from being deleted.
    while (!m_mounts.isEmpty())
        ::umount2(QFile::encodeName(m_mounts.takeLast()).constData(), MNT_DETACH);
}

bool tst_TFileDeleter::mountTmpfs(const QString &dir, const QByteArray &options)
{
    QDir().mkpath(dir);
    // Mounting needs privileges that an ordinary user usually lacks, so a refusal is an expected
    // outcome here and not a test failure.
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    m_mounts << dir;
    return true;
}

QString tst_TFileDeleter::logText() const
{
    // Joins the files in the log folder into one text. The logger is set up once for the whole
    // run, so lines from earlier rows may be in it as well.
    QString text;
    const QDir logs(m_sandbox.filePath(QStringLiteral("logs/Log")));
    for (const QString &name : logs.entryList(QDir::Files))
        text += QString::fromUtf8(readFile(logs.filePath(name)));
    return text;
}

void tst_TFileDeleter::removesByEachMethod_data()
{
    // The method is a plain int: 0 moves to the trash, 1 removes for good, 2 moves into the target
    // folder. The other tables use the same numbers.
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("folder");
    QTest::newRow("file to trash") << 0 << false;
    QTest::newRow("file for good") << 1 << false;
    QTest::newRow("file into a new target") << 2 << false;
    QTest::newRow("folder to trash") << 0 << true;
    QTest::newRow("folder for good") << 1 << true;
    QTest::newRow("folder into a new target") << 2 << true;
}

void tst_TFileDeleter::removesByEachMethod()
{
    QFETCH(int, method);
    QFETCH(bool, folder);
    // The trash outlives the rows: every row uses its own name.
    const QString name = QStringLiteral("item%1%2").arg(method).arg(folder ? "" : ".txt");
    const QString path = m_work + QLatin1Char('/') + name;
    // Three levels that do not exist yet, so a move succeeds only if the deleter creates the whole
    // chain.
    const QString target = m_work + "/not/yet/there";
    DirGroupEntry entry;
    if (folder)
        entry = makeFolder(path, { "a.jpg", "b.jpg" });
    else
        writeFile(path, "payload");
    const QStringList before = folder ? snapshot(path) : QStringList();

    // A file is passed without a group entry, a folder with the entry its files were counted into.
    const DeleteResult result = TFileDeleter::deleteFile(path, method, target, folder ? &entry : nullptr);
    QCOMPARE(result.path, path);
    QVERIFY(result.success);
    QCOMPARE(result.errorCode, 0);
    QVERIFY(result.message.isEmpty());
    QVERIFY(!QFileInfo::exists(path));

    const QString trashed = m_trash + "/files/" + name;
    const QString info = m_trash + "/info/" + name + ".trashinfo";
    // Comparing with the method checks both directions: the item arrived where this method puts
    // it, and nothing appeared in the places of the other two.
    QCOMPARE(QFileInfo::exists(trashed), method == 0);
    QCOMPARE(QFileInfo::exists(info), method == 0);
    QCOMPARE(QFileInfo::exists(target + QLatin1Char('/') + name), method == 2);
    const QString landed = method == 0 ? trashed : target + QLatin1Char('/') + name;
    // After a removal for good there is nothing to compare, and the path in landed does not exist.
    if (method != 1) {
        if (folder)
            QCOMPARE(snapshot(landed), before);
        else
            QCOMPARE(readFile(landed), QByteArray("payload"));
    }
    if (method == 0) {
        // The trash keeps a small text file for each item: a header line, then the original path
        // in percent encoding and the time of deletion. The 5 and 13 below are the lengths of
        // "Path=" and "DeletionDate=". If a line is absent, value(0) gives an empty string and the
        // comparison fails without reading past the list.
        const QStringList lines = QString::fromUtf8(readFile(info)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("[Trash Info]"));
        const QString original = lines.filter(QRegularExpression("^Path=")).value(0).mid(5);
        QCOMPARE(QUrl::fromPercentEncoding(original.toUtf8()), path);
        const QString date = lines.filter(QRegularExpression("^DeletionDate=")).value(0).mid(13);
        QVERIFY2(QDateTime::fromString(date, Qt::ISODate).isValid(), qPrintable(date));
    }
}

// An item gone from its own folder counts as removed; one whose folder is gone, or is no folder, is refused: it
// may still stand where the folder went.
void tst_TFileDeleter::missingPathIsSuccess_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("code");
    QTest::newRow("vanished") << "gone.jpg" << 0;
    QTest::newRow("folder gone") << "gone/inner.jpg" << int(RemovalCode::FolderMoved);
    QTest::newRow("through a regular file") << "plain.txt/inner.jpg" << int(RemovalCode::FolderMoved);
}

void tst_TFileDeleter::missingPathIsSuccess()
{
    QFETCH(QString, relative);
    QFETCH(int, code);
    writeFile(m_work + "/plain.txt", "x");
    const QString path = m_work + QLatin1Char('/') + relative;
    // The calls with the unknown method 42 and with method 2 but no target must give the same
    // result as the others. A vanished item therefore counts as removed before the method or the
    // target is judged; with the item still there, refusesWithCode expects an error for both.
    const QList<DeleteResult> results { TFileDeleter::deleteFile(path, 1, QString()),
        TFileDeleter::deleteFile(path, 42, QString()), TFileDeleter::deleteRegularFile(path, 2, QString()),
        TFileDeleter::deleteFolder(path, 0, QString()) };
    for (const DeleteResult &result : results) {
        QCOMPARE(result.path, path);
        QCOMPARE(result.success, code == 0);
        QCOMPARE(result.errorCode, code);
        QCOMPARE(result.message.isEmpty(), code == 0);
    }
    QCOMPARE(readFile(m_work + "/plain.txt"), QByteArray("x"));
}

// A path with a part that is empty, "." or ".." would be opened to another item than the one it names: refused
// before anything is opened. Names that merely hold dots are plain.
void tst_TFileDeleter::refusesPathNotPlain_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("plain");
    // The values start with their own slash because they are joined to the work folder as they
    // are: "//item.dat" yields a path with an empty part between two slashes.
    QTest::newRow("dot part") << "/sub/./item.dat" << false;
    QTest::newRow("climbing part") << "/sub/../item.dat" << false;
    QTest::newRow("climbing last") << "/sub/item.dat/.." << false;
    QTest::newRow("empty part") << "//item.dat" << false;
    QTest::newRow("closing slash") << "/sub/" << false;
    QTest::newRow("dots in names") << "/..sub./...item" << true;
}

void tst_TFileDeleter::refusesPathNotPlain()
{
    QFETCH(QString, relative);
    QFETCH(bool, plain);
    // Real files stand where the odd paths would lead: "/sub/../item.dat" resolves to item.dat in
    // the work folder. If such a path were opened instead of refused, the second snapshot would
    // lack a file.
    writeFile(m_work + "/item.dat", "x");
    writeFile(m_work + "/sub/item.dat", "x");
    writeFile(m_work + "/..sub./...item", "x");
    const QStringList before = snapshot(m_work);
    const DeleteResult result = TFileDeleter::deleteFile(m_work + relative, 1, QString());
    QCOMPARE(result.success, plain);
    if (plain) {
        QVERIFY(!QFileInfo::exists(m_work + relative));
        return;
    }
    QCOMPARE(result.errorCode, int(RemovalCode::OtherFailure));
    QVERIFY2(result.message.contains("not a plain absolute path"), qPrintable(result.message));
    QCOMPARE(snapshot(m_work), before);
}

void tst_TFileDeleter::refusesWithCode_data()
{
    QTest::addColumn<QString>("kind"); // what is at the path: "file", "folder" or "fifo"
    QTest::addColumn<bool>("asFolder"); // through deleteFolder instead of deleteFile
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("target"); // relative to the work folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The fixed sentence, then the reason.
    const QString failed = "Deletion failed. %1";
    const QString folderFailed = "Folder deletion failed. %1";
    const QString notFile = failed.arg("The item is not a file.");
    // The step that could not make the target says why.
    const QString noTarget = "The target folder cannot be created. Not a directory.";
    const QString inside = "The target folder lies inside the folder.";
    // The codes in this table are written as numbers, so a renumbered RemovalCode shows up here: 2
    // for an item that is not a file, 3 for one that is not a directory, 6 for a target that
    // cannot be used and 9 for an unknown method.
    QTest::newRow("fifo is not a file") << "fifo" << false << 1 << "t" << 2 << notFile;
    QTest::newRow("file given as folder")
        << "file" << true << 1 << "t" << 3 << folderFailed.arg("The item is not a directory.");
    QTest::newRow("unknown method, file")
        << "file" << false << 3 << "t" << 9 << failed.arg("The removal method 3 is unknown.");
    QTest::newRow("negative method, file")
        << "file" << false << -1 << "t" << 9 << failed.arg("The removal method -1 is unknown.");
    QTest::newRow("unknown method, folder")
        << "folder" << false << 3 << "t" << 9 << folderFailed.arg("The removal method 3 is unknown.");
    QTest::newRow("target through a file") << "file" << false << 2 << "plain.txt/t" << 6 << failed.arg(noTarget);
    QTest::newRow("folder target through a file")
        << "folder" << false << 2 << "plain.txt/t" << 6 << folderFailed.arg(noTarget);
    QTest::newRow("no target folder") << "file" << false << 2 << "" << 6 << failed.arg("No target folder is set.");
    // The folder "inner" does not exist before the call. As the snapshots must match, the refusal
    // has to come without leaving a newly made "inner" inside the folder.
    QTest::newRow("folder into itself") << "folder" << false << 2 << "item/inner" << 6 << folderFailed.arg(inside);
    // Only the folder's identity tells these: their paths lead through a link into it.
    QTest::newRow("folder into itself through a link")
        << "folder" << false << 2 << "toitem/inner" << 6 << folderFailed.arg(inside);
    QTest::newRow("folder into a subfolder of itself through a link")
        << "folder" << false << 2 << "toitem/sub/inner" << 6 << folderFailed.arg(inside);
    QTest::newRow("folder onto itself through a link")
        << "folder" << false << 2 << "toitem" << 6 << folderFailed.arg(inside);
}

void tst_TFileDeleter::refusesWithCode()
{
    QFETCH(QString, kind);
    QFETCH(bool, asFolder);
    QFETCH(int, method);
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString path = m_work + "/item";
    writeFile(m_work + "/plain.txt", "x");
    // The link target is relative, so it resolves to the item beside the link, and the link can be
    // made before that item exists.
    QCOMPARE(::symlink("item", QFile::encodeName(m_work + "/toitem").constData()), 0);
    DirGroupEntry entry;
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "folder")
        entry = makeFolder(path, { "a.jpg" });
    else
        writeFile(path, "payload");
    const QStringList before = snapshot(m_work);

    // An empty target has to stay empty. Joined to the work folder it would become the path of an
    // existing folder, and the row for a target that is not set would test an ordinary move.
    const QString targetPath = target.isEmpty() ? QString() : m_work + QLatin1Char('/') + target;
    const DeleteResult result = asFolder ? TFileDeleter::deleteFolder(path, method, targetPath, &entry)
                                         : TFileDeleter::deleteFile(path, method, targetPath, &entry);
    QCOMPARE(result.path, path);
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, code);
    QCOMPARE(result.message, message);
    QCOMPARE(snapshot(m_work), before); // nothing removed, nothing created
}

void tst_TFileDeleter::moveNeverReplacesSameName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The number goes before the last dot, so "set.tar.gz" becomes "set.tar (1).gz". A leading dot
    // starts no suffix, and a folder name is kept whole: "album.2020" becomes "album.2020 (1)".
    QTest::newRow("suffix") << "photo.jpg" << false << "photo (1).jpg"
                            << "photo (2).jpg";
    QTest::newRow("two dots") << "set.tar.gz" << false << "set.tar (1).gz"
                              << "set.tar (2).gz";
    QTest::newRow("no suffix") << "README" << false << "README (1)"
                               << "README (2)";
    QTest::newRow("leading dot") << ".profile" << false << ".profile (1)"
                                 << ".profile (2)";
    QTest::newRow("folder with a dot") << "album.2020" << true << "album.2020 (1)"
                                       << "album.2020 (2)";
}

void tst_TFileDeleter::moveNeverReplacesSameName()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, first);
    QFETCH(QString, second);

    const QString target = m_work + "/target";
    QVERIFY(QDir().mkpath(target));
    // The item "old" is placed in the target folder itself, "one" and "two" in folders of their
    // own, all under the same name. Each content carries the word of its source, which later tells
    // which item ended up under which name.
    for (const QString &source : { QStringLiteral("old"), QStringLiteral("one"), QStringLiteral("two") }) {
        const QString dir = source == "old" ? target : m_work + QLatin1Char('/') + source;
        QVERIFY(QDir().mkpath(dir));
        if (folder)
            makeFolder(dir + QLatin1Char('/') + name, { source + ".jpg" });
        else
            writeFile(dir + QLatin1Char('/') + name, source.toUtf8());
    }
    const QStringList existing = snapshot(target);

    for (const QString &source : { QStringLiteral("one"), QStringLiteral("two") }) {
        const QString path = m_work + QLatin1Char('/') + source + QLatin1Char('/') + name;
        // No group entry is passed, even for a folder: deleteFile finds out by itself which kind
        // of item it has, and a folder without subfolders or hidden files can be moved without
        // counts to compare.
        const DeleteResult result = TFileDeleter::deleteFile(path, 2, target);
        QVERIFY(result.success);
        QVERIFY(!QFileInfo::exists(path));
    }
    const QString firstPath = target + QLatin1Char('/') + first;
    const QString secondPath = target + QLatin1Char('/') + second;
    // A snapshot holds one string for a file but two for a folder with one file in it, its name
    // and its content. Two moved items thus add 2 strings for files and 4 for folders.
    QCOMPARE(snapshot(target).size(), existing.size() + (folder ? 4 : 2));
    QVERIFY(snapshot(target).contains(existing.value(0))); // the item that was there is untouched
    if (folder) {
        QCOMPARE(snapshot(firstPath), QStringList { "one.jpg=one.jpgone.jpgone.jpg" });
        QCOMPARE(snapshot(secondPath), QStringList { "two.jpg=two.jpgtwo.jpgtwo.jpg" });
        QCOMPARE(snapshot(target + QLatin1Char('/') + name), QStringList { "old.jpg=old.jpgold.jpgold.jpg" });
    } else {
        QCOMPARE(readFile(target + QLatin1Char('/') + name), QByteArray("old"));
        QCOMPARE(readFile(firstPath), QByteArray("one"));
        QCOMPARE(readFile(secondPath), QByteArray("two"));
    }
}

void tst_TFileDeleter::refusesChangedFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason"); // part of the logged line

    const int changed = RemovalCode::NotVerified;
    for (int method : { 0, 1, 2 }) {
        // These rows run with all three methods because the check has to come before any of them
        // acts; one that skipped it would take the late content along.
        QTest::addRow("gained a subfolder, method %d", method)
            << "subfolder" << method << true << changed << "it holds a subfolder, late.";
        QTest::addRow("gained a hidden file, method %d", method)
            << "hidden" << method << true << changed << "it holds a hidden file, .late.";
        // A trailing "/" or "/." would have a call look through the link, onto the folder it points at.
        QTest::addRow("folder is a link, trailing slash, method %d", method)
            << "folderLink/" << method << true << int(RemovalCode::OtherFailure) << "not a plain absolute path";
        QTest::addRow("folder is a link, trailing dot, method %d", method)
            << "folderLink/." << method << true << int(RemovalCode::OtherFailure) << "not a plain absolute path";
        QTest::addRow("folder is a link, method %d", method)
            << "folderLink" << method << true << int(RemovalCode::ThroughLink) << "passes through a link";
    }
    // The new file has 15 bytes, which makes 3 files and 45 bytes against the entry's 2 and 30. In
    // the next row one file grows by a single byte: the count still agrees, and only the sum of 31
    // bytes gives the change away.
    QTest::newRow("gained a file") << "file" << 1 << true << changed
                                   << "it holds 3 files of 45 bytes, the group entry 2 files";
    QTest::newRow("a file grew") << "grew" << 1 << true << changed << "it holds 2 files of 31 bytes";
    QTest::newRow("gained a link") << "link" << 1 << true << changed << "it holds a symbolic link, late.";
    QTest::newRow("gained a fifo") << "fifo" << 1 << true << changed << "it holds an entry that is not a file, late.";
    // Without an entry there are no counts to compare, yet a subfolder must still be refused,
    // because the folder's content is looked at in either case.
    QTest::newRow("subfolder, no group entry") << "subfolder" << 1 << false << changed << "it holds a subfolder, late.";
}

void tst_TFileDeleter::refusesChangedFolder()
{
    QFETCH(QString, change);
    QFETCH(int, method);
    QFETCH(bool, withEntry);
    QFETCH(int, code);
    QFETCH(QString, reason);

    QString path = m_work + "/dup";
    // The entry is made before the change below, just as a scan would have counted the folder
    // earlier than the removal.
    const DirGroupEntry entry = makeFolder(path, { "a.jpg", "b.jpg" }); // 2 files of 30 bytes
    const QString late = path + "/late";
    const QByteArray outside = QFile::encodeName(m_work + "/outside.jpg");
    writeFile(m_work + "/outside.jpg", "keep");
    if (change == "subfolder")
        makeFolder(late, { "unique.jpg" });
    else if (change == "hidden")
        writeFile(path + "/.late", "x");
    else if (change == "file")
        writeFile(path + "/c.jpg", "c.jpgc.jpgc.jpg");
    else if (change == "grew")
        writeFile(path + "/a.jpg", "a.jpga.jpga.jpg+");
    else if (change == "link")
        QCOMPARE(::symlink(outside.constData(), QFile::encodeName(late).constData()), 0);
    else if (change == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(late).constData(), 0600), 0);
    else if (change.startsWith("folderLink")) {
        const QString link = m_work + "/link";
        QCOMPARE(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
        // Cuts off the 10 letters of "folderLink" and keeps the rest: "folderLink/." gives the
        // path of the link with "/." behind it, "folderLink" the bare link.
        path = link + change.mid(10);
    }
    const QStringList before = snapshot(m_work);
    // Lies beside the work folder, so the snapshot would not show it. That is why the test asks
    // separately whether the target was created.
    const QString target = m_sandbox.filePath("moved-" + QString::fromLatin1(QTest::currentDataTag()));

    const DeleteResult result = TFileDeleter::deleteFile(path, method, target, withEntry ? &entry : nullptr);
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, code);
    // The missing first letter lets the text match both "Deletion failed. " for a file and "Folder
    // deletion failed. " for a folder. The exact reason is looked for in the log.
    QVERIFY2(result.message.contains("eletion failed. "), qPrintable(result.message));
    QCOMPARE(snapshot(m_work), before);
    QVERIFY(!QFileInfo::exists(m_trash + "/files/dup"));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY2(logText().contains(reason), qPrintable(logText().right(400)));
}

void tst_TFileDeleter::moveAcrossVolumes_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("moved");
    // The file of 300000 bytes fits into 1 MiB but not into 64 KiB, so the second row runs out of
    // space during the copy. A folder is expected to be refused across volumes even though there
    // is room for it.
    QTest::newRow("copy arrives whole") << QByteArray("size=1m") << false << 300000 << true;
    QTest::newRow("target volume full") << QByteArray("size=64k") << false << 300000 << false;
    QTest::newRow("folder across volumes") << QByteArray("size=1m") << true << 10 << false;
}

void tst_TFileDeleter::moveAcrossVolumes()
{
    QFETCH(QByteArray, options);
    QFETCH(bool, folder);
    QFETCH(int, size);
    QFETCH(bool, moved);

    // The volume is mounted inside the work folder, so the snapshots cover source and target
    // together and a partial copy would show up in the comparison.
    const QString target = m_work + "/volume";
    if (!mountTmpfs(target, options))
        QSKIP("no tmpfs can be mounted here");
    const QString path = m_work + "/big.bin";
    // The pattern changes from block to block, so that lost, repeated or swapped blocks of a copy
    // are noticed. Multiplying by 7 alone repeats after 256 bytes; the term i / 251 shifts it, so
    // byte 0 is 0 while byte 256 is 1 and byte 4096 is 16.
    QByteArray content(size, '\0');
    for (int i = 0; i < size; ++i)
        content[i] = char(i * 7 + i / 251);
    DirGroupEntry entry;
    if (folder)
        entry = makeFolder(path, { "a.jpg" });
    else
        writeFile(path, content);
    // A time three days back cannot be mistaken for the time of the copy, so the later comparison
    // proves that the modification time was carried over. It is compared in whole seconds, since
    // volumes may store fractions differently.
    const QDateTime modified = QDateTime::currentDateTime().addDays(-3);
    if (!folder) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const QStringList before = snapshot(m_work);

    const DeleteResult result = TFileDeleter::deleteFile(path, 2, target, &entry);
    QCOMPARE(result.success, moved);
    QCOMPARE(result.errorCode, moved ? 0 : 6);
    if (moved) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readFile(target + "/big.bin"), content);
        QCOMPARE(QFileInfo(target + "/big.bin").lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
        // Exactly one entry, hidden ones included: no temporary file may stay beside the finished
        // copy.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    } else {
        QCOMPARE(snapshot(m_work), before); // the source whole, no partial copy left behind
        QCOMPARE(readFile(path).size(), folder ? 0 : size);
    }
}

// The copy to another volume meets a full disk without mounting anything: the child's files cannot grow
// past 4 KiB. The source stays whole and no part of the copy is left in the target folder.
void tst_TFileDeleter::moveOntoAFullVolume()
{
    // This function runs in two processes. The parent goes past this branch, prepares the files
    // and starts the child; the child enters here, does the move under the size limit and reports
    // through its exit code. The paths reach it through the environment, because its own init()
    // works with another sandbox.
    if (limitedwrites::inLimitedChild()) {
        const DeleteResult result = TFileDeleter::deleteFile(
            qEnvironmentVariable("LV_SOURCE"), TFileDeleter::MoveToFolder, qEnvironmentVariable("LV_TARGET"));
        QVERIFY(!result.success);
        QCOMPARE(result.errorCode, int(RemovalCode::MoveFailed));
        return;
    }
    QTemporaryDir target(QStringLiteral("/dev/shm/lokvista-move-XXXXXX"));
    struct stat here {
    }, there {};
    // On the same volume a plain rename would do and no data would be written, so the limit would
    // never be met. Equal device numbers therefore skip the test.
    if (!target.isValid() || ::stat(QFile::encodeName(m_work).constData(), &here) != 0
        || ::stat(QFile::encodeName(target.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        QSKIP("no second volume at /dev/shm");
    const QString path = m_work + "/big.bin";
    const QByteArray content(300000, 'x');
    writeFile(path, content);
    QProcessEnvironment environment;
    environment.insert("LV_SOURCE", path);
    environment.insert("LV_TARGET", target.path());
    // The limit of 4096 bytes is far below the 300000 of the source, so the copy breaks off after
    // it has begun.
    const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(4096, environment);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(path), content);
    QVERIFY(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void tst_TFileDeleter::readOnlyVolumeFails_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("code");
    // A failed move has its own code, 6; the trash and the removal for good both report 9. The
    // cause they share is checked through systemError.
    QTest::newRow("file to trash") << 0 << false << 9;
    QTest::newRow("file for good") << 1 << false << 9;
    QTest::newRow("file into a folder") << 2 << false << 6;
    QTest::newRow("folder to trash") << 0 << true << 9;
    QTest::newRow("folder for good") << 1 << true << 9;
}

void tst_TFileDeleter::readOnlyVolumeFails()
{
    QFETCH(int, method);
    QFETCH(bool, folder);
    QFETCH(int, code);

    const QString volume = m_work + "/ro";
    if (!mountTmpfs(volume, "size=1m"))
        QSKIP("no tmpfs can be mounted here");
    const QString path = volume + (folder ? "/dup" : "/a.jpg");
    DirGroupEntry entry;
    if (folder)
        entry = makeFolder(path, { "a.jpg", "b.jpg" });
    else
        writeFile(path, "payload");
    // The volume has to be writable while the files are made and is turned read-only in place
    // afterwards, with its content kept.
    QCOMPARE(::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const QStringList before = snapshot(volume);
    const QString target = m_work + "/target";

    const DeleteResult result = TFileDeleter::deleteFile(path, method, target, &entry);
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, code);
    // The trash finds no trash it may use there and the move cannot take the source away: the volume's state
    // is the reason for every method.
    QCOMPARE(result.systemError, EROFS);
    QCOMPARE(snapshot(volume), before);
    // A move copies to the other volume first; the copy is taken back when the source cannot go.
    QVERIFY(QDir(target).isEmpty());
    if (method == 1 && !folder)
        QVERIFY(logText().contains("Reason: Read-only file system. File: " + path));
}

// The system's refusal reaches the result as its errno, beside its words in the message: from the trash (its
// test seam) and from the permanent removal's system call (the test build's hook). A file the trash no longer
// finds because it went meanwhile counts as removed.
void tst_TFileDeleter::systemRefusalKeepsItsErrno_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("words");
    QTest::newRow("trash, file") << 0 << false << EACCES << "Error trashing file: Permission denied";
    QTest::newRow("trash, folder") << 0 << true << EXDEV << "Unable to find or create trash directory";
    QTest::newRow("trash, file gone meanwhile") << 0 << false << ENOENT << "No such file or directory";
    QTest::newRow("for good, file") << 1 << false << EBUSY << "Device or resource busy";
}

void tst_TFileDeleter::systemRefusalKeepsItsErrno()
{
    QFETCH(int, method);
    QFETCH(bool, folder);
    QFETCH(int, systemError);
    QFETCH(QString, words);
    // Stands in for the trash and refuses each item with a given errno and text. For ENOENT it
    // first deletes the file itself, through the folder descriptor and the name it was handed,
    // which plays the case of a file vanishing between the deleter's check and the trash's
    // attempt.
    struct RefusingTrash final : ITrash {
        int code = 0;
        QString words;
        TrashOutcome moveToTrash(const TrashItem &item) override
        {
            if (code == ENOENT)
                ::unlinkat(item.folder, item.name.constData(), 0);
            TrashOutcome outcome;
            outcome.error = words;
            outcome.systemError = code;
            return outcome;
        }
    } trash;
    trash.code = systemError;
    trash.words = words;
    Trash::setOverride(&trash);
    // The guard is declared after trash and so runs before trash is destroyed: the override never
    // points at a dead object. It also covers the early returns hidden in QVERIFY, QCOMPARE and
    // QSKIP, which would otherwise leave the refusal active for later rows.
    const auto restore = qScopeGuard([] {
        Trash::setOverride(nullptr);
        qunsetenv("LV_TEST_REMOVE_ERRNO");
    });
    if (method == TFileDeleter::RemovePermanently) {
#ifndef LV_TEST_HOOKS
        QSKIP("the permanent removal fails on demand only in a test build (LV_TEST_HOOKS)");
#endif
        // The number is passed as decimal text and stays set until the guard removes it.
        qputenv("LV_TEST_REMOVE_ERRNO", QByteArray::number(systemError));
    }
    const QString path = m_work + (folder ? "/dup" : "/a.jpg");
    DirGroupEntry entry;
    if (folder)
        entry = makeFolder(path, { "a.jpg" });
    else
        writeFile(path, "payload");
    const QStringList before = snapshot(m_work);

    const DeleteResult result = TFileDeleter::deleteFile(path, method, QString(), &entry);
    // The file is gone, which was the aim, so the trash's ENOENT must not reach the result. The
    // comparison of snapshots further down would fail here, hence the early return.
    if (systemError == ENOENT) {
        QVERIFY(result.success);
        QCOMPARE(result.systemError, 0);
        QVERIFY(result.message.isEmpty());
        return;
    }
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, int(RemovalCode::OtherFailure));
    QCOMPARE(result.systemError, systemError);
    QVERIFY2(result.message.contains(words), qPrintable(result.message));
    QCOMPARE(snapshot(m_work), before);
}

void tst_TFileDeleter::systemErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("lowWordOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("known") << ENOENT << false << "No such file or directory";
    // Only the low 16 bits count when the flag is set: 0x8007000D is reduced to 13, which is
    // EACCES. The next row is the counterpart: 0x20002 has the low word 2, ENOENT, but without the
    // flag it must be reported whole as 131074.
    QTest::newRow("low word of a wide code") << int(0x80070000 | EACCES) << true << "Permission denied";
    QTest::newRow("wide code kept whole") << 0x20002 << false << "Unknown error code: 131074";
    QTest::newRow("unknown") << 9999 << false << "Unknown error code: 9999";
}

void tst_TFileDeleter::systemErrorText()
{
    QFETCH(int, code);
    QFETCH(bool, lowWordOnly);
    QFETCH(QString, text);
    QCOMPARE(TFileDeleter::systemErrorText(code, lowWordOnly), text);
}

// After the scan, the folder of the selected copy was replaced by a link to another folder: removing the
// entry would take the file of the same name there, the only copy of other content.
void tst_TFileDeleter::refusesPathThroughLink_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("folder");
    for (int method : { 0, 1, 2 }) {
        QTest::addRow("file, method %d", method) << method << false;
        QTest::addRow("folder, method %d", method) << method << true;
    }
}

void tst_TFileDeleter::refusesPathThroughLink()
{
    QFETCH(int, method);
    QFETCH(bool, folder);
    // The path that was selected. Its parent pw2 is swapped for a link below, while the last part
    // of the path still leads to an item of the right kind.
    const QString matched = m_work + (folder ? "/pw2/sub" : "/pw2/f.dat");
    DirGroupEntry entry;
    if (folder)
        entry = makeFolder(matched, { "a.jpg" });
    else
        writeFile(matched, "the matched copy");
    // What now lies behind the link: another item of the same name and kind, not a copy of anything.
    if (folder)
        makeFolder(m_work + "/vault/sub", { "a.jpg" });
    else
        writeFile(m_work + "/vault/f.dat", "the only copy of this");
    // The order matters: the entry is made from the real folder, then pw2 goes and a link to vault
    // takes its name. The folder in vault also holds one "a.jpg" of 15 bytes, so count and size
    // agree with the entry and only a check of the path itself can notice the swap.
    QVERIFY(QDir(m_work + "/pw2").removeRecursively());
    QCOMPARE(::symlink("vault", QFile::encodeName(m_work + "/pw2").constData()), 0);
    const QStringList before = snapshot(m_work + "/vault");

    // Calls the two specific functions directly, so each has to make the check for links on its
    // own and cannot rely on deleteFile.
    const DeleteResult result = folder ? TFileDeleter::deleteFolder(matched, method, m_work + "/target", &entry)
                                       : TFileDeleter::deleteRegularFile(matched, method, m_work + "/target");
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, int(RemovalCode::ThroughLink));
    QCOMPARE(snapshot(m_work + "/vault"), before);
    QVERIFY(logText().contains("Its path now passes through a link"));
}

// A name of 255 bytes cannot have a ".trashinfo" beside it: the trash refuses it at once, and the file stays.
void tst_TFileDeleter::longNameToTrashFailsAtOnce()
{
    // 255 bytes is the longest name that common Linux file systems accept, so the file itself can
    // be made. With the 10 bytes of ".trashinfo" the name would need 265.
    const QString path = m_work + "/" + QString(255, QLatin1Char('n'));
    writeFile(path, "payload");
    const DeleteResult result = TFileDeleter::deleteFile(path, TFileDeleter::MoveToTrash, QString());
    QVERIFY(!result.success);
    QCOMPARE(result.errorCode, int(RemovalCode::OtherFailure));
    QCOMPARE(result.systemError, ENAMETOOLONG);
    // The trash's own reason follows the fixed sentence.
    QVERIFY2(result.message.startsWith("Deletion failed. The name is 255 bytes long"), qPrintable(result.message));
    QCOMPARE(readFile(path), QByteArray("payload"));
    QVERIFY(logText().contains("RecycleBin Delete Failed"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_TFileDeleter)
#include "tst_TFileDeleter.moc"
