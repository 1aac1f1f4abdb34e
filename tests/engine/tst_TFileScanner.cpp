/*
 * Checks TFileScanner by walking small temporary trees and comparing what its signals delivered
 * with what lies on disk. Most tests create files, set a config and roots, and pass the scanner to
 * walk(), which queues the signals to the test thread and returns them as a Report once the scan
 * has ended. Tests that must act in the middle of a walk add a direct connection of their own,
 * which runs in the thread that emits. The log folder, the drive probe and one sample tree are set
 * up once before the tests and shared by them, so a test must not change that tree.
 */
#include "Fifo.h"
#include "IDriveProbe.h"
#include "OpenDescriptors.h"
#include "RegularFile.h"
#include "TLogger.h"
#include "TestTree.h"
#include "scan/TFileScanner.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include <algorithm>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Gives one fixed answer for whatever path is asked, so the drive type in the signals and in the
// log does not depend on the disk the tests run on. signalOrderOverTwoRoots() expects that answer
// as the number 2.
class FixedDriveProbe : public IDriveProbe
{
public:
    int driveTypeOf(const QString &) const override { return OtherBus; }
};

// What one walk delivered, filled on the test thread by the slots in walk(). The same arrivals are
// kept in several forms: by path for content, as a list for order, and as events for how the
// different signals interleave.
struct Report {
    QHash<QString, qint64> files; // relative path -> key
    QStringList duplicates; // paths reported more than once
    // Holds one entry per file, not per batch: the type that came with a batch is repeated for its
    // files.
    QList<int> driveTypes;
    QStringList events; // "F" per file, "P<n>", "I" (first image), "S" in arrival order on this thread
    QList<int> batches; // files per filesFound
    QStringList order; // relative paths in arrival order
    int finished = 0;
};

// Runs the scanner as the controller does: every signal queued to this thread.
Report walk(TFileScanner &scanner, const QString &base)
{
    Report report;
    // Receiver of the queued slots, living on this thread, so they run here and need no lock on
    // the report. Declared after report, it is destroyed before it, which also cuts the
    // connections: a second walk() with the same scanner cannot reach the report of the first.
    QObject context;
    QEventLoop loop;
    QObject::connect(
        &scanner, &TFileScanner::filesFound, &context,
        [&](const FoundFiles &found, int driveType) {
            const QList<qlonglong> keys = found.sizes();
            const QStringList paths = found.paths();
            // A failing QCOMPARE returns from this lambda alone: the test is marked as failed and
            // the batch is not recorded, but the walk goes on. Keys and paths are parallel lists,
            // so equal lengths are needed before the loop indexes both with i.
            QCOMPARE(keys.size(), paths.size());
            QCOMPARE(paths.size(), found.count());
            report.batches.append(paths.size());
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const QString relative = QDir(base).relativeFilePath(paths.at(i));
                // Has to be asked before the insert, since insert() replaces the key of a path
                // already present and the repetition would leave no trace in the hash.
                if (report.files.contains(relative))
                    report.duplicates.append(relative);
                report.files.insert(relative, keys.at(i));
                report.order.append(relative);
                report.driveTypes.append(driveType);
                report.events.append(QStringLiteral("F"));
            }
        },
        Qt::QueuedConnection);
    QObject::connect(
        &scanner, &TFileScanner::progressUpdated, &context,
        [&](int count) { report.events.append(QStringLiteral("P%1").arg(count)); }, Qt::QueuedConnection);
    QObject::connect(
        &scanner, &TFileScanner::firstImageFound, &context, [&] { report.events.append(QStringLiteral("I")); },
        Qt::QueuedConnection);
    QObject::connect(
        &scanner, &TFileScanner::scanFinished, &context,
        [&] {
            report.events.append(QStringLiteral("S"));
            ++report.finished;
            loop.quit();
        },
        Qt::QueuedConnection);
    // Upper limit of 60 seconds for a scan that never reports its end: the loop quits with
    // finished still 0, which the tests comparing it with 1 then show.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Starting before exec() loses nothing: queued signals wait in this thread's event queue until
    // the loop runs, even if the walk is over by then.
    scanner.start();
    loop.exec();
    scanner.join();
    QCoreApplication::processEvents(); // anything that might wrongly arrive after scanFinished
    return report;
}

// Every file of a walk as the matcher gets it, by its path relative to base.
QHash<QString, FilePath> walkedFiles(TFileScanner &scanner, const QString &base)
{
    QHash<QString, FilePath> files;
    QObject context;
    // This queued connection is served by the event loop inside walk(), together with the ones
    // made there. The hash is therefore complete when walk() returns, and the Report itself is not
    // needed.
    QObject::connect(
        &scanner, &TFileScanner::filesFound, &context,
        [&](const FoundFiles &found, int) {
            for (const FileChunkPointer &chunk : found.chunks()) {
                for (qsizetype i = 0; i < chunk->count(); ++i) {
                    // Made from the chunk and an index instead of from text, so the file keeps its
                    // tie to the walk's data; walkedFilesOpenThroughTheirFolder() relies on it for
                    // folderDescriptors().
                    const FilePath file(chunk, i);
                    files.insert(QDir(base).relativeFilePath(file.toString()), file);
                }
            }
        },
        Qt::QueuedConnection);
    walk(scanner, base);
    return files;
}

