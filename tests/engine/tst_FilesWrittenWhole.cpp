// One rule for files written whole, held against each writer that keeps it: the settings save and the project
// save (the program's CheckedSave) and a download (the foundation library's own writer, reached through its
// public download from the local server). Each row is a case of the rule for one writer: a name of 255 bytes,
// a link at the target, the mode and owner of a file replaced and of a new one, a read-only target, the lock
// while the temporary is written and none where the volume keeps no locks, the exact names of leftovers, a
// write that fails.
#include "FailureText.h"
#include "WholeFileWriters.h"

#include "store/TFileData.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

using namespace wholefiletest;

class tst_FilesWrittenWhole : public QObject, private Writers
{
    Q_OBJECT
private:
    QTemporaryDir m_sandbox;
    QString m_settingsFile; // where the preferences were found, restored after each case

private slots:
    void initTestCase()
    {
        QVERIFY(m_sandbox.isValid());
        QVERIFY(m_server.isListening());
        m_settingsFile = PxPreferences::instance()->settingsFile;
    }
    void init()
    {
        TFileData::instance()->clear();
        m_server.clearRequests();
        m_server.setBody("/x", downloadBody());
    }
    void cleanup() { PxPreferences::instance()->settingsFile = m_settingsFile; }
    void cleanupTestCase() { delete PxPreferences::instance(); }

