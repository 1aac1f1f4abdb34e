#include "CheckedSave.h"
#include "DeepPaths.h"
#include "FailureText.h"
#include "LimitedWrites.h"
#include "SharedHelpers.h"
#include "TestTree.h"
#include "WalkedFiles.h"
#include "project/ProjectEntryText.h"
#include "project/ProjectLeftOut.h"
#include "project/ProjectRules.h"
#include "project/TOpenSaveThread.h"
#include "removal/TImageDeleteWorker.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Projects are written from the real store and read back against real files in a temporary folder.
class tst_TOpenSaveThread : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir sandbox;
    QTemporaryDir dir;
    TFileData &store() { return *TFileData::instance(); }

    QString file(const QString &name, const QByteArray &content = "same content")
    {
        return writeFile(dir.filePath(name), content);
    }
    QString write(const QString &name, const QByteArray &content) { return file(name, content); }
    // Runs one save to the end; returns the flag it reported (-1: none). error (may be null) gets its reason.
    static int save(
        const QString &path, qlonglong count = 0, const QString &time = "00:00:00", QString *error = nullptr)
    {
        TOpenSaveThread thread;
        QSignalSpy spy(&thread, &TOpenSaveThread::saveComplated);
        if (!thread.saveProject(path, count, time) || !thread.join(30000) || spy.count() != 1)
            return -1;
        if (error)
            *error = thread.saveError();
        return spy.at(0).at(0).toInt();
    }
    struct Opened {
        int flag = -1;
        int files = 0;
        qint64 size = 0;
        qint64 fileCount = 0;
        QString scanTime;
        ProjectLeftOut leftOut;
    };
    Opened open(const QString &path)
    {
        store().clear();
        TOpenSaveThread thread;
        QSignalSpy spy(&thread, &TOpenSaveThread::openProjectComplated);
        Opened result;
        if (!thread.openProject(path) || !thread.join(30000) || spy.count() != 1)
            return result;
        result.flag = spy.at(0).at(0).toInt();
        result.files = spy.at(0).at(1).toInt();
        result.size = spy.at(0).at(2).toLongLong();
        result.fileCount = thread.fileCount;
        result.scanTime = thread.scanTime;
        result.leftOut = thread.leftOut;
        return result;
    }
    static QByteArray project(const QByteArray &groups, const QByteArray &rootAttributes = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista" + rootAttributes + "><groups>" + groups
            + "</groups></QuorixLokvista>\n";
    }
    static QByteArray item(const QString &text, bool selected = false)
    {
        return "<Item selected=\"" + QByteArray(selected ? "1" : "0") + "\">" + text.toUtf8() + "</Item>";
    }
    static WalkRecord::Identity folderIdentity(const QString &path)
    {
        struct stat st {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return WalkRecord::Identity { quint64(st.st_dev), quint64(st.st_ino) };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid() && dir.isValid());
        // Removals to the trash stay in the sandbox, on the volume of the test files.
        for (const char *name : { "home", "data" })
            QVERIFY(QDir(sandbox.path()).mkpath(QLatin1String(name)));
        qputenv("HOME", sandbox.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", sandbox.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", sandbox.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", sandbox.filePath("cache").toUtf8());
        ownRuntimeFolder(sandbox.filePath("runtime"));
    }
    void init() { store().clear(); }

    void savesTheDocumentExactly()
    {
        const QString a = file("x/a.jpg"), b = file("x/b.jpg"), c = file("x/c.jpg");
        const QString d1 = QDir(dir.path()).filePath("d1"), d2 = QDir(dir.path()).filePath("d2");
        store().addFileGroup("K1", { a, b, c + "_simlar_90" });
        store().setSelectedFiles("K1", { b, c });
        store().addDirGroup("K2", { { d1, 1, 10 }, { d2, 1, 10 } });
        store().setSelectedFiles("K2", { d2 });
        const QString target = dir.filePath("exact.dupproj");
        QCOMPARE(save(target, 7, "00:01:02"), 1);

        const QString expected = QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<QuorixLokvista fileCount="7" scanTime="00:01:02" version="4.0.0">
    <groups>
        <GroupItem GroupType="0" GroupFlag="0" key="K1">
            <Item selected="0">%1</Item>
            <Item selected="1">%2</Item>
            <Item selected="1">%3_simlar_90</Item>
        </GroupItem>
        <GroupItem GroupType="0" GroupFlag="0" key="K2">
            <Item selected="0">%4</Item>
            <Item selected="1">%5</Item>
        </GroupItem>
    </groups>
</QuorixLokvista>
)")
                                     .arg(a, b, c, d1, d2);
        QCOMPARE(QString::fromUtf8(readFile(target)), expected);

        store().clear();
        QCOMPARE(save(target), 1);
        QCOMPARE(QString::fromUtf8(readFile(target)), QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<QuorixLokvista fileCount="0" scanTime="00:00:00" version="4.0.0">
    <groups/>
</QuorixLokvista>
)"));
        const Opened opened = open(target);
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.files, 0);
        QCOMPARE(opened.size, qint64(0));
    }

    void roundTrip()
    {
        const QString a = file("r/a.jpg", "0123456789"), b = file("r/sub/a.jpg", "0123456789");
        const QString s1 = file("r/s1.png", "abc"), s2 = file("r/s2.png", "abcd");
        const QString f1 = file("r/f1/x.txt", "12345"), f2 = file("r/f2/y.txt", "54321");
        const QString d1 = QFileInfo(f1).absolutePath(), d2 = QFileInfo(f2).absolutePath();
        store().addFileGroup("DUP", { a, b });
        store().setSelectedFiles("DUP", { b });
        store().addSimilarGroup("SIM", { s1 + "_simlar_100", s2 + "_simlar_87" });
        store().setSelectedFiles("SIM", { s2 });
        store().addDirGroup("DIRS", { { d1, 1, 5 }, { d2, 1, 5 } });
        const QString target = dir.filePath("round.dupproj");
        QCOMPARE(save(target, 42, "01:02:03"), 1);

        const Opened opened = open(target);
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.fileCount, qint64(42));
        QCOMPARE(opened.scanTime, QString("01:02:03"));
        QCOMPARE(opened.files, 2 + 2 + 2);
        QCOMPARE(opened.size, qint64(10 + 10 + 3 + 4 + 5 + 5));
        QCOMPARE(store().groupFiles("DUP"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("DUP"), QStringList({ b }));
        QCOMPARE(store().groupFiles("SIM"), QStringList({ s1 + "_simlar_100", s2 + "_simlar_87" }));
        QCOMPARE(store().selectedFiles("SIM"), QStringList({ s2 }));
        // Folder groups come back under the key of their first folder, measured anew.
        const QString folderKey = md5HexUpper(d1);
        QCOMPARE(store().groupFiles(folderKey), QStringList({ d1, d2 }));
        QCOMPARE(store().snapshot().dirGroups.value(folderKey).first().fileCount, 1);
        QCOMPARE(store().snapshot().dirGroups.value(folderKey).first().totalSize, qint64(5));
    }

    // Entries are checked against the disk as it is now: vanished, changed and unsafe entries go.
    void entriesCheckedOnOpening()
    {
        const QString a = file("v/a.jpg"), b = file("v/b.jpg"), c = file("v/c.jpg");
        const QString lone = file("v/lone.jpg"), gone = dir.filePath("v/gone.jpg");
        const QString changed = file("v/changed.jpg", "a different, longer content");
        const QString p = file("v/p.jpg"), q = file("v/q.jpg", "other");
        const QString sim = file("v/sim.png", "xy");
        const QString a2 = file("v/a2.jpg"), b2 = file("v/b2.jpg"), t = file("v/t.jpg");
        const QByteArray groups = "<GroupItem key=\"THREE\">" + item(a) + item(b, true) + item(gone, true) + item(c)
            + "</GroupItem>" + "<GroupItem key=\"ONE\">" + item(lone) + item(gone, true) + "</GroupItem>"
            + "<GroupItem key=\"SIZE\">" + item(a2) + item(b2, true) + item(changed, true) + item(sim + "_simlar_80")
            + "</GroupItem>" + "<GroupItem key=\"PAIR\">" + item(p) + item(q, true) + "</GroupItem>"
            + "<GroupItem key=\"UNSAFE\">" + item("v/a.jpg", true) + item(dir.path() + "/v/../v/b.jpg", true)
            + item(dir.path() + "/./v/c.jpg", true) + item(a) + "</GroupItem>" + "<GroupItem key=\"TWICE\">" + item(t)
            + item(t, true) + "</GroupItem>";
        const Opened opened = open(write("checked.dupproj", project(groups)));
        QCOMPARE(opened.flag, 1);

        QCOMPARE(store().groupFiles("THREE"), QStringList({ a, b, c }));
        QCOMPARE(store().selectedFiles("THREE"), QStringList({ b }));
        QVERIFY(!store().snapshot().fileGroups.contains("ONE"));
        QVERIFY(store().snapshot().selection.contains("ONE") && store().selectedFiles("ONE").isEmpty());
        // An exact copy whose size no longer matches is no copy any more; similar entries keep their place.
        QCOMPARE(store().groupFiles("SIZE"), QStringList({ a2, b2, sim + "_simlar_80" }));
        QCOMPARE(store().selectedFiles("SIZE"), QStringList({ b2 }));
        QVERIFY2(!store().snapshot().fileGroups.contains("PAIR"), "two files of different sizes are not copies");
        QVERIFY(!store().snapshot().fileGroups.contains("UNSAFE"));
        QVERIFY2(!store().snapshot().fileGroups.contains("TWICE"), "one file listed twice is no group");
        QVERIFY(store().selectedFiles("TWICE").isEmpty());
        QCOMPARE(opened.files, 3 + 3);
    }

    void majoritySize_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<bool>>("kept");
        QTest::newRow("all agree") << QList<qint64> { 5, 5, 5 } << QList<bool> { true, true, true };
        QTest::newRow("one changed") << QList<qint64> { 5, 9, 5 } << QList<bool> { true, false, true };
        QTest::newRow("tie: the first size")
            << QList<qint64> { 9, 5, 5, 9 } << QList<bool> { true, false, false, true };
        QTest::newRow("none agree: the first entry") << QList<qint64> { 1, 2, 3 } << QList<bool> { true, false, false };
        QTest::newRow("none") << QList<qint64> {} << QList<bool> {};
    }
    void majoritySize()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<bool>, kept);
        QCOMPARE(ProjectRules::plainEntriesKept(sizes), kept);
    }

    // The copy left unselected when saving may be gone or changed by the time the project is opened; the
    // remaining copies must not come back all selected.
    void keptCopyGone_data()
    {
        QTest::addColumn<QString>("kept"); // "gone", "changed" or "here"
        QTest::addColumn<bool>("similar"); // the group also holds a similar entry, unselected
        QTest::addColumn<bool>("restored"); // the saved selection comes back as it was
        QTest::newRow("kept copy deleted") << "gone" << false << false;
        QTest::newRow("kept copy changed size") << "changed" << false << false;
        QTest::newRow("only a similar entry left unselected") << "gone" << true << false;
        QTest::newRow("kept copy still there") << "here" << false << true;
    }
    void keptCopyGone()
    {
        QFETCH(QString, kept);
        QFETCH(bool, similar);
        QFETCH(bool, restored);
        const QString a = file("k/a.jpg"), b = file("k/b.jpg"), c = file("k/c.jpg"), s = file("k/s.jpg", "xy");
        QByteArray groups = "<GroupItem key=\"G\">" + item(a) + item(b, true) + item(c, true);
        if (similar)
            groups += item(s + "_simlar_90");
        groups += "</GroupItem>";
        const QString target = write("kept.dupproj", project(groups));
        if (kept == "gone")
            QVERIFY(QFile::remove(a));
        else if (kept == "changed")
            write("k/a.jpg", "now another file");

        QCOMPARE(open(target).flag, 1);
        QStringList expectedGroup { b, c };
        if (kept == "here")
            expectedGroup.prepend(a);
        if (similar)
            expectedGroup.append(s + "_simlar_90");
        QCOMPARE(store().groupFiles("G"), expectedGroup);
        QCOMPARE(store().selectedFiles("G"), restored ? QStringList({ b, c }) : QStringList());
        file("k/a.jpg");
    }

    // A project is outside input: one that marks every entry of a group would have the removal take every
    // copy. Such a group opens unselected; the rest of the file's selections stay.
    void everyEntrySelected_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("two exact copies") << "files";
        QTest::newRow("similar images") << "similar";
        QTest::newRow("folders") << "folders";
    }
    void everyEntrySelected()
    {
        QFETCH(QString, kind);
        const QString a = file("e/a.jpg"), b = file("e/b.jpg"), c = file("e/c.jpg"), d = file("e/d.jpg");
        const QString s1 = file("e/s1.png", "one"), s2 = file("e/s2.png", "other");
        file("e/A/1.bin", "1234");
        file("e/B/1.bin", "1234");
        const QString fa = dir.filePath("e/A"), fb = dir.filePath("e/B");
        QByteArray all;
        QString key = "ALL";
        if (kind == "files") {
            all = item(a, true) + item(b, true);
        } else if (kind == "similar") {
            all = item(s1 + "_simlar_100", true) + item(s2 + "_simlar_91", true);
        } else {
            all = item(fa, true) + item(fb, true);
            key = md5HexUpper(fa);
        }
        const QByteArray groups = "<GroupItem key=\"ALL\">" + all + "</GroupItem><GroupItem key=\"MINE\">" + item(c)
            + item(d, true) + "</GroupItem>";
        QCOMPARE(open(write("all.dupproj", project(groups))).flag, 1);
        QCOMPARE(store().groupFiles(key).size(), 2);
        QVERIFY(store().selectedFiles(key).isEmpty());
        QCOMPARE(store().selectedFiles("MINE"), QStringList({ d }));
    }

    void keptFolderGone()
    {
        for (const char *name : { "A", "B", "C" })
            file(QString("kf/%1/1.bin").arg(name), "1234");
        auto folder = [this](const char *name) { return dir.filePath(QString("kf/") + name); };
        const QString target = write("keptfolder.dupproj",
            project("<GroupItem key=\"OLD\">" + item(folder("A")) + item(folder("B"), true) + item(folder("C"), true)
                + "</GroupItem>"));
        file("kf/A/2.bin", "more");

        QCOMPARE(open(target).flag, 1);
        const QString key = md5HexUpper(folder("B"));
        QCOMPARE(store().groupFiles(key), QStringList({ folder("B"), folder("C") }));
        QVERIFY(store().selectedFiles(key).isEmpty());
    }

    // A project may list a key or a path in more than one group; each stands in one group only, else two
    // selections together could take every copy.
    void oneGroupPerKeyAndPath()
    {
        const QString a = file("o/a.jpg"), b = file("o/b.jpg"), c = file("o/c.jpg");
        for (const char *name : { "A", "B" })
            file(QString("o/%1/1.bin").arg(name), "1234");
        const QString fa = dir.filePath("o/A"), fb = dir.filePath("o/B");
        const QByteArray groups = "<GroupItem key=\"K\">" + item(a) + item(b, true) + "</GroupItem>"
            + "<GroupItem key=\"K\">" + item(a, true) + item(b) + "</GroupItem>" + "<GroupItem key=\"L\">" + item(b)
            + item(a, true) + item(c) + "</GroupItem>" + "<GroupItem key=\"D1\">" + item(fa) + item(fb, true)
            + "</GroupItem>" + "<GroupItem key=\"D2\">" + item(fa, true) + item(fb) + "</GroupItem>";
        const Opened opened = open(write("twice.dupproj", project(groups)));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(store().snapshot().fileGroups.size(), 1);
        QCOMPARE(store().groupFiles("K"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("K"), QStringList({ b }));
        QVERIFY(!store().snapshot().fileGroups.contains("L"));
        QCOMPARE(store().snapshot().dirGroups.size(), 1);
        const QString folderKey = md5HexUpper(fa);
        QCOMPARE(store().groupFiles(folderKey), QStringList({ fa, fb }));
        QCOMPARE(store().selectedFiles(folderKey), QStringList({ fb }));
        QCOMPARE(opened.files, 2 + 2);
    }

    // Two spellings of one file or folder are one entry: the second could be selected while the first is
    // kept, and removing it would take the only copy.
    void oneFileUnderTwoNames_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("other");
        QTest::newRow("doubled slash") << "n/real/a.jpg"
                                       << "n/real//a.jpg";
        QTest::newRow("link to the file") << "n/real/a.jpg"
                                          << "n/link.jpg";
        QTest::newRow("through a linked folder") << "n/real/a.jpg"
                                                 << "n/linkdir/a.jpg";
        QTest::newRow("folder and a link to it") << "n/real"
                                                 << "n/linkdir";
        QTest::newRow("folder with a trailing slash") << "n/real"
                                                      << "n/real/";
    }
    void oneFileUnderTwoNames()
    {
        QFETCH(QString, kept);
        QFETCH(QString, other);
        const QString real = file("n/real/a.jpg");
        const QString realDir = QFileInfo(real).absolutePath();
        QFile::link(real, dir.filePath("n/link.jpg"));
        QFile::link(realDir, dir.filePath("n/linkdir"));
        const QString keptPath = dir.path() + "/" + kept, otherPath = dir.path() + "/" + other;
        const Opened opened = open(write("names.dupproj",
            project("<GroupItem key=\"G\">" + item(keptPath) + item(otherPath, true) + "</GroupItem>")));
        QCOMPARE(opened.flag, 1);
        QVERIFY(!store().hasResults());
        QVERIFY(store().selectedFiles("G").isEmpty());
        QVERIFY(store().selectedFiles(md5HexUpper(keptPath)).isEmpty());
    }

    // Spellings of another file stay entries of their own, as a scan reports them: a hard link is a file of its own
    // name, and a link on the way is followed to tell spellings apart, not taken for a missing file; a closing slash
    // names a folder, so a file spelled with one is not there.
    void otherFilesKeepTheirPlace_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("a hard link of it") << "m/real/hard.jpg" << true;
        QTest::newRow("another file through a linked folder") << "m/linkdir/b.jpg" << true;
        QTest::newRow("a link to another file") << "m/link.jpg" << true;
        QTest::newRow("another file with a closing slash") << "m/real/b.jpg/" << false;
    }
    void otherFilesKeepTheirPlace()
    {
        QFETCH(QString, other);
        QFETCH(bool, grouped);
        QDir(dir.filePath("m")).removeRecursively();
        const QString real = file("m/real/a.jpg");
        const QString another = file("m/real/b.jpg");
        QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(dir.filePath("m/real/hard.jpg"))), 0);
        QVERIFY(QFile::link(another, dir.filePath("m/link.jpg")));
        QVERIFY(QFile::link(QFileInfo(real).absolutePath(), dir.filePath("m/linkdir")));
        const QString otherPath = dir.path() + "/" + other;
        QCOMPARE(open(write("others.dupproj",
                          project("<GroupItem key=\"G\">" + item(real) + item(otherPath, true) + "</GroupItem>")))
                     .flag,
            1);
        QCOMPARE(store().groupFiles("G"), grouped ? QStringList({ real, otherPath }) : QStringList());
        QCOMPARE(store().selectedFiles("G"), grouped ? QStringList { otherPath } : QStringList());
    }

    // Real files named like similar-image entries are themselves, in both directions: stripping their names
    // would save both as unselected and open them as one missing file.
    void namesLikeSimilarEntriesRoundTrip()
    {
        const QString five = file("t/x_simlar_5"), seven = file("t/x_simlar_7");
        store().addFileGroup("K", { five, seven });
        store().setSelectedFiles("K", { seven });
        const QString target = dir.filePath("named.dupproj");
        QCOMPARE(save(target), 1);
        QVERIFY(readFile(target).contains("<Item selected=\"1\">" + seven.toUtf8() + "</Item>"));

        QCOMPARE(open(target).flag, 1);
        QCOMPARE(store().groupFiles("K"), QStringList({ five, seven }));
        QCOMPARE(store().selectedFiles("K"), QStringList({ seven }));
    }

    // A listed copy replaced since saving by another file of the same size comes back selected; the removal
    // then compares it with the kept copy and leaves it alone.
    void staleProjectRemovesNothingUnrelated()
    {
        const QString kept = file("s/kept.dat", "the original bytes");
        const QString listed = file("s/listed.dat", "the original bytes");
        store().addFileGroup("K", { kept, listed });
        store().setSelectedFiles("K", { listed });
        const QString target = dir.filePath("stale.dupproj");
        QCOMPARE(save(target), 1);
        write("s/listed.dat", "an unrelated file!"); // the same size

        QCOMPARE(open(target).flag, 1);
        QCOMPARE(store().selectedFiles("K"), QStringList({ listed }));
        TImageDeleteWorker worker(store().snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.doDelete();
        QCOMPARE(readFile(listed), QByteArray("an unrelated file!"));
        QCOMPARE(worker.failures().size(), 1);
        QCOMPARE(worker.failures().constFirst().errorCode, int(RemovalCode::NotVerified));
        QCOMPARE(worker.result().selection.value("K"), QStringList({ listed }));
    }

    // A similar-image entry stands for a picture beside other pictures. A project that pairs one with any
    // other file would have the removal take that file, unique, without comparing it with anything: the reader
    // refuses such a group, and the removal, should one reach it, compares the file with a plain copy.
    void similarFormOnlyAmongPictures_data()
    {
        QTest::addColumn<QString>("selected"); // the plain entry, selected
        QTest::addColumn<QString>("similar"); // the other entry, in its similar-image form
        QTest::addColumn<bool>("scanForm"); // the selected entry also in that form, as a scan writes a pair
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("removes");
        const std::pair<const char *, int> methods[] = { { "trash", TFileDeleter::MoveToTrash },
            { "for good", TFileDeleter::RemovePermanently }, { "into a folder", TFileDeleter::MoveToFolder } };
        for (const auto &[way, method] : methods) {
            QTest::newRow(qPrintable(QString("text beside text, %1").arg(way)))
                << "notes.txt"
                << "other.log" << false << method << false;
            QTest::newRow(qPrintable(QString("text beside a picture, %1").arg(way)))
                << "notes.txt"
                << "photo.jpg" << false << method << false;
            QTest::newRow(qPrintable(QString("picture beside a picture, %1").arg(way)))
                << "shot.jpg"
                << "photo.jpg" << false << method << true;
            QTest::newRow(qPrintable(QString("a scan's similar pair, %1").arg(way)))
                << "shot.jpg"
                << "photo.jpg" << true << method << true;
        }
    }
    void similarFormOnlyAmongPictures()
    {
        QFETCH(QString, selected);
        QFETCH(QString, similar);
        QFETCH(bool, scanForm);
        QFETCH(int, method);
        QFETCH(bool, removes);
        QTemporaryDir own;
        const QString unique = writeFile(own.filePath(selected), "a unique file");
        const QString other = writeFile(own.filePath(similar), "unrelated bytes");
        const QStringList group { scanForm ? unique + "_simlar_100" : unique, other + "_simlar_40" };
        const QByteArray items = item(group.at(0), true) + item(group.at(1));
        QCOMPARE(open(write("similar.dupproj", project("<GroupItem key=\"G\">" + items + "</GroupItem>"))).flag, 1);
        if (removes) {
            QCOMPARE(store().groupFiles("G"), group);
            QCOMPARE(store().selectedFiles("G"), QStringList({ unique }));
        } else {
            QVERIFY(!store().snapshot().fileGroups.contains("G"));
            QVERIFY(store().selectedFiles("G").isEmpty());
        }

        // The removal on its own, as if a reader had let the group through.
        GroupTables tables;
        tables.fileGroups.insert("G", group);
        tables.selection.insert("G", { unique });
        TImageDeleteWorker worker(tables, method, own.filePath("moved"));
        worker.doDelete();
        QVERIFY2(QFileInfo::exists(unique) != removes,
            qPrintable(worker.failures().isEmpty() ? QString() : worker.failures().constFirst().message));
        QCOMPARE(worker.removedCount(), removes ? 1 : 0);
        QCOMPARE(worker.failures().size(), removes ? 0 : 1);
        if (!removes)
            QCOMPARE(worker.failures().constFirst().errorCode, int(RemovalCode::NotVerified));
        QCOMPARE(readFile(other), QByteArray("unrelated bytes"));
    }

    // Opening only adds: into a store that holds groups already, the keys read take their place, and every other
    // key keeps its group and its selection.
    void openingBesideOtherGroups()
    {
        const QString a = file("beside/a.txt"), b = file("beside/b.txt"), c = file("beside/c.txt");
        const QString saved
            = write("beside.dupproj", project("<GroupItem key=\"K\">" + item(a) + item(b, true) + "</GroupItem>"));
        store().clear();
        store().addFileGroup("KEEP", { "/keep/1", "/keep/2" });
        store().setSelectedFiles("KEEP", { "/keep/2" });
        store().addFileGroup("K", { c, a, b });
        store().setSelectedFiles("K", { c });
        TOpenSaveThread thread;
        QSignalSpy spy(&thread, &TOpenSaveThread::openProjectComplated);
        QVERIFY(thread.openProject(saved) && thread.join(30000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(store().groupFiles("KEEP"), QStringList({ "/keep/1", "/keep/2" }));
        QCOMPARE(store().selectedFiles("KEEP"), QStringList { "/keep/2" });
        QCOMPARE(store().groupFiles("K"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("K"), QStringList { b });
    }

    void foldersRegroupedByContent()
    {
        // A and B still match; C gained a file; D and E match each other but not A and B; F and G hold
        // nothing of their own.
        for (const char *name : { "A", "B" })
            file(QString("f/%1/1.bin").arg(name), "1234");
        file("f/C/1.bin", "1234");
        file("f/C/2.bin", "1234");
        for (const char *name : { "D", "E" }) {
            file(QString("f/%1/1.bin").arg(name), "12");
            file(QString("f/%1/2.bin").arg(name), "34");
        }
        file("f/F/sub/1.bin", "1");
        file("f/G/sub/2.bin", "2");
        auto folder = [this](const char *name) { return dir.filePath(QString("f/") + name); };
        QByteArray items;
        for (const char *name : { "A", "B", "C", "D", "E", "F", "G" })
            items += item(folder(name), QByteArray(name) != "A" && QByteArray(name) != "D");
        const Opened opened
            = open(write("folders.dupproj", project("<GroupItem key=\"OLD\">" + items + "</GroupItem>")));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(store().snapshot().dirGroups.size(), 2);
        const QString keyAB = md5HexUpper(folder("A")), keyDE = md5HexUpper(folder("D"));
        QCOMPARE(store().groupFiles(keyAB), QStringList({ folder("A"), folder("B") }));
        QCOMPARE(store().groupFiles(keyDE), QStringList({ folder("D"), folder("E") }));
        QCOMPARE(store().selectedFiles(keyAB), QStringList({ folder("B") }));
        QCOMPARE(store().selectedFiles(keyDE), QStringList({ folder("E") }));
        QVERIFY(!store().snapshot().dirGroups.contains("OLD"));
        QCOMPARE(opened.files, 1 + 1 + 2 + 2);
        QCOMPARE(opened.size, qint64(4 + 4 + 4 + 4));
    }

    // The reader takes the file in pieces: however the same groups are spelled and wherever the pieces
    // fall, the same groups, order and selection come back.
    void spellingsOfOneProject_data()
    {
        QTest::addColumn<QString>("spelling");
        for (const char *row : { "compact", "formatted", "cdata and comments", "text split by a comment",
                 "groups after other elements", "a second groups element", "groups past the first chunk",
                 "root after 60 KiB of space", "nested empty group" })
            QTest::newRow(row) << QString(row);
    }
    void spellingsOfOneProject()
    {
        QFETCH(QString, spelling);
        const QString a = file("sp/a.jpg"), b = file("sp/b.jpg"), c = file("sp/c.jpg", "ccc");
        const QString d = file("sp/d.jpg", "ccc"), e = file("sp/e.jpg", "cc");
        QByteArray first = "<GroupItem GroupType=\"0\" key=\"G1\">" + item(a) + item(b, true) + "</GroupItem>";
        QByteArray second = "<GroupItem key=\"G2\">" + item(c, true) + item(d) + item(e) + "</GroupItem>";
        QByteArray before;
        QByteArray after;
        QByteArray rootPrefix;
        if (spelling == "formatted") {
            first = "\n    " + first.replace("<Item", "\n        <Item").replace("</GroupItem>", "\n    </GroupItem>");
            second += "\n";
        } else if (spelling == "cdata and comments") {
            first = "<!-- saved --><?pi x?>" + first;
            second = "<GroupItem key=\"G2\"><Item selected=\"1\"><![CDATA[" + c.toUtf8() + "]]></Item>" + item(d)
                + item(e) + "</GroupItem>";
        } else if (spelling == "text split by a comment") {
            const int cut = c.size() / 2;
            second = "<GroupItem key=\"G2\"><Item selected=\"1\">" + c.left(cut).toUtf8() + "<!-- x -->"
                + c.mid(cut).toUtf8() + "</Item>" + item(d) + item(e) + "</GroupItem>";
        } else if (spelling == "groups after other elements") {
            before = "<settings a=\"1\"><x/></settings>";
        } else if (spelling == "a second groups element") {
            after = "<groups><GroupItem key=\"G3\">" + item(a) + item(c) + "</GroupItem></groups>";
        } else if (spelling == "groups past the first chunk") {
            for (int i = 0; i < 20000; ++i)
                before += "<pad n=\"" + QByteArray::number(i) + "\"/>";
        } else if (spelling == "root after 60 KiB of space") {
            rootPrefix = QByteArray(60 * 1024, '\n');
        } else if (spelling == "nested empty group") {
            // An empty group inside another is read after it, and takes its key from any later group.
            first = "<GroupItem key=\"G1\">" + item(a) + "<GroupItem key=\"G1\"/>" + item(b, true) + "</GroupItem>";
            after = "<GroupItem key=\"G3\"><GroupItem key=\"G4\"/></GroupItem>";
        }
        QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + rootPrefix
            + "<QuorixLokvista fileCount=\"9\" scanTime=\"00:00:09\">" + before + "<groups>" + first + second
            + (spelling == "nested empty group" ? after : QByteArray()) + "</groups>"
            + (spelling == "nested empty group" ? QByteArray() : after) + "</QuorixLokvista>\n";
        const Opened opened = open(write("spelled.dupproj", content));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.fileCount, qint64(9));
        QCOMPARE(opened.scanTime, QString("00:00:09"));
        QCOMPARE(store().snapshot().fileGroups.size(), 2);
        QCOMPARE(store().groupFiles("G1"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("G1"), QStringList({ b }));
        // The majority size: e changed since saving.
        QCOMPARE(store().groupFiles("G2"), QStringList({ c, d }));
        QCOMPARE(store().selectedFiles("G2"), QStringList({ c }));
        QCOMPARE(opened.files, 4);
    }

    // Cancelled while it reads (here at its second progress, after the first group was judged), an open reports
    // nothing and adds nothing, and the next open of the file judges that group afresh. The groups after the first
    // name relative paths, refused before any look at the disk: the file is several chunks long without thousands of
    // entries to check, which under the sanitizers on a busy machine took the next open past its wait.
    void cancelledOpen()
    {
        const QString a = file("c/a.jpg"), b = file("c/b.jpg");
        QByteArray groups = "<GroupItem key=\"K0\">" + item(a) + item(b, true) + "</GroupItem>";
        for (int i = 1; i < 3000; ++i) {
            const QByteArray n = QByteArray::number(i);
            groups += "<GroupItem key=\"K" + n + "\">" + item(QString::fromLatin1("c/" + n + "a.jpg"))
                + item(QString::fromLatin1("c/" + n + "b.jpg"), true) + "</GroupItem>";
        }
        const QString path = write("cancel.dupproj", project(groups));
        QVERIFY(QFileInfo(path).size() > 3 * 64 * 1024);
        TOpenSaveThread thread;
        QSignalSpy done(&thread, &TOpenSaveThread::openProjectComplated);
        int reports = 0;
        connect(
            &thread, &TOpenSaveThread::openProjectProcess, &thread,
            [&thread, &reports] {
                if (++reports == 2)
                    thread.cancelOpen();
            },
            Qt::DirectConnection);
        QVERIFY(thread.openProject(path));
        QVERIFY(thread.join(30000));
        QCoreApplication::processEvents();
        QCOMPARE(reports, 2);
        QCOMPARE(done.size(), 0);
        QVERIFY(!store().hasResults());
        QVERIFY(store().snapshot().selection.isEmpty());

        const Opened again = open(path);
        QCOMPARE(again.flag, 1);
        QCOMPARE(store().snapshot().fileGroups.size(), 1);
        QCOMPARE(store().groupFiles("K0"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("K0"), QStringList({ b }));
    }

    void rootAttributesAndSelectedValues()
    {
        const QString a = file("s/a.jpg"), b = file("s/b.jpg"), c = file("s/c.jpg"), d = file("s/d.jpg");
        const QByteArray group = "<GroupItem key=\"G\"><Item selected=\"true\">" + a.toUtf8()
            + "</Item><Item selected=\" 1\">" + b.toUtf8() + "</Item><Item>" + c.toUtf8() + "</Item>" + item(d, true)
            + "</GroupItem>";
        const Opened opened = open(write("attrs.dupproj", project(group)));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.fileCount, qint64(0));
        QCOMPARE(opened.scanTime, QString("00:00:00"));
        QCOMPARE(store().selectedFiles("G"), QStringList({ d }));
    }

    void malformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = project(item("/nonexistent/a.jpg") + item("/nonexistent/b.jpg"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("this is no project\n");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("root in other case")
            << QByteArray("<?xml version=\"1.0\"?><quorixlokvista><groups/></quorixlokvista>");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><Project><groups/></Project>");
        QTest::newRow("entity expansion") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE QuorixLokvista ["
                                                        "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                                                        "<QuorixLokvista><groups>&b;</groups></QuorixLokvista>");
        QTest::newRow("undeclared entity") << project("<GroupItem key=\"K\"><Item>&x;</Item></GroupItem>");
        QByteArray deep = "<QuorixLokvista>";
        for (int i = 0; i < 20000; ++i)
            deep += "<groups>";
        QTest::newRow("deep nesting") << deep;
        QTest::newRow("one level too deep")
            << project("<GroupItem key=\"K\"><Item selected=\"1\"><x/></Item></GroupItem>");
        // Refused at once, not after the whole file: a large file named as a project, an element with
        // attributes beyond count, a text no path comes near.
        QTest::newRow("root after 64 KiB") << QByteArray(64 * 1024, ' ') + good;
        QByteArray noise(300 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((qint64(i) * 7919) % 251);
        QTest::newRow("large binary file") << noise;
        QByteArray attributes = "<QuorixLokvista";
        for (int i = 0; i < 300000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("300,000 root attributes") << attributes + "><groups/></QuorixLokvista>";
        QByteArray groupAttributes = "<GroupItem key=\"K\"";
        for (int i = 0; i < 100000; ++i)
            groupAttributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("100,000 attributes of a group") << project(groupAttributes + ">" + item("/a") + "</GroupItem>");
        QTest::newRow("a text of 200 KiB") << project(item("/" + QString(200 * 1024, 'a')));
    }
    void malformedFiles()
    {
        QFETCH(QByteArray, content);
        const Opened opened = open(write("bad.dupproj", content));
        QCOMPARE(opened.flag, 0);
        QCOMPARE(opened.files, 0);
        QCOMPARE(opened.size, qint64(0));
        QVERIFY(!store().hasResults());
        QVERIFY(store().snapshot().selection.isEmpty());
    }

    // A token of the file (a comment, an element with its attributes, a text) of exactly maxTokenBytes bytes is read,
    // one byte more is refused, in whatever characters and wherever it starts: also just before a chunk of the
    // file ends, where the reader had fed a whole chunk more before it looked. Two UTF-16 units or one, a
    // character of four bytes or of two: what counts is bytes.
    void tokenCapInBytes_data()
    {
        QTest::addColumn<QByteArray>("kind"); // "comment", "attribute" or "text"
        QTest::addColumn<QString>("character"); // what fills it, as far as it goes (then ASCII)
        QTest::addColumn<int>("start"); // its first byte in the file
        QTest::addColumn<bool>("mark"); // the file begins with UTF-8's byte order mark
        QTest::newRow("comment") << QByteArray("comment") << "c" << 200 << false;
        QTest::newRow("comment after the mark") << QByteArray("comment") << "c" << 200 << true;
        QTest::newRow("comment of two-byte characters, before a chunk ends")
            << QByteArray("comment") << QString("\u00e9") << 65530 << false;
        QTest::newRow("comment of four-byte characters")
            << QByteArray("comment") << QString("\U0001D11E") << 30000 << false;
        QTest::newRow("attribute of three-byte characters, before a chunk ends")
            << QByteArray("attribute") << QString("\u65e5") << 65530 << false;
        QTest::newRow("text, before a chunk ends") << QByteArray("text") << "t" << 65530 << false;
    }
    void tokenCapInBytes()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, character);
        QFETCH(int, start);
        QFETCH(bool, mark);
        const qint64 cap = TOpenSaveThread::maxTokenBytes;
        const QByteArray head = QByteArray(mark ? "\xEF\xBB\xBF" : "")
            + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups>";
        // A comment before it puts its first byte at start.
        const qsizetype fill = start - head.size() - 7;
        QVERIFY(fill >= 0);
        const QByteArray before = head + "<!--" + QByteArray(fill, 'f') + "-->";
        QCOMPARE(before.size(), start);
        for (const qint64 length : { cap, cap + 1 }) {
            const QByteArray opening = kind == "comment" ? "<!--"
                : kind == "attribute"                    ? "<x a=\""
                                                         : "<GroupItem key=\"K\"><Item>/";
            const QByteArray close = kind == "comment" ? "-->" : kind == "attribute" ? "\">" : "";
            // The text's token begins after its element's.
            const qsizetype tokenStart = kind == "text" ? opening.size() - 1 : 0;
            QByteArray body;
            const QByteArray one = character.toUtf8();
            const qint64 bodyBytes = length - (opening.size() - tokenStart) - close.size();
            while (body.size() + one.size() <= bodyBytes)
                body += one;
            body += QByteArray(bodyBytes - body.size(), 'a');
            const QByteArray token = opening.mid(tokenStart) + body + close;
            QCOMPARE(token.size(), length);
            const QByteArray after = kind == "attribute" ? "</x>" : kind == "text" ? "</Item></GroupItem>" : "";
            const QByteArray content
                = before + opening.left(tokenStart) + token + after + "</groups></QuorixLokvista>\n";
            QCOMPARE(open(write("token.dupproj", content)).flag, length <= cap ? 1 : 0);
        }
    }

    void onlyRegularFilesAreOpened()
    {
        const QString fifo = dir.filePath("pipe.dupproj");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        TOpenSaveThread thread;
        QSignalSpy spy(&thread, &TOpenSaveThread::openProjectComplated);
        QVERIFY(!thread.openProject(fifo));
        QVERIFY(!thread.openProject(dir.path()));
        QVERIFY(!thread.openProject(dir.filePath("missing.dupproj")));
        QVERIFY(!thread.isRunning());
        QCOMPARE(spy.count(), 0);
    }

    void failedSaveKeepsThePreviousProject()
    {
        const QString target = write("keep.dupproj", project(item("/old/a.jpg") + item("/old/b.jpg")));
        const QByteArray before = readFile(target);
        QStringList many;
        for (int i = 0; i < 2000; ++i)
            many << QString("/some/rather/long/folder/name/file-%1.jpg").arg(i);
        store().addFileGroup("BIG", many);

        // A file-size limit makes every write past 4 KiB fail, as a full disk would.
        struct rlimit old {
        };
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int flag = save(target);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(flag, 0);
        QCOMPARE(readFile(target), before);
        QCOMPARE(
            QDir(dir.path()).entryList({ "keep.dupproj*", ".keep.dupproj*" }, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(save(dir.filePath("no/such/folder/x.dupproj")), 0);
        QString error;
        QCOMPARE(save(target, 0, "00:00:00", &error), 1);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(readFile(target).contains("file-1999.jpg"));
    }

    // A save whose file on disk came out shorter than what was written fails with a reason the user reads in
    // their language, as the settings box gives the same cause, never the writer's English words.
    void cutShortSaveInTheUsersLanguage()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("needs the save's test hook (a build with LV_TEST_HOOKS)");
#else
        QTranslator german;
        QVERIFY(german.load(QStringLiteral(LV_CATALOGUE_DIR "/Lokvista-win_de.qm")));
        QCoreApplication::installTranslator(&german);
        // On the save's thread: the file loses all but its first bytes after they were written.
        CheckedSave::testBeforeSizeCheck = [](int fd) { (void)::ftruncate(fd, 10); };
        const auto restore = qScopeGuard([&german] {
            CheckedSave::testBeforeSizeCheck = nullptr;
            QCoreApplication::removeTranslator(&german);
        });
        const QString target = write("short.dupproj", project(item("/old/a.jpg") + item("/old/b.jpg", true)));
        const QByteArray before = readFile(target);
        store().addFileGroup("K", { "/data/a.jpg", "/data/b.jpg" });
        QString error;
        QCOMPARE(save(target, 0, "00:00:00", &error), 0);
        QCOMPARE(error, QString("die Datei wurde nicht vollständig geschrieben"));
        QCOMPARE(readFile(target), before);
#endif
    }

    // Opening records where each entry was found, so the removal checks a project's items as a scan's: "/" its
    // root, the folder of each file, and a folder group's folders with the folder they lie in, each under its path.
    void openingRecordsTheEntriesFolders()
    {
        const QString a = file("r/one/a.dat");
        const QString b = file("r/two/b.dat");
        const QString f1 = QFileInfo(file("r/d/f1/x.txt")).path();
        const QString f2 = QFileInfo(file("r/d/f2/x.txt")).path();
        file("r/other/c.dat");
        const QByteArray groups = "<GroupItem key=\"K\">" + item(a) + item(b, true) + "</GroupItem>"
            + "<GroupItem key=\"D\">" + item(f1) + item(f2, true) + "</GroupItem>";
        QCOMPARE(open(write("record.dupproj", project(groups))).flag, 1);
        const std::shared_ptr<const WalkRecord> record = store().walkRecord();
        QVERIFY(record);
        const auto identity = folderIdentity;
        QCOMPARE(record->roots.size(), 1);
        QCOMPARE(record->roots.constFirst().path, QString("/"));
        const WalkRecord::Identity slash = identity("/");
        QCOMPARE(record->roots.constFirst().device, slash.device);
        QCOMPARE(record->roots.constFirst().inode, slash.inode);
        for (const QString &folder : { dir.filePath("r/one"), dir.filePath("r/two"), f1, f2, dir.filePath("r/d") })
            QVERIFY2(record->holds(QFile::encodeName(folder) + '/', identity(folder)), qPrintable(folder));
        QCOMPARE(record->folderCount(), 5);
        QVERIFY(!record->holdsIdentity(identity(dir.filePath("r/other"))));
        // Each under its own path alone.
        QVERIFY(!record->holds(QFile::encodeName(dir.filePath("r/two/")), identity(dir.filePath("r/one"))));
    }

    // A folder swapped for another between the look at an entry and the record of the folder it was found in (the
    // entry's folder exchanged with a sibling, as a backup rotation does): the record holds the folder the entry was
    // found in under its path, so the one standing there now is not vouched for and the entry's removal is refused
    // as moved, not taken for removed because its name is missing there.
    void folderSwappedAfterTheEntrysLook()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("needs the reader's test hook (a build with LV_TEST_HOOKS)");
#else
        const QString kept = file("w/keep/x.dat");
        const QString selected = file("w/a/x.dat");
        file("w/b/y.dat");
        const QString a = dir.filePath("w/a");
        const QString b = dir.filePath("w/b");
        static QString swappedAt;
        static std::atomic_bool swapped;
        swappedAt = selected;
        swapped = false;
        // On the reader's thread, once: a and b trade places.
        TOpenSaveThread::testAfterEntryLook = [](const QString &path) {
            if (path != swappedAt || swapped)
                return;
            const QByteArray first = QFile::encodeName(QFileInfo(path).path());
            const QByteArray second = QFile::encodeName(QFileInfo(path).path().chopped(1) + 'b');
            swapped = ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0;
        };
        const auto restore = qScopeGuard([] { TOpenSaveThread::testAfterEntryLook = nullptr; });
        const QByteArray groups = "<GroupItem key=\"K\">" + item(selected, true) + item(kept) + "</GroupItem>";
        QCOMPARE(open(write("swapped.dupproj", project(groups))).flag, 1);
        QVERIFY(swapped);
        QCOMPARE(store().selectedFiles("K"), QStringList { selected });
        const std::shared_ptr<const WalkRecord> record = store().walkRecord();
        QVERIFY(record);
        QVERIFY(record->holds(QFile::encodeName(a) + '/', folderIdentity(b)));
        QVERIFY(!record->holds(QFile::encodeName(a) + '/', folderIdentity(a)));

        TImageDeleteWorker worker(store().snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(record);
        worker.doDelete();
        QCOMPARE(worker.removedCount(), 0);
        QCOMPARE(worker.failures().size(), 1);
        QCOMPARE(worker.failures().constFirst().errorCode, int(RemovalCode::FolderMoved));
        QVERIFY(QFileInfo::exists(b + "/x.dat"));
#endif
    }

    // Most projects are smaller than the save file's write buffer: their only write is the flush at the end,
    // which must fail the save as surely as a failed write in the middle.
    void smallProjectOnAFullDisk()
    {
        if (limitedwrites::inLimitedChild()) {
            store().addFileGroup("K", { "/data/a.jpg", "/data/b.jpg" });
            store().setSelectedFiles("K", { "/data/b.jpg" });
            QCOMPARE(save(qEnvironmentVariable("LV_PROJECT")), 0);
            return;
        }
        const QString target = write("small.dupproj", project(item("/old/a.jpg") + item("/old/b.jpg", true)));
        const QByteArray before = readFile(target);
        QProcessEnvironment environment;
        environment.insert("LV_PROJECT", target);
        const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(16, environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        QCOMPARE(readFile(target), before);
        QCOMPARE(
            QDir(dir.path()).entryList({ "small.dupproj*", ".small.dupproj*" }, QDir::Files | QDir::Hidden).size(), 1);
    }

    // The same on a real full volume, where a tmpfs can be mounted.
    void smallProjectOnAFullTmpfs()
    {
        const QString volume = dir.filePath("tmpfs");
        QVERIFY(QDir().mkpath(volume));
        if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here");
        const auto unmount = qScopeGuard([&volume] { ::umount2(QFile::encodeName(volume).constData(), MNT_DETACH); });
        const QString target = volume + "/small.dupproj";
        writeFile(target, project(item("/old/a.jpg") + item("/old/b.jpg", true)));
        const QByteArray before = readFile(target);
        QFile filler(volume + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) { }
        filler.close();
        store().addFileGroup("K", { "/data/a.jpg", "/data/b.jpg" });

        QString error;
        QCOMPARE(save(target, 0, "00:00:00", &error), 0);
        QCOMPARE(error, failureText::forUser(ENOSPC));
        QCOMPARE(readFile(target), before);
        QCOMPARE(QDir(volume).entryList(QDir::Files | QDir::Hidden), QStringList({ "filler", "small.dupproj" }));
    }

    // Every name a file may have comes back from its project, selection included: CR, LF and tab as the Item's
    // text (CR as a reference, which any reader gives back as CR), the characters XML cannot hold as the bytes of
    // the name in an attribute.
    void namesOfEveryCharacterRoundTrip_data()
    {
        QTest::addColumn<QString>("special");
        QTest::addColumn<bool>("asBytes"); // written as the attribute, not as text
        QTest::addColumn<bool>("folder"); // a folder group's folder holds it, else a file group's file
        QTest::newRow("\\x01") << QString("\x01") << true << false;
        QTest::newRow("ESC") << QString("\x1b") << true << false;
        QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) << true << false;
        QTest::newRow("CR") << QString("\r") << false << false;
        QTest::newRow("CR LF") << QString("\r\n") << false << false;
        QTest::newRow("LF") << QString("\n") << false << false;
        QTest::newRow("tab") << QString("\t") << false << false;
        QTest::newRow("a folder with \\x01") << QString("\x01") << true << true;
        QTest::newRow("a folder with CR") << QString("\r") << false << true;
    }
    void namesOfEveryCharacterRoundTrip()
    {
        QFETCH(QString, special);
        QFETCH(bool, asBytes);
        QFETCH(bool, folder);
        const QString base = QString("names-%1/").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString odd = "a" + special + "b";
        const QString named = folder ? QFileInfo(file(base + odd + "/x.txt", "same")).path() : file(base + odd);
        const QString twin = folder ? QFileInfo(file(base + "twin/x.txt", "same")).path() : file(base + "twin");
        QVERIFY(QFileInfo::exists(named));
        const QString key = folder ? md5HexUpper(named) : QString("K");
        if (folder)
            store().addDirGroup(key, { { named, 1, 4 }, { twin, 1, 4 } });
        else
            store().addFileGroup(key, { named, twin });
        store().setSelectedFiles(key, { named });
        const QString target = dir.filePath(base + "project.dupproj");
        QString error;
        QCOMPARE(save(target, 0, "00:00:00", &error), 1);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray saved = readFile(target);
        QCOMPARE(saved.contains(ProjectEntryText::bytesAttribute), asBytes);
        if (asBytes)
            QVERIFY(saved.contains(ProjectEntryText::percentEncoded(named).toUtf8()));
        QCOMPARE(saved.contains("&#13;"), special.contains('\r'));

        const Opened opened = open(target);
        QCOMPARE(opened.flag, 1);
        QCOMPARE(store().groupFiles(key), QStringList({ named, twin }));
        QCOMPARE(store().selectedFiles(key), QStringList({ named }));
    }

    // An entry whose bytes do not decode to a name is dropped, as one no longer there, and the rest of the project
    // stands; the text beside the bytes is never taken in their place, or the entry could name another file.
    void undecodableBytesDropTheirEntry_data()
    {
        QTest::addColumn<QString>("bytes"); // the third entry's attribute, {c} standing for c's bytes
        QTest::addColumn<bool>("comesBack"); // the third entry comes back as c
        QTest::newRow("c's bytes") << "{c}" << true;
        QTest::newRow("not hexadecimal") << "{c}%zz" << false;
        QTest::newRow("'%' cut short") << "{c}%4" << false;
        QTest::newRow("a cut UTF-8 sequence") << "{c}%C3" << false;
        QTest::newRow("a surrogate's bytes") << "{c}%ED%A0%80" << false;
        QTest::newRow("an overlong slash") << "{c}%C0%AF" << false;
        QTest::newRow("NUL") << "{c}%00" << false;
        QTest::newRow("a character outside ASCII") << QString("{c}\u00e9") << false;
        QTest::newRow("a space") << "{c} " << false;
        QTest::newRow("empty") << "" << false;
    }
    void undecodableBytesDropTheirEntry()
    {
        QFETCH(QString, bytes);
        QFETCH(bool, comesBack);
        const QString a = file("u/a"), b = file("u/b"), c = file("u/c"), d = file("u/d");
        bytes.replace("{c}", ProjectEntryText::percentEncoded(c));
        const auto withBytes = [](const QString &encoded, const QString &text) {
            QString attribute = encoded;
            attribute.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;");
            return "<Item selected=\"1\" " + QByteArray(ProjectEntryText::bytesAttribute) + "=\"" + attribute.toUtf8()
                + "\">" + text.toUtf8() + "</Item>";
        };
        const QByteArray groups = "<GroupItem key=\"K\">" + item(a) + withBytes(ProjectEntryText::percentEncoded(b), "")
            + withBytes(bytes, d) + "</GroupItem>";
        const Opened opened = open(write("bytes.dupproj", project(groups)));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(store().groupFiles("K"), comesBack ? QStringList({ a, b, c }) : QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("K"), comesBack ? QStringList({ b, c }) : QStringList({ b }));
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::Undecodable), comesBack ? 0 : 1);
        QCOMPARE(opened.leftOut.total(), comesBack ? 0 : 1);
    }

    // A crafted project with entries of each kind the open leaves out: each is counted under its cause, and an entry
    // that is simply gone under none.
    void leftOutEntriesAreCounted()
    {
        const QString a = file("l/a.dat"), b = file("l/b.dat"), c = file("l/c.dat"), d = file("l/d.dat");
        const QString picture = file("l/p.jpg", "picture"), other = file("l/p.txt", "picture");
        const QString folder = dir.filePath("l");
        const auto withBytes = [](const QString &bytes) {
            return "<Item selected=\"1\" " + QByteArray(ProjectEntryText::bytesAttribute) + "=\"" + bytes.toUtf8()
                + "\">x</Item>";
        };
        const QByteArray notPlain = item("l/b.dat", true) + item(folder + "//c.dat", true)
            + item(folder + "/./c.dat", true) + item(folder + "/../l/c.dat", true) + item(c + "/", true)
            + item(folder + "/", true);
        const QByteArray notDecoded = withBytes(ProjectEntryText::percentEncoded(c) + "%zz") + withBytes("%00");
        const QByteArray gone = item(folder + "/gone.dat", true);
        const QByteArray groups = "<GroupItem key=\"K\">" + item(a) + item(b, true) + notPlain + notDecoded + gone
            + "</GroupItem><GroupItem key=\"K\">" + item(c) + item(d, true) + "</GroupItem><GroupItem key=\"S\">"
            + item(picture + "_simlar_90") + item(other, true) + "</GroupItem>";
        const Opened opened = open(write("crafted.dupproj", project(groups)));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::NotPlainPath), 6);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::Undecodable), 2);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::RepeatedKey), 2);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::SimilarBesideOther), 2);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::FolderChanged), 0);
        QCOMPARE(opened.leftOut.total(), 12);
        QCOMPARE(opened.leftOut.forUser().size(), 4);
        QCOMPARE(store().snapshot().fileGroups.keys(), QStringList { "K" });
        QCOMPARE(store().groupFiles("K"), QStringList({ a, b }));
        QCOMPARE(store().selectedFiles("K"), QStringList({ b }));
    }

    // An entry with an empty name in its path (a//b) names the same file as a/b to the disk, but the removal opens
    // a path's names one by one and refuses one it cannot: the open leaves it out, and tells, rather than admit a
    // group whose every removal is refused for its spelling.
    void emptyNameLeftOutNotRefusedLater()
    {
        const QString kept = file("e/kept.dat"), copy = file("e/copy.dat");
        const QString doubled = dir.filePath("e") + "//copy.dat";
        const Opened opened = open(write(
            "empty.dupproj", project("<GroupItem key=\"E\">" + item(kept) + item(doubled, true) + "</GroupItem>")));
        QCOMPARE(opened.flag, 1);
        QCOMPARE(opened.leftOut.count(ProjectLeftOut::NotPlainPath), 1);
        TImageDeleteWorker worker(store().snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(store().walkRecord());
        worker.doDelete();
        for (const DeleteResult &failure : worker.failures())
            QVERIFY2(failure.reason != RemovalReason::NotPlainPath, qPrintable(failure.path + ": " + failure.message));
        QVERIFY(!store().hasResults());
        QVERIFY(QFileInfo::exists(kept) && QFileInfo::exists(copy));
    }

    // A name with a lone surrogate comes from no disk, but a decoder may make one: it is saved (the rest of the
    // project with it) as bytes that are no UTF-8, so it never comes back as the name of a file that stands.
    void loneSurrogateNamesNoFile()
    {
        const QString a = file("s/a"), b = file("s/b"), replaced = file(QString("s/x") + QChar(0xFFFD) + "y");
        const QString lone = dir.filePath(QString("s/x") + QChar(0xD800) + "y");
        store().addFileGroup("K", { a, b, lone });
        store().setSelectedFiles("K", { b });
        const QString target = dir.filePath("lone.dupproj");
        QCOMPARE(save(target), 1);
        QVERIFY(readFile(target).contains(QFile::encodeName(dir.path()).toPercentEncoding("/") + "/s/x%ED%A0%80y"));
        QCOMPARE(open(target).flag, 1);
        QCOMPARE(store().groupFiles("K"), QStringList({ a, b }));
        QVERIFY(QFileInfo::exists(replaced));
    }

    // A save the XML writer itself refuses (a text it cannot hold, which no name reaches any more) fails with a
    // cause the user reads, as one the file system refuses does: never with none.
    void writersRefusalHasACause()
    {
        store().addFileGroup("K\x01", { "/data/a.jpg", "/data/b.jpg" });
        const QString target = write("refused.dupproj", project(item("/old/a.jpg") + item("/old/b.jpg", true)));
        const QByteArray before = readFile(target);
        QString error;
        QCOMPARE(save(target, 0, "00:00:00", &error), 0);
        QCOMPARE(error, TOpenSaveThread::tr("the results hold text that a project file cannot store"));
        QCOMPARE(readFile(target), before);
    }

    // Files deeper than the kernel looks up in one call (4,096, 4,200 and 5,000 bytes), each with a short twin: the
    // scan groups each, each group comes back from the project with its selection, and each deep copy can then be
    // removed, checked against its twin.
    void deepPathsRoundTrip()
    {
        const QString root = dir.filePath("deep");
        const auto removeDeep = qScopeGuard([root] { deeppaths::removeTree(root); });
        QStringList deepFiles;
        QStringList twins;
        for (const int length : { 4096, 4200, 5000 }) {
            const QString base = root + QString("/%1").arg(length);
            const QString deep = base + '/' + deeppaths::folderPart(base, length, "copy.bin") + "/copy.bin";
            QCOMPARE(QFile::encodeName(deep).size(), length);
            const QByteArray bytes = QByteArray::number(length).repeated(100 + length / 100);
            QVERIFY(deeppaths::write(deep, bytes));
            deepFiles << deep;
            twins << writeFile(root + QString("/twins/%1.bin").arg(length), bytes);
        }
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", 2 }, { "duplicateSelectHint", 2 } });
        finder.setData(walkedSizeGroups(root));
        finder.start();
        QVERIFY(finder.join(60000));
        QHash<QString, QString> keys; // deep copy -> its group's key
        const GroupTables scanned = store().snapshot();
        for (auto it = scanned.fileGroups.cbegin(); it != scanned.fileGroups.cend(); ++it) {
            for (qsizetype i = 0; i < deepFiles.size(); ++i) {
                if (it.value().contains(deepFiles.at(i)) && it.value().contains(twins.at(i)) && it.value().size() == 2)
                    keys.insert(deepFiles.at(i), it.key());
            }
        }
        QCOMPARE(keys.size(), 3);
        for (const QString &deep : std::as_const(deepFiles))
            store().setSelectedFiles(keys.value(deep), { deep });
        const QString target = dir.filePath("deep.dupproj");
        QCOMPARE(save(target), 1);

        QCOMPARE(open(target).flag, 1);
        for (qsizetype i = 0; i < deepFiles.size(); ++i) {
            const QString key = keys.value(deepFiles.at(i));
            // One copy of the group's files: each call makes a list of its own, whose ends belong to no other.
            const QStringList files = store().groupFiles(key);
            QVERIFY2(files.size() == 2, qPrintable(QString::number(deepFiles.at(i).size())));
            QCOMPARE(QSet<QString>(files.cbegin(), files.cend()), QSet<QString>({ deepFiles.at(i), twins.at(i) }));
            QCOMPARE(store().selectedFiles(key), QStringList({ deepFiles.at(i) }));
        }
        TImageDeleteWorker worker(store().snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(store().walkRecord());
        worker.doDelete();
        QVERIFY2(worker.failures().isEmpty(), qPrintable(worker.failures().value(0).message));
        QCOMPARE(worker.removedCount(), 3);
        for (qsizetype i = 0; i < deepFiles.size(); ++i) {
            QVERIFY(!deeppaths::exists(deepFiles.at(i)));
            QVERIFY(QFileInfo::exists(twins.at(i)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_TOpenSaveThread)
#include "tst_TOpenSaveThread.moc"