// Drops the order and cannot show a repeated path, so tests that care about either look at
// report.order or report.duplicates as well.
QSet<QString> keysOf(const Report &report)
{
    const QList<QString> keys = report.files.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}
} // namespace

// QtTest runs the private slots in the order declared, with initTestCase() first and
// cleanupTestCase() last. A slot ending in _data supplies the rows for the slot of the same name,
// which then runs once per row.
class tst_TFileScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setConfig_data();
    void setConfig();
    void filters_data();
    void filters();
    void namesAsText_data();
    void namesAsText();
    void defaultMaximumSize();
    void rootsThatYieldNothing();
    void linksAndSpecialFiles();
    void rootChosenThroughALink();
    void namesThatAreNotUtf8();
    void signalOrderOverTwoRoots();
    void largeFolderInListingOrder();
    void firstImageFound_data();
    void firstImageFound();
    void stopDuringWalk();
    void destroyWhileRunning();
    void walkedFilesOpenThroughTheirFolder_data();
    void walkedFilesOpenThroughTheirFolder();
    void stoppedWalkKeepsNoFolderOpen();

private:
    // Holds the logger's output; two tests read the day's log file back from its Log folder.
    QTemporaryDir m_home;
    // Sample tree written once by initTestCase(). filters() depends on its exact content, so tests
    // that need other files make their own folder.
    QTemporaryDir m_tree;
    // Installed by address as the drive probe override, so it has to outlive its use;
    // cleanupTestCase() takes it out before this object is destroyed.
    FixedDriveProbe m_probe;
};

void tst_TFileScanner::initTestCase()
{
    QVERIFY(m_home.isValid() && m_tree.isValid());
    TLogger::instance().init(m_home.path());
    setDriveProbeOverride(&m_probe);

    const QString r = m_tree.path();
    // Sizes sit around the limits the filter rows use: 10 and 100 bytes fall below 1024, 1500 and
    // 2000 lie above it, and the two mp4 files are exactly 2 MB (2097152 bytes) and one byte more.
    // Names cover upper-case suffixes, a missing suffix, and a hidden file and folder.
    const QList<QPair<QString, qint64>> files = {
        { "a.jpg", 10 },
        { "b.JPG", 10 },
        { "c.txt", 2000 },
        { "noext", 5 },
        { "empty.bin", 0 },
        { "big.mp4", 2 * 1024 * 1024 + 1 },
        { "exact.mp4", 2 * 1024 * 1024 },
        { "sub/d.jpg", 1500 },
        { "sub/deeper/e.png", 100 },
        { ".hidden.jpg", 10 },
        { ".hiddendir/f.jpg", 10 },
        { "Skip/g.jpg", 10 },
        { "sub/Other.TXT", 10 },
    };
    for (const auto &file : files)
        writeFile(r + '/' + file.first, QByteArray(file.second, 'x'));
}

void tst_TFileScanner::cleanupTestCase()
{
    // The override is a plain pointer to a member of this object, so it is cleared while the
    // member still exists.
    setDriveProbeOverride(nullptr);
}

void tst_TFileScanner::setConfig_data()
{
    QTest::addColumn<QJsonObject>("block");
    QTest::addColumn<qint64>("minSize");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<QStringList>("ignore");
    QTest::addColumn<bool>("skipHidden");

    // The number 5 is here on purpose: an entry that is not a string is expected to turn into an
    // empty one, not to be dropped, so the list keeps three entries.
    const QJsonArray suffixes { "jpg", 5, "png" };
    QTest::newRow("defaults") << QJsonObject {} << qint64(0) << qint64(100000) * 1048576 << QStringList()
                              << QStringList() << true;
    // The minimum is given in KB and the maximum in MB, and both are cut to whole units first: 1.5
    // becomes 1, which is 1024 bytes, and 2.9 becomes 2, which is 2097152 bytes. Multiplying first
    // would give 1536 for the minimum.
    QTest::newRow("fractions are dropped before the shift")
        << QJsonObject { { "MinFileSize", 1.5 }, { "MaxFileSize", 2.9 } } << qint64(1024) << qint64(2) * 1048576
        << QStringList() << QStringList() << true;
    QTest::newRow("type 0 keeps the only-list, non-strings become empty")
        << QJsonObject { { "ScanFileType", 0 }, { "OnlyFileType", suffixes }, { "IgnoreFileType", suffixes } }
        << qint64(0) << qint64(100000) * 1048576 << QStringList { "jpg", "", "png" } << QStringList() << true;
    // Both lists are in the block, and the type decides which one survives: with 1 the only-list
    // ends up empty, with 0 in the row before it is the ignore-list.
    QTest::newRow("type 1 keeps the ignore-list")
        << QJsonObject { { "ScanFileType", 1 }, { "OnlyFileType", suffixes }, { "IgnoreFileType", suffixes },
               { "IgnoreSystemHidden", false } }
        << qint64(0) << qint64(100000) * 1048576 << QStringList() << QStringList { "jpg", "", "png" } << false;
    // A negative minimum becomes 0, and a maximum beyond 64 bits becomes the largest qint64
    // instead of overflowing in the conversion or the multiplication.
    QTest::newRow("absurd sizes saturate")
        << QJsonObject { { "MinFileSize", -5.0 }, { "MaxFileSize", 1e300 } } << qint64(0)
        << std::numeric_limits<qint64>::max() << QStringList() << QStringList() << true;
    QTest::newRow("a string where a number belongs reads as the default")
        << QJsonObject { { "MinFileSize", "7" }, { "MaxFileSize", "7" } } << qint64(0) << qint64(100000) * 1048576
        << QStringList() << QStringList() << true;
}

