// One rule for files written whole, held against each writer that keeps it: the settings save and the project
// save (the program's CheckedSave) and a download (the foundation library's own writer, reached through its
// public download from the local server). Each row is a case of the rule for one writer: a name of 255 bytes,
// the mode and owner of a file replaced and of a new one, a read-only target, the lock while the temporary is
// written and none where the volume keeps no locks, the exact names of leftovers, a write that fails.
#include "CheckedSave.h"
#include "LocalHttpServer.h"
#include "TFileData.h"
#include "TestChild.h"
#include "project/TOpenSaveThread.h"
#include "settings/PxPreferences.h"

#include <Mirtavel/IKvHTTPDownload.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
enum Writer { Settings, Project, Download };

// The role of a child that writes as an unprivileged user, and that user.
const char *const writerChild = "LV_WRITER_CHILD";
using testchild::nobody;

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool plant(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Whether another open file may lock path now: false while a writer holds it.
bool lockable(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The completion of one download.
struct Completion {
    std::mutex mutex;
    std::shared_ptr<const IKvError> error;
    bool done = false;
    IKvHTTPDownload::CompletionCallback callback()
    {
        return [this](std::shared_ptr<const IKvError> result) {
            std::lock_guard<std::mutex> lock(mutex);
            error = std::move(result);
            done = true;
        };
    }
    bool wait()
    {
        return LocalHttpServer::waitUntil([this] {
            std::lock_guard<std::mutex> lock(mutex);
            return done;
        });
    }
};
} // namespace

class tst_FilesWrittenWhole : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_sandbox;
    LocalHttpServer m_server;
    QString m_settingsFile; // where the preferences were found, restored after each case

    static QString writerName(Writer writer)
    {
        return writer == Settings ? "settings" : writer == Project ? "project" : "download";
    }
    static void addRows(const char *name, const std::function<void(QTestData &)> &fill = {})
    {
        for (Writer writer : { Settings, Project, Download }) {
            QTestData &row = QTest::addRow("%s, %s", name, qPrintable(writerName(writer))) << int(writer);
            if (fill)
                fill(row);
        }
    }

    // What a write puts in the file, told apart from anything planted there before.
    static const QByteArray &downloadBody()
    {
        static const QByteArray body("the downloaded bytes");
        return body;
    }
    static QString settingsMark() { return QStringLiteral("/the/new/trash folder"); }
    bool holdsNew(Writer writer, const QString &path) const
    {
        switch (writer) {
        case Settings:
            return QSettings(path, QSettings::IniFormat).value("Common/TrashFolder").toString() == settingsMark();
        case Project:
            return contentOf(path).contains("<QuorixLokvista fileCount=\"3\"");
        case Download:
            return contentOf(path) == downloadBody();
        }
        return false;
    }

    // Writes path whole with the writer; true when it reports success, *failure (may be null) says why not.
    bool write(Writer writer, const QString &path, QString *failure = nullptr)
    {
        QString reason;
        bool written = false;
        switch (writer) {
        case Settings: {
            PxPreferences *preferences = PxPreferences::instance();
            preferences->settingsFile = path;
            preferences->ignoreListPreferences->TrashFolder = settingsMark();
            written = preferences->save(&reason);
            break;
        }
        case Project: {
            TOpenSaveThread thread;
            QSignalSpy spy(&thread, &TOpenSaveThread::saveComplated);
            written = thread.saveProject(path, 3, "00:00:01") && thread.wait(30000) && spy.count() == 1
                && spy.at(0).at(0).toInt() == 1;
            reason = thread.saveError();
            break;
        }
        case Download: {
            m_server.setBody("/x", downloadBody());
            Completion completion;
            const auto download = IKvHTTPDownload::MallocHTTPDownload(
                m_server.url("/x").toStdString(), QFile::encodeName(path).toStdString());
            download->Start(completion.callback(), 0);
            if (!completion.wait())
                reason = "no completion";
            else if (!(written = completion.error && completion.error->Succeed()))
                reason = completion.error ? QString::fromStdString(completion.error->Text()) : "no record";
            break;
        }
        }
        if (failure)
            *failure = reason;
        return written;
    }

    // Starts a write of path and runs check while it is under way, with the temporary's name; then lets it end.
    // The saves' writer is run by hand for that, with the mode each save gives it: a save runs to its end at once.
    bool whileWriting(Writer writer, const QString &path, const std::function<void(const QString &)> &check)
    {
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList before = entriesOf(folder);
        const auto temporary = [&] {
            QStringList now = entriesOf(folder);
            for (const QString &name : before)
                now.removeOne(name);
            return now.size() == 1 ? QDir(folder).filePath(now.first()) : QString();
        };
        if (writer == Download) {
            m_server.queueResponse("/x", LocalHttpServer::heldResponse(downloadBody()));
            Completion completion;
            const auto download = IKvHTTPDownload::MallocHTTPDownload(
                m_server.url("/x").toStdString(), QFile::encodeName(path).toStdString());
            download->Start(completion.callback(), 0);
            if (!m_server.waitForRequests(1))
                return false;
            check(temporary());
            m_server.release();
            return completion.wait() && completion.error && completion.error->Succeed();
        }
        CheckedSave file(path, writer == Settings ? CheckedSave::privateMode : CheckedSave::documentMode);
        if (!file.open(QIODevice::WriteOnly) || file.write("<QuorixLokvista fileCount=\"3\"") < 0)
            return false;
        check(temporary());
        return file.commit();
    }

    // The name a writer gives a temporary of name, less its six random letters, for a name that needs no cut.
    static QString temporaryPrefix(Writer writer, const QString &name)
    {
        return "." + name + (writer == Download ? ".kvdownload-" : ".lokvista-");
    }

    static uid_t ownerOf(const QString &path)
    {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
    }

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
            QVERIFY(!write(Writer(writer), qEnvironmentVariable("LV_WRITER_TARGET"), &failure));
            QVERIFY2(failure.contains("read-only"), qPrintable(failure));
            return;
        }
        const bool root = ::geteuid() == 0;
        if (asRoot && !root)
            QSKIP("the tests do not run as root here");
        // Outside the test run's private folder, which the unprivileged user could not enter.
        QTemporaryDir base(QDir::rootPath() + "tmp/lokvista-writers-XXXXXX");
        QVERIFY(base.isValid());
        for (const char *folder : { "config", "home", "tmp", "target" })
            QVERIFY(QDir().mkpath(base.filePath(folder)));
        const QString path = base.filePath("target/file");
        const QByteArray bytes = "[Common]\nTrashFolder=/kept/as/it/is\nIgnorePathFile=/a\n";
        QVERIFY(plant(path, bytes));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        if (root) {
            QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
            for (const QString &entry :
                { QString("config"), QString("home"), QString("tmp"), QString("target"), QString("target/file") })
                QCOMPARE(::chown(QFile::encodeName(base.filePath(entry)).constData(), nobody, nobody), 0);
        }
        const uid_t owner = ownerOf(path);
        if (!asRoot && root) {
            QProcessEnvironment environment;
            environment.insert("LV_WRITER_TARGET", path);
            environment.insert("HOME", base.filePath("home"));
            environment.insert("XDG_CONFIG_HOME", base.filePath("config"));
            environment.insert("TMPDIR", base.filePath("tmp"));
            const testchild::ChildRun run = testchild::runAsNobody(writerChild, environment);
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
        QTest::addRow("settings") << int(Settings) << writeErrorText(EFBIG);
        QTest::addRow("project") << int(Project) << writeErrorText(EFBIG);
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