    // A name of 255 bytes, the most a folder takes: the temporary's name is cut where a character starts and
    // tagged with a hash of the whole, and the next write of the same target still knows what a killed one left.
    void longestName_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("name");
        addRows("255 ASCII bytes", [](QTestData &row) { row << QString(251, 'b') + ".cfg"; });
        addRows("127 two-byte characters and one", [](QTestData &row) { row << QString(127, QChar(0xE9)) + "x"; });
    }
    void longestName()
    {
        QFETCH(int, writer);
        QFETCH(QString, name);
        QCOMPARE(QFile::encodeName(name).size(), 255);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath(name);
        QString left;
        const bool written = whileWriting(Writer(writer), path, [&left](const QString &temporary) {
            left = temporary;
            const QByteArray bytes = QFile::encodeName(QFileInfo(temporary).fileName());
            QVERIFY2(bytes.size() <= 255, bytes.constData());
            QCOMPARE(QFile::encodeName(QFile::decodeName(bytes)), bytes); // whole characters only
        });
        QVERIFY(written);
        QVERIFY(!left.isEmpty());
        // What a writer killed at that point would have left goes with the next write.
        QVERIFY(plant(left, "what a killed writer left"));
        QString failure;
        QVERIFY2(write(Writer(writer), path, &failure), qPrintable(failure));
        QVERIFY(holdsNew(Writer(writer), path));
        QCOMPARE(entriesOf(dir.path()), QStringList({ name }));
    }

    // A link at the target, named by the user as a folder of dotfiles names it (a relative link). The saves follow
    // it to the user's own file, which is written in place (its mode kept), and through a link that names no file
    // yet, whose file is made there by this user; the link stays either way. A download refuses any link and
    // writes nothing, not even a temporary.
    void linkAtTarget_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("dangling");
        addRows("to the user's own file", [](QTestData &row) { row << false; });
        addRows("to no file yet", [](QTestData &row) { row << true; });
    }
    void linkAtTarget()
    {
        QFETCH(int, writer);
        QFETCH(bool, dangling);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        QVERIFY(QDir().mkpath(dir.filePath("dotfiles")));
        const QString file = dir.filePath("dotfiles/file");
        if (!dangling) {
            QVERIFY(plant(file, "old bytes"));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        }
        const QString link = dir.filePath("link");
        QCOMPARE(::symlink("dotfiles/file", QFile::encodeName(link).constData()), 0);
        const mode_t mask = ::umask(022);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        QString failure;
        const bool written = write(Writer(writer), link, &failure);
        QCOMPARE(QFileInfo(link).symLinkTarget(), file);
        QCOMPARE(entriesOf(dir.path(), QDir::AllEntries), QStringList({ "dotfiles", "link" }));
        if (writer == Download) {
            QVERIFY(!written);
            QCOMPARE(failure, "Failed to open file for writing: " + QString::fromStdString(wholefile::describe(ELOOP)));
            QCOMPARE(entriesOf(dir.filePath("dotfiles")), dangling ? QStringList() : QStringList({ "file" }));
            if (!dangling)
                QCOMPARE(contentOf(file), QByteArray("old bytes"));
            return;
        }
        QVERIFY2(written, qPrintable(failure));
        QVERIFY(holdsNew(Writer(writer), file));
        QCOMPARE(entriesOf(dir.filePath("dotfiles")), QStringList({ "file" }));
        QCOMPARE(ownerOf(file), ::geteuid());
        QCOMPARE(modeOf(file), !dangling ? 0640 : writer == Settings ? 0600 : 0644);
    }

    // A link to another user's file is refused with the reason by every writer, whoever runs it: root, whom no
    // access check stops, given a link to a user's file, and a user (in a child) given a link to root's file in a
    // folder anyone may write, which only the rule keeps from being replaced. The file stays as it was, and
    // nothing is left beside it.
    void linkToAnotherUsersFile_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("asRoot");
        addRows("root, to a user's file", [](QTestData &row) { row << true; });
        addRows("a user, to root's file", [](QTestData &row) { row << false; });
    }
    void linkToAnotherUsersFile()
    {
        QFETCH(int, writer);
        QFETCH(bool, asRoot);
        const QString reason = writer == Download
            ? "Failed to open file for writing: " + QString::fromStdString(wholefile::describe(ELOOP))
            : failureText::forUser(wholefile::foreignLinkTarget);
        if (testchild::inChild(writerChild)) {
            QString failure;
            QVERIFY(!write(Writer(writer), ChildFolders::childTarget(), &failure));
            QCOMPARE(failure, reason);
            return;
        }
        if (::geteuid() != 0)
            QSKIP("a file of another user is made by root, and the tests do not run as root here");
        const ChildFolders base;
        QVERIFY(base.isValid() && QDir().mkpath(base.filePath("other")));
        const QString file = base.filePath("other/file");
        const QByteArray bytes = "[Common]\nTrashFolder=/kept/as/it/is\n";
        QVERIFY(plant(file, bytes));
        // Anyone may write the file and its folder: only the rule stands in the way.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(base.filePath("other")).constData(), 0777), 0);
        const QString link = base.filePath("target/link");
        QCOMPARE(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
        if (asRoot) {
            QCOMPARE(::chown(QFile::encodeName(file).constData(), nobody, nobody), 0);
            QString failure;
            QVERIFY(!write(Writer(writer), link, &failure));
            QCOMPARE(failure, reason);
        } else {
            QVERIFY(base.giveToNobody({ "target/link" }));
            const testchild::ChildRun run = base.runWriter(link);
            if (run.exitCode == testchild::cannotDrop)
                QSKIP("the test cannot run a process as an unprivileged user here");
            QVERIFY2(run.exitCode == 0, run.output.constData());
        }
        QCOMPARE(contentOf(file), bytes);
        QCOMPARE(ownerOf(file), asRoot ? nobody : uid_t(0));
        QCOMPARE(modeOf(file), 0666);
        QCOMPARE(QFileInfo(link).symLinkTarget(), file);
        QCOMPARE(entriesOf(base.filePath("other"), QDir::AllEntries), QStringList({ "file" }));
        QCOMPARE(entriesOf(base.filePath("target"), QDir::AllEntries), QStringList({ "link" }));
    }

    // A file replaced keeps its permissions less the set-id bits, as its bytes are new; a new settings file is
    // its owner's alone (it names the user's folders), a new project or download is a document: 0666 less the
    // umask.
    void modes_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("oldMode"); // -1: no file there before
        QTest::addColumn<int>("mode");
        addRows("replaced 0640 kept", [](QTestData &row) { row << 0640 << 0640; });
        addRows("replaced 0755 kept", [](QTestData &row) { row << 0755 << 0755; });
        addRows("replaced 06755 without set-id bits", [](QTestData &row) { row << 06755 << 0755; });
        QTest::addRow("new, settings") << int(Settings) << -1 << 0600;
        QTest::addRow("new, project") << int(Project) << -1 << 0640;
        QTest::addRow("new, download") << int(Download) << -1 << 0640;
    }
    void modes()
    {
        QFETCH(int, writer);
        QFETCH(int, oldMode);
        QFETCH(int, mode);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("file");
        if (oldMode >= 0) {
            QVERIFY(plant(path, "old bytes"));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }
        const mode_t mask = ::umask(027);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        QString failure;
        QVERIFY2(write(Writer(writer), path, &failure), qPrintable(failure));
        QVERIFY(holdsNew(Writer(writer), path));
        QCOMPARE(modeOf(path), mode);
    }

    // The temporary is locked while it is written, so that no clean-up takes it for a leftover; on a volume
    // without locks (flock says ENOLCK, as on NFS without its lock service) it is written unlocked, and the
    // clean-ups, which cannot lock either, leave every leftover alone.
    void lockWhileWriting_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("locks");
        addRows("locks", [](QTestData &row) { row << true; });
        addRows("no locks on the volume", [](QTestData &row) { row << false; });
    }
    void lockWhileWriting()
    {
        QFETCH(int, writer);
        QFETCH(bool, locks);
#if !defined(LV_TEST_HOOKS) || !defined(KV_TEST_HOOKS)
        if (!locks)
            QSKIP("a volume without locks is made by a test hook (WHOLE_FILE_TEST_NO_LOCKS), and this build has none");
#endif
        if (!locks)
            qputenv("WHOLE_FILE_TEST_NO_LOCKS", "1");
        const auto restore = qScopeGuard([] { qunsetenv("WHOLE_FILE_TEST_NO_LOCKS"); });
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("file");
        const QString leftover = dir.filePath(temporaryPrefix(Writer(writer), "file") + "Ab12Cd");
        QVERIFY(plant(leftover, "what a killed writer left"));
        bool heldWhileWritten = false;
        QVERIFY(whileWriting(Writer(writer), path,
            [&heldWhileWritten](const QString &temporary) { heldWhileWritten = !lockable(temporary); }));
        QCOMPARE(heldWhileWritten, locks);
        QString failure;
        QVERIFY2(write(Writer(writer), path, &failure), qPrintable(failure));
        QVERIFY(holdsNew(Writer(writer), path));
        QCOMPARE(QFileInfo::exists(leftover), !locks);
    }

    // A killed writer's leftover goes at the next write: exactly the marked names the writer makes for this
    // target. One another writer holds stays, and so do a link named like one, another target's, another user's,
    // look-alikes, and the user's own hidden files beside the target, whatever six letters end them: the
    // unmarked names of older builds cannot be told from those.
    void exactLeftoverNames_data()
    {
        QTest::addColumn<int>("writer");
        addRows("leftovers");
    }
    void exactLeftoverNames()
    {
        QFETCH(int, writer);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("target.bin");
        const QString prefix = temporaryPrefix(Writer(writer), "target.bin");
        const QStringList stale { prefix + "Ab12Cd", prefix + "zz99ZZ" };
        const QStringList kept { prefix + "Ab12C", prefix + "Ab12Cd7", prefix + "Ab_2Cd", prefix + "Ab12Cd.lock",
            prefix + "Ab12Cd.check", temporaryPrefix(Writer(writer), "other.bin") + "Ab12Cd", "target.bin.Ab12Cd",
            prefix + "Held00", "elsewhere", ".target.bin.backup", ".target.bin.Notes1", ".target.bin.abcdef",
            ".target.bin.lokvista-scratch-Ab12Cd" };
        for (const QString &name : stale + kept)
            QVERIFY(plant(dir.filePath(name), name.toUtf8()));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath(prefix + "link00")));
        QStringList others;
        if (::geteuid() == 0) {
            others << prefix + "Nb0dY1";
            QVERIFY(plant(dir.filePath(others.first()), "another user's"));
            QCOMPARE(::chown(QFile::encodeName(dir.filePath(others.first())).constData(), nobody, nobody), 0);
        }
        const int holder = ::open(QFile::encodeName(dir.filePath(prefix + "Held00")).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);
        const auto release = qScopeGuard([holder] { ::close(holder); });

        QString failure;
        QVERIFY2(write(Writer(writer), path, &failure), qPrintable(failure));
        QStringList expected = kept + others + QStringList { prefix + "link00", "target.bin" };
        expected.sort();
        QCOMPARE(entriesOf(dir.path()), expected);
        for (const QString &name : kept)
            QCOMPARE(contentOf(dir.filePath(name)), name.toUtf8());
    }

    // A file nobody may write (mode 0444) is refused as read-only and kept byte for byte, with its owner, by every
    // writer and whoever runs it: its owner (an unprivileged user, in a child where the test runs as root), and
    // root, whom no access check stops. Nothing is left beside it.
    void readOnlyTarget_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("asRoot");
        addRows("its owner", [](QTestData &row) { row << false; });
        addRows("root", [](QTestData &row) { row << true; });
    }
    void readOnlyTarget()
    {
        QFETCH(int, writer);
        QFETCH(bool, asRoot);
        if (testchild::inChild(writerChild)) {
            QString failure;
            QVERIFY(!write(Writer(writer), ChildFolders::childTarget(), &failure));
            QVERIFY2(failure.contains("read-only"), qPrintable(failure));
            return;
        }
        const bool root = ::geteuid() == 0;
        if (asRoot && !root)
            QSKIP("the tests do not run as root here");
        const ChildFolders base;
        QVERIFY(base.isValid());
        const QString path = base.filePath("target/file");
        const QByteArray bytes = "[Common]\nTrashFolder=/kept/as/it/is\nIgnorePathFile=/a\n";
        QVERIFY(plant(path, bytes));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        if (root)
            QVERIFY(base.giveToNobody({ "target/file" }));
        const uid_t owner = ownerOf(path);
        if (!asRoot && root) {
            const testchild::ChildRun run = base.runWriter(path);
            if (run.exitCode == testchild::cannotDrop)
                QSKIP("the test cannot run a process as an unprivileged user here");
            QVERIFY2(run.exitCode == 0, run.output.constData());
        } else {
            QString failure;
            QVERIFY(!write(Writer(writer), path, &failure));
            QVERIFY2(failure.contains("read-only"), qPrintable(failure));
        }
        QCOMPARE(contentOf(path), bytes);
        QCOMPARE(ownerOf(path), owner);
        QCOMPARE(modeOf(path), 0444);
        QCOMPARE(QDir(base.filePath("target")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "file" }));
    }

    // Root replacing a user's file leaves it the user's, owner and group: the user's next start finds it as
    // theirs, not read-only.
    void ownerKept_data()
    {
        QTest::addColumn<int>("writer");
        addRows("a user's file written by root");
    }
    void ownerKept()
    {
        QFETCH(int, writer);
        if (::geteuid() != 0)
            QSKIP("only root may write another user's file here");
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("file");
        QVERIFY(plant(path, "old bytes"));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QString failure;
        QVERIFY2(write(Writer(writer), path, &failure), qPrintable(failure));
        QVERIFY(holdsNew(Writer(writer), path));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_uid, nobody);
        QCOMPARE(status.st_gid, gid_t(nobody));
        QCOMPARE(int(status.st_mode & 07777), 0640);
    }

    // A save given up removes its temporary only while the temporary's name still names it: a file put under
    // that name meanwhile stays, and so does the target.
    void cancelLeavesWhatTookTheName_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addRow("settings") << int(Settings);
        QTest::addRow("project") << int(Project);
    }
    void cancelLeavesWhatTookTheName()
    {
        QFETCH(int, writer);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("file");
        QVERIFY(plant(path, "old bytes"));
        QVERIFY(plant(dir.filePath("user's"), "the user's bytes"));
        CheckedSave file(path, writer == Settings ? CheckedSave::privateMode : CheckedSave::documentMode);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringList temporaries = entriesOf(dir.path()).filter(temporaryPrefix(Writer(writer), "file"));
        QCOMPARE(temporaries.size(), 1);
        const QString temporary = dir.filePath(temporaries.first());
        QVERIFY(QFile::rename(dir.filePath("user's"), temporary)
            || (QFile::remove(temporary) && QFile::rename(dir.filePath("user's"), temporary)));
        file.cancelWriting();
        QCOMPARE(contentOf(temporary), QByteArray("the user's bytes"));
        QCOMPARE(contentOf(path), QByteArray("old bytes"));
    }

    // A write that fails (no byte past 16 may be written: EFBIG, as a full disk gives ENOSPC) is never
    // success, says why, leaves the old file byte for byte and no temporary.
    void failedWrite_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("reason");
        QTest::addRow("settings") << int(Settings) << failureText::forUser(EFBIG);
        QTest::addRow("project") << int(Project) << failureText::forUser(EFBIG);
        QTest::addRow("download") << int(Download) << "Failed to write file: File too large";
    }
    void failedWrite()
    {
        QFETCH(int, writer);
        QFETCH(QString, reason);
        QTemporaryDir dir(m_sandbox.filePath("XXXXXX"));
        const QString path = dir.filePath("file");
        QVERIFY(plant(path, "old bytes"));
        struct rlimit before {
        };
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        });
        struct rlimit small = before;
        small.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString failure;
        const bool written = write(Writer(writer), path, &failure);
        ::setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(!written);
        QCOMPARE(failure, reason);
        QCOMPARE(contentOf(path), QByteArray("old bytes"));
        QCOMPARE(entriesOf(dir.path()), QStringList({ "file" }));
    }
};

QTEST_GUILESS_MAIN(tst_FilesWrittenWhole)
#include "tst_FilesWrittenWhole.moc"