void tst_TFileScanner::setConfig()
{
    QFETCH(QJsonObject, block);
    TFileScanner scanner;
    scanner.setConfig(block);
    QTEST(scanner.minFileSize, "minSize");
    QTEST(scanner.maxFileSize, "maxSize");
    QTEST(scanner.onlyFileTypes, "only");
    QTEST(scanner.ignoreFileTypes, "ignore");
    QTEST(scanner.skipHiddenSystem, "skipHidden");
}

void tst_TFileScanner::filters_data()
{
    QTest::addColumn<QJsonObject>("block");
    QTest::addColumn<QStringList>("expected");

    const QString r = m_tree.path();
    // The whole sample tree except .hidden.jpg and .hiddendir/f.jpg, which the default config
    // skips. Rows whose config removes nothing else reuse this list.
    const QStringList visible = { "a.jpg", "b.JPG", "c.txt", "noext", "empty.bin", "big.mp4", "exact.mp4", "sub/d.jpg",
        "sub/deeper/e.png", "Skip/g.jpg", "sub/Other.TXT" };

    QTest::newRow("defaults: empty files too, hidden skipped") << QJsonObject {} << visible;
    QTest::newRow("hidden files and folders when asked") << QJsonObject { { "IgnoreSystemHidden", false } }
                                                         << visible + QStringList { ".hidden.jpg", ".hiddendir/f.jpg" };
    // c.txt with 2000 bytes and sub/d.jpg with 1500 stay, while the files of 100 bytes or less go.
    // big.mp4 stays as well, because the maximum keeps its default of 100000 MB.
    QTest::newRow("minimum 1.5 KB is 1024 bytes")
        << QJsonObject { { "MinFileSize", 1.5 } } << QStringList { "c.txt", "big.mp4", "exact.mp4", "sub/d.jpg" };
    // exact.mp4 has 2097152 bytes, equal to the limit, and is kept; big.mp4 has 2097153 and is
    // not.
    QTest::newRow("maximum 2.9 MB is 2 MB, inclusive") << QJsonObject { { "MinFileSize", 1.0 }, { "MaxFileSize", 2.9 } }
                                                       << QStringList { "c.txt", "exact.mp4", "sub/d.jpg" };
    QTest::newRow("only-list against lower-cased suffixes")
        << QJsonObject { { "OnlyFileType", QJsonArray { "jpg", "txt" } } }
        << QStringList { "a.jpg", "b.JPG", "c.txt", "sub/d.jpg", "Skip/g.jpg", "sub/Other.TXT" };
    // Only the file's suffix is lower-cased, not the list: b.JPG is looked up as "jpg", which
    // differs from the entry "JPG".
    QTest::newRow("upper-case list entry never matches")
        << QJsonObject { { "OnlyFileType", QJsonArray { "JPG" } } } << QStringList {};
    QTest::newRow("empty suffix names files without a dot")
        << QJsonObject { { "OnlyFileType", QJsonArray { "" } } } << QStringList { "noext" };
    // The empty entry removes noext, as the ignore-list uses the same rule for a name without a
    // dot as the only-list in the row above.
    QTest::newRow("ignore-list in force with type 1")
        << QJsonObject { { "ScanFileType", 1 }, { "IgnoreFileType", QJsonArray { "jpg", "mp4", "" } } }
        << QStringList { "c.txt", "empty.bin", "sub/deeper/e.png", "sub/Other.TXT" };
    QTest::newRow("ignore-list dropped with type 0")
        << QJsonObject { { "ScanFileType", 0 }, { "IgnoreFileType", QJsonArray { "jpg" } } } << visible;
    // Matching ignores case, so SKIP covers the folder Skip and everything below it, SUB/deeper/
    // covers sub/deeper despite its slash, and A.JPG names the single file a.jpg. sub/d.jpg stays,
    // since just the deeper folder is listed.
    QTest::newRow("ignore paths: folder and file, any case, trailing slash")
        << QJsonObject { { "IgnorePathFile", QJsonArray { r + "/SKIP", r + "/SUB/deeper/", r + "/A.JPG" } } }
        << QStringList { "b.JPG", "c.txt", "noext", "empty.bin", "big.mp4", "exact.mp4", "sub/d.jpg", "sub/Other.TXT" };
    QTest::newRow("an ignored root yields nothing")
        << QJsonObject { { "IgnorePathFile", QJsonArray { r.toUpper() } } } << QStringList {};
}

void tst_TFileScanner::filters()
{
    QFETCH(QJsonObject, block);
    QFETCH(QStringList, expected);
    TFileScanner scanner;
    scanner.setConfig(block);
    scanner.roots = { m_tree.path() };
    const Report report = walk(scanner, m_tree.path());
    QCOMPARE(report.finished, 1);
    QVERIFY2(report.duplicates.isEmpty(), qPrintable(report.duplicates.join(',')));
    QCOMPARE(keysOf(report), QSet<QString>(expected.cbegin(), expected.cend()));
    // The key that arrives with a path has to be the file's size on disk, which also catches keys
    // and paths that got out of step within a batch.
    for (auto it = report.files.cbegin(); it != report.files.cend(); ++it)
        QCOMPARE(it.value(), QFileInfo(m_tree.filePath(it.key())).size());
}

void tst_TFileScanner::namesAsText_data()
{
    QTest::addColumn<QJsonObject>("block");
    QTest::addColumn<QStringList>("expected");

    // Relative to the test's own folder, which namesAsText() puts in front.
    const QString cafe = QString::fromUtf8("caf\xc3\xa9.jpg");
    const QString naive = QString::fromUtf8("na\xc3\xafve");
    QTest::newRow("ignored paths with names that are not ASCII")
        << QJsonObject { { "IgnorePathFile", QJsonArray { cafe, naive } } }
        << QStringList { "v1.2/readme", "v1.2/notes.md" };
    // The dot in the folder name is the trap: a suffix searched for in the whole path v1.2/readme
    // would come out as "2/readme", and the file would be missed.
    QTest::newRow("a name without a dot has no suffix, whatever its folder's name")
        << QJsonObject { { "OnlyFileType", QJsonArray { "" } } } << QStringList { "v1.2/readme" };
    QTest::newRow("the suffix of a name that is not ASCII")
        << QJsonObject { { "OnlyFileType", QJsonArray { "jpg", "txt" } } } << QStringList { cafe, naive + "/x.txt" };
}

void tst_TFileScanner::namesAsText()
{
    QFETCH(QJsonObject, block);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const QString &name : { QString::fromUtf8("caf\xc3\xa9.jpg"), QString::fromUtf8("na\xc3\xafve/x.txt"),
             QStringLiteral("v1.2/readme"), QStringLiteral("v1.2/notes.md") })
        writeFile(dir.filePath(name), QByteArray(3, 'x'));
    // The rows are built before the temporary folder exists, so their ignored paths are relative
    // and are made absolute here. A row without such a list leaves the block untouched.
    QJsonArray ignored;
    for (const QJsonValue &entry : block.value("IgnorePathFile").toArray())
        ignored.append(dir.filePath(entry.toString()));
    if (!ignored.isEmpty())
        block.insert("IgnorePathFile", ignored);

    TFileScanner scanner;
    scanner.setConfig(block);
    scanner.roots = { dir.path() };
    const Report report = walk(scanner, dir.path());
    QCOMPARE(keysOf(report), QSet<QString>(expected.cbegin(), expected.cend()));
}

void tst_TFileScanner::defaultMaximumSize()
{
    QTemporaryDir dir;
    {
        // Only where holes cost nothing: elsewhere 100000 MB would really be written.
        QFile probe(dir.filePath("probe"));
        struct stat st;
        // st_blocks counts units of 512 bytes, so 2048 of them are 1 MB: a file of 1 GB that takes
        // up more than that was really written out. The conditions run in order, and stat() needs
        // the file already opened and resized.
        if (!probe.open(QIODevice::WriteOnly) || !probe.resize(qint64(1) << 30)
            || ::stat(QFile::encodeName(probe.fileName()).constData(), &st) != 0 || st.st_blocks > 2048)
            QSKIP("this file system cannot hold sparse files");
        // Has to be gone before the walk, or it would be reported next to at-limit.bin.
        probe.remove();
    }
    // The default limit, 104857600000 bytes, is inclusive: a file of this size is reported, and
    // one a single byte longer is not.
    const qint64 limit = qint64(100000) * 1048576;
    QFile at(dir.filePath("at-limit.bin"));
    QFile over(dir.filePath("over-limit.bin"));
    if (!at.open(QIODevice::WriteOnly) || !at.resize(limit) || !over.open(QIODevice::WriteOnly)
        || !over.resize(limit + 1))
        QSKIP("this file system cannot hold sparse files of 100000 MB");
    at.close();
    over.close();

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.path() };
    const Report report = walk(scanner, dir.path());
    QCOMPARE(keysOf(report), QSet<QString> { "at-limit.bin" });
    QCOMPARE(report.files.value("at-limit.bin"), limit);
}

void tst_TFileScanner::rootsThatYieldNothing()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file.txt"), QByteArray(10, 'x'));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_tree.path()); // a root taken for the working folder would report this tree
    TFileScanner scanner;
    // No file can come from these: an empty path, a folder that does not exist, and a path that is
    // a file and not a folder.
    scanner.roots = { QString(), dir.filePath("missing"), dir.filePath("file.txt") };
    const Report report = walk(scanner, dir.path());
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests in the wrong working folder.
    QDir::setCurrent(cwd);
    // A root that yields nothing still reports its count of 0, once per root, and does not keep
    // the scan from ending normally.
    QCOMPARE(report.events, (QStringList { "P0", "P0", "P0", "S" }));
}

void tst_TFileScanner::linksAndSpecialFiles()
{
    // A cycle through a link, a link to a folder and a link to a file: following any of them would walk
    // for ever or report one file under two paths, which then look like duplicates of each other.
    QTemporaryDir dir;
    const QString r = dir.path();
    writeFile(r + "/real.jpg", QByteArray(100, 'x'));
    writeFile(r + "/sub/inner.jpg", QByteArray(200, 'x'));
    // Points from sub back to its parent, so following it would lead to sub/up/sub/up and so on
    // without end.
    QVERIFY(QFile::link("..", r + "/sub/up"));
    QVERIFY(QFile::link(r + "/sub", r + "/sublink"));
    QVERIFY(QFile::link("../real.jpg", r + "/sub/alias.jpg"));
    QVERIFY(QFile::link(r + "/missing", r + "/dangling"));
    // Opening a FIFO for reading blocks until a writer comes; a socket cannot be read at all.
    QCOMPARE(::mkfifo(QFile::encodeName(r + "/sub/pipe").constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(r + "/sock");
    // sun_path is a short fixed array. Where the temporary folder's path is too long for it, the
    // socket is left out and the rest of the test still runs.
    if (socketPath.size() < int(sizeof(address.sun_path))) {
        memcpy(address.sun_path, socketPath.constData(), socketPath.size());
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    }

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { r, r + "/sub/" }; // the second root was already listed within the first
    const Report report = walk(scanner, r);
    ::close(sock);
    QCOMPARE(report.finished, 1);
    QVERIFY2(report.duplicates.isEmpty(), qPrintable(report.duplicates.join(',')));
    QCOMPARE(keysOf(report), (QSet<QString> { "real.jpg", "sub/inner.jpg" }));
}

// A folder chosen through a link is walked under its real path: recorded paths hold no link, so a removal can
// tell when a folder on a file's path has become one since.
void tst_TFileScanner::rootChosenThroughALink()
{
    QTemporaryDir dir;
    // The temporary folder may itself lie behind a link. Resolving it first makes the link named
    // via the sole one on the path, so the reported path comes out as real/a.jpg relative to r.
    const QString r = QFileInfo(dir.path()).canonicalFilePath();
    writeFile(r + "/real/a.jpg", QByteArray(10, 'x'));
    writeFile(r + "/real/skip/b.jpg", QByteArray(10, 'x'));
    QVERIFY(QFile::link(r + "/real", r + "/via"));
    TFileScanner scanner;
    // The ignored path is written through the link as well, while the walk goes by the real path:
    // via/skip has to exclude real/skip/b.jpg, or that file would show up in the result.
    scanner.setConfig(QJsonObject { { "IgnorePathFile", QJsonArray { r + "/via/skip" } } });
    scanner.roots = { r + "/via" };
    const Report report = walk(scanner, r);
    QCOMPARE(keysOf(report), QSet<QString> { "real/a.jpg" });
}

void tst_TFileScanner::namesThatAreNotUtf8()
{
    // Two different invalid names decode to the same text, which is also the real name of a third file:
    // reporting them would let a later deletion remove that unrelated file.
    QTemporaryDir dir;
    const QByteArray r = QFile::encodeName(dir.path());
    const QString replacement = QString(2, QChar(0xFFFD)) + ".bin";
    writeFile(dir.filePath(replacement), QByteArray(10, 'x'));
    writeFile(dir.filePath(QString::fromUtf8("caf\xc3\xa9.jpg")), QByteArray(10, 'x'));
    for (const QByteArray &name : { QByteArray("\xff\xfe.bin"), QByteArray("\xfe\xff.bin") }) {
        // Created with the system call because a QString cannot carry these raw bytes to QFile.
        const int fd = ::open((r + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "0123456789", 10), ssize_t(10));
        ::close(fd);
    }
    // QTemporaryDir cannot remove what it cannot name.
    const auto cleanup = qScopeGuard([r] {
        for (const char *name : { "/\xff\xfe.bin", "/\xfe\xff.bin", "/bad\xff/inside.jpg", "/pipe\xff" })
            ::unlink((r + name).constData());
        ::rmdir((r + "/bad\xff").constData());
    });
    QCOMPARE(::mkdir((r + "/bad\xff").constData(), 0700), 0);
    const int fd = ::open((r + "/bad\xff/inside.jpg").constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Never reported whatever its name: not counted as left out for it.
    QCOMPARE(::mkfifo((r + "/pipe\xff").constData(), 0600), 0);

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.path() };
    const Report report = walk(scanner, dir.path());
    QVERIFY2(report.duplicates.isEmpty(), qPrintable(report.duplicates.join(',')));
    QCOMPARE(keysOf(report), (QSet<QString> { replacement, QString::fromUtf8("caf\xc3\xa9.jpg") }));
    // The user is told what the results cannot hold: two files, and a folder with whatever it holds.
    QCOMPARE(scanner.namesLeftOut().files, 2);
    QCOMPARE(scanner.namesLeftOut().folders, 1);

    QFile log(m_home.filePath(
        QStringLiteral("Log/log_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // One line for each of the four badly named entries in this folder: two files, the folder and
    // the FIFO, which is logged although namesLeftOut() does not count it. The folder's path is
    // part of the text searched for, so lines from other tests do not add to the count.
    QCOMPARE(
        text.count(QByteArray("[TFileScanner]: skipped an entry whose name is not valid UTF-8 in: ") + r.constData()),
        4);
}

void tst_TFileScanner::signalOrderOverTwoRoots()
{
    // The first root holds more than one batch can carry.
    const int inOne = TFileScanner::batchFiles + 250;
    QTemporaryDir dir;
    // Spread over 37 folders, so a batch has to gather files from many of them; the sizes run from
    // 0 to 4 bytes, so empty files are among them.
    for (int i = 0; i < inOne; ++i)
        writeFile(dir.filePath(QStringLiteral("one/%1/f%2.dat").arg(i % 37).arg(i)), QByteArray(i % 5, 'x'));
    for (int i = 0; i < 120; ++i)
        writeFile(dir.filePath(QStringLiteral("two/%1/f%2.dat").arg(i % 3).arg(i)), QByteArray(i, 'x'));

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.filePath("one"), dir.filePath("two") };
    const Report report = walk(scanner, dir.path());
    QCOMPARE(report.files.size(), inOne + 120);
    QVERIFY(report.duplicates.isEmpty());
    QVERIFY(std::all_of(report.driveTypes.cbegin(), report.driveTypes.cend(), [](int t) { return t == 2; }));
    // The first root needs at least two batches, as it holds 250 files more than one can carry,
    // and the second root adds at least one.
    QVERIFY(report.batches.size() >= 3);
    for (int size : report.batches)
        QVERIFY2(size > 0 && size <= TFileScanner::batchFiles, qPrintable(QString::number(size)));

    // Every count shown equals the files of its root received so far (the count restarts per root), so it
    // is exact after each batch; each root ends on its total, and scanFinished comes once, last.
    const QStringList &e = report.events;
    QCOMPARE(e.count("S"), 1);
    QCOMPARE(e.constLast(), QStringLiteral("S"));
    int files = 0;
    QList<int> counts;
    for (const QString &event : e) {
        if (event == "F")
            ++files;
        else if (event.startsWith('P'))
            counts.append(event.mid(1).toInt());
        // While no more than inOne files have arrived, the count must equal that number;
        // afterwards the first root's files are taken off, so after inOne + 40 files it must read
        // 40. A count of 0 sent at the start of the second root would fail here, since inOne is
        // expected until its first files arrive.
        if (event.startsWith('P'))
            QCOMPARE(counts.constLast(), files <= inOne ? files : files - inOne);
    }
    QVERIFY(counts.contains(inOne));
    QCOMPARE(e.at(e.size() - 2), QStringLiteral("P120"));

    QFile log(m_home.filePath(
        QStringLiteral("Log/log_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(QStringLiteral("[TFileScanner]: scanIncrementalParallel: %1. driveType:[2].")
                                       .arg(dir.filePath("two"))
                                       .toUtf8()));
}

void tst_TFileScanner::largeFolderInListingOrder()
{
    // More files than a worker hands on at once, a third with names that are not ASCII, and their sizes
    // told apart: each arrives as the text of its name on disk, with its size, in the folder's listing order.
    QTemporaryDir dir;
    for (int i = 0; i < 700; ++i) {
        const QString name
            = (i % 3 == 0 ? QString::fromUtf8("\xc3\xb1\xc3\xa9-%1.dat") : QStringLiteral("f%1.dat")).arg(i);
        // File number i has i + 1 bytes, so no two sizes are alike and a size attached to the
        // wrong name shows.
        writeFile(dir.filePath("big/" + name), QByteArray(i + 1, 'x'));
    }
    QStringList listed;
    // No sorting is asked for, so this gives the entries in the order the file system returns
    // them, which is the order the walk must keep.
    QDirIterator it(dir.filePath("big"), QDir::Files);
    while (it.hasNext())
        listed.append(QStringLiteral("big/") + QFileInfo(it.next()).fileName());

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.filePath("big") };
    const Report report = walk(scanner, dir.path());
    QCOMPARE(report.order, listed);
    for (const QString &path : std::as_const(report.order))
        QCOMPARE(report.files.value(path), QFileInfo(dir.filePath(path)).size());
}

void tst_TFileScanner::firstImageFound_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("reports");
    // Two traps for a check on the suffix: shots.jpg is a folder, and the file named png has no
    // dot and therefore no suffix.
    QTest::newRow("no picture, a folder named like one")
        << QStringList { "a.txt", "b.pdf", "shots.jpg/readme", "png" } << true << 0;
    QTest::newRow("two pictures, one report") << QStringList { "a.txt", "x/PHOTO.JPG", "y/z.png" } << true << 1;
    QTest::newRow("not asked for") << QStringList { "p.jpg" } << false << 0;
}

// The controller loads the picture module at this report, so it must come for a picture only, once, and
// before the walk's end.
void tst_TFileScanner::firstImageFound()
{
    QFETCH(QStringList, names);
    QFETCH(bool, asked);
    QFETCH(int, reports);
    QTemporaryDir dir;
    for (const QString &name : std::as_const(names))
        writeFile(dir.filePath(name), "x");
    TFileScanner scanner;
    scanner.setConfig({});
    scanner.reportImages = asked;
    scanner.roots = { dir.path() };
    // The second run with the same scanner shows that the report is due once per walk, not once in
    // the scanner's lifetime.
    for (int run = 0; run < 2; ++run) {
        const Report report = walk(scanner, dir.path());
        QCOMPARE(report.files.size(), names.size());
        QCOMPARE(report.events.count("I"), reports);
        QCOMPARE(report.events.constLast(), QStringLiteral("S"));
    }
}

void tst_TFileScanner::stopDuringWalk()
{
    QTemporaryDir dir;
    for (int i = 0; i < 2000; ++i)
        writeFile(dir.filePath(QStringLiteral("one/%1/f%2").arg(i % 40).arg(i)), QByteArray(1, 'x'));
    writeFile(dir.filePath("two/never.dat"), QByteArray(1, 'x'));

    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.filePath("one"), dir.filePath("two") };
    // Both are atomic because the direct slot changes them in the thread that emits, while this
    // function reads and sets them from the test thread.
    std::atomic_int seen { 0 };
    std::atomic_int firstBatch { 0 };
    // Stop while the first batch is handed on, so the flag is set while the walk is surely running.
    connect(
        &scanner, &TFileScanner::filesFound, this,
        [&](const FoundFiles &found, int) {
            if (seen.fetch_add(1) == 0) {
                firstBatch = int(found.count());
                scanner.stopRequested = true;
            }
        },
        Qt::DirectConnection);
    const Report report = walk(scanner, dir.path());
    QCOMPARE(report.finished, 1);
    QVERIFY(!report.files.contains("two/never.dat"));
    // No batch follows the one during which the flag was set.
    QCOMPARE(report.batches, QList<int> { firstBatch.load() });
    QCOMPARE(report.events.constLast(), QStringLiteral("S"));
    QCOMPARE(report.events.at(report.events.size() - 2), QStringLiteral("P%1").arg(report.files.size()));

    // The flag is cleared at the next start.
    seen = -1000000;
    const Report again = walk(scanner, dir.path());
    QCOMPARE(again.files.size(), 2001);
}

void tst_TFileScanner::destroyWhileRunning()
{
    QTemporaryDir dir;
    for (int i = 0; i < 1000; ++i)
        writeFile(dir.filePath(QStringLiteral("%1/%2").arg(i % 50).arg(i)), QByteArray(1, 'x'));
    auto scanner = std::make_unique<TFileScanner>();
    scanner->roots = { dir.path() };
    std::atomic_int found { 0 };
    // Direct, because this thread runs no event loop while it waits below, so a queued slot would
    // never be called.
    connect(
        scanner.get(), &TFileScanner::filesFound, this,
        [&](const FoundFiles &files, int) { found += int(files.count()); }, Qt::DirectConnection);
    scanner->start();
    // Also ends when the scan finishes without a batch, so that case fails at the last check
    // instead of spinning for ever.
    while (found.load() == 0 && !scanner->isFinished())
        QThread::yieldCurrentThread();
    scanner.reset(); // stops the walk and waits for it
    QVERIFY(found.load() > 0);
}

// What the walk listed may change before the matcher reads it: a file opened through its folder's descriptor
// keeps the rules of an open by path (links followed, regular files only, never waiting on a FIFO).
void tst_TFileScanner::walkedFilesOpenThroughTheirFolder_data()
{
    // The change names what happens to sub/one between the walk and the open; the other columns
    // are whether the open works, the bytes read, and the errno value the file keeps.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::newRow("as walked") << "none" << true << QByteArray("sub one") << 0;
    QTest::newRow("rewritten") << "rewrite" << true << QByteArray("new bytes") << 0;
    // The walk reports no link: one there now stands in for the file walked, and is never read through.
    QTest::newRow("now a link to a file") << "link" << false << QByteArray() << EINVAL;
    QTest::newRow("now a fifo") << "fifo" << false << QByteArray() << EINVAL;
    QTest::newRow("now a folder") << "folder" << false << QByteArray() << EINVAL;
    QTest::newRow("removed") << "remove" << false << QByteArray() << ENOENT;
}

void tst_TFileScanner::walkedFilesOpenThroughTheirFolder()
{
    QFETCH(QString, change);
    QFETCH(bool, opens);
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString r = dir.path();
    writeFile(r + "/sub/one", "sub one");
    writeFile(r + "/sub/two", "sub two");
    writeFile(r + "/target", "target");
    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { r };
    const QHash<QString, FilePath> files = walkedFiles(scanner, r);
    QCOMPARE(files.size(), 3);
    const FilePath one = files.value("sub/one");
    const FilePath two = files.value("sub/two");
    // Without the walk's folder descriptors the checks below would not test the way of opening
    // they are meant for.
    QVERIFY(one.folderDescriptors());

    const QByteArray path = QFile::encodeName(r + "/sub/one");
    // A link, FIFO or folder cannot be made while the old name exists, so the file goes first; for
    // "remove" this is the whole change.
    if (change != "none" && change != "rewrite")
        QCOMPARE(::unlink(path.constData()), 0);
    if (change == "rewrite")
        writeFile(r + "/sub/one", "new bytes");
    else if (change == "link")
        QCOMPARE(::symlink("../target", path.constData()), 0);
    else if (change == "fifo")
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (change == "folder")
        QCOMPARE(::mkdir(path.constData(), 0700), 0);

    // Two files of one folder in a row: the second is opened through the descriptor the first one used.
    OpenedFolder folder;
    OpenedFile file;
    bool opened = false;
    // Opening a FIFO for reading can wait for a writer that never comes. The helper gets the path
    // along with the call, and its false result is reported as a blocked open instead of hanging
    // the test.
    QVERIFY2(
        endsWithoutAWriter([&] { opened = one.openForReading(file, folder); }, { r + "/sub/one" }), "the open blocked");
    QCOMPARE(opened, opens);
    // Checked in the failing rows too: even for a file that is gone or replaced, the attempt has
    // to go through the folder's descriptor and not fall back to the path.
    QVERIFY2(folder.descriptor, "the walk's descriptor of the folder was not used");
    QCOMPARE(file.file.error(), error);
    // A removed file is not in this list: nothing is left there to have a type, and the error is
    // ENOENT.
    QCOMPARE(file.file.isNotRegular(), change == "fifo" || change == "folder" || change == "link");
    QByteArray read;
    if (opens)
        QVERIFY(file.file.readAll(read, 64));
    // In rows that do not open, read was never filled, so it equals the empty value expected
    // there.
    QCOMPARE(read, bytes);

    OpenedFile second;
    // Must work in every row: a failed open of the first file may not spoil the folder shared with
    // the second.
    QVERIFY(two.openForReading(second, folder));
    QVERIFY(second.file.readAll(read, 64));
    QCOMPARE(read, QByteArray("sub two"));
}

void tst_TFileScanner::stoppedWalkKeepsNoFolderOpen()
{
    QTemporaryDir dir;
    // Gives 100 folders of four files, so the stop comes while folders are still to be walked or
    // handed on.
    for (int i = 0; i < 400; ++i)
        writeFile(dir.filePath(QStringLiteral("%1/f%2").arg(i % 100).arg(i)), QByteArray(1, 'x'));
    TFileScanner scanner;
    scanner.setConfig({});
    scanner.roots = { dir.path() };
    FoundFiles kept;
    connect(
        &scanner, &TFileScanner::filesFound, this,
        [&](const FoundFiles &found, int) {
            if (kept.count() == 0) {
                // Keeps the first batch, and with it its chunks, beyond the signal. walk() joins
                // the scanner before it returns, so reading kept afterwards does not race with
                // this slot.
                kept = found;
                scanner.stopRequested = true;
            }
        },
        Qt::DirectConnection);
    walk(scanner, dir.path());
    QVERIFY(kept.count() > 0);
    const std::shared_ptr<FolderDescriptors> folders = kept.chunks().constFirst()->folders;
    QVERIFY(folders);
    // Its files still held, the stopped walk's folders are not.
    QCOMPARE(folders->held(), 0);
    // A second count, taken by path and not from the object's own figure, so a descriptor that
    // held() does not know of would show as well.
    QCOMPARE(descriptorsUnder(dir.path()), 0);
}

// The variant without a GUI: it creates a QCoreApplication, which the event loop and the queued
// signals in walk() need, and no display.
QTEST_GUILESS_MAIN(tst_TFileScanner)
#include "tst_TFileScanner.moc"
