// The settings store lives for the whole process and writes its file when the library unloads, so every
// case runs as a child process of its own with a private XDG_CONFIG_HOME.
#include "KvTestSupport.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvJsonReader.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// Where the store keeps its file: <config home>/<program name>/configure.kvcfg.
QString storeFolder()
{
    // Read from the environment on every call, so the test process, after init(), and the child
    // that inherits the variable arrive at the same folder. The last part is the executable's
    // name, which both share.
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/tst_KvAppSettings";
}
QString storeFile()
{
    return storeFolder() + "/configure.kvcfg";
}

ino_t inodeOf(const QString &path)
{
    // Follows links, and gives 0 when there is no file, which callers must tell apart from a real
    // inode.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

KV_SCENARIO(defaults)
{
    const auto store = IKvAppSettings::Shared();
    CHECK(store == IKvAppSettings::Shared());
    // The key is looked up with HasKey after the getters, so this also shows that reading a
    // missing key does not create it.
    CHECK(!store->GetBool("k") && store->GetInt("k") == 0 && store->GetString("k").empty());
    CHECK(store->GetDouble("k") == 0.0 && store->GetInt64("k") == 0 && !store->HasKey("k"));
    CHECK(!store->GetDictionary("k") && !store->GetData("k"));
    return 0;
}

KV_SCENARIO(accessors)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt64(int64_t(1) << 40, "big");
    // 2^40 does not fit an int: GetInt answers 0 while GetInt64 returns the whole value.
    CHECK(store->GetInt("big") == 0 && store->GetInt64("big") == int64_t(1) << 40);
    store->SetString("", "empty");
    // An empty string is still a value, so its key counts as present, unlike the empty data
    // further down.
    CHECK(store->HasKey("empty"));
    store->SetBool(true, "b");
    store->SetDouble(0.25, "d");
    store->SetFloat(1.5f, "f");
    // 0.25 and 1.5 are exact in binary, so comparing with == is sound after the round trip.
    CHECK(store->GetBool("b") && store->GetDouble("d") == 0.25 && store->GetFloat("f") == 1.5f);
    store->SetData(IKvData::MallocDataFromUTF8String("icon"), "data");
    CHECK(store->GetData("data")->ToString() == "icon");
    store->SetData(IKvData::MallocData(0u), "nodata");
    // Data of zero bytes leaves no member behind.
    CHECK(!store->HasKey("nodata"));
    auto dictionary = IKvDictionary::MallocDictionary();
    dictionary->SetString("product_id", "12");
    store->SetDictionary(dictionary, "dict");
    dictionary->SetString("product_id", "changed later");
    // The store took a copy in SetDictionary: the change made to the dictionary afterwards does
    // not reach it.
    CHECK(store->GetDictionary("dict")->GetString("product_id") == "12");
    // The document itself, not a copy.
    store->GetJsonValue()->SetString("through", "document");
    CHECK(store->GetString("through") == "document");
    // Replacing the document takes a copy; a null member is absent.
    const auto replacement = IKvJsonReader::ReadJsonString("{\"k\": null, \"n\": 3}", nullptr);
    store->SetJsonValue(replacement);
    replacement->SetInt("n", 4);
    // "big" came from the document before, so its absence shows that the members were replaced and
    // not merged; n stays 3 because the later 4 went to the caller's object.
    CHECK(!store->HasKey("k") && store->GetInt("n") == 3 && !store->HasKey("big"));
    store->SetJsonValue(nullptr);
    // A null document is ignored and does not clear the store.
    CHECK(store->GetInt("n") == 3);
    return 0;
}

KV_SCENARIO(setAndSaveThenDie)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
    store->Save();
    store->SetInt(2, "lost");
    // _exit skips the flushing of stdio buffers, so any output has to be pushed out here.
    std::fflush(nullptr);
    _exit(0); // no unload: what came after Save is lost
}

KV_SCENARIO(read)
{
    const auto store = IKvAppSettings::Shared();
    // Each argument is "key=value", split at the first '=' only, so a value may contain more of
    // them. "<absent>" asks for a missing key, which "k=0" could not do, because GetInt also
    // returns 0 for a key that is not there.
    for (const QString &pair : arguments) {
        const QString key = pair.section('=', 0, 0);
        const QString value = pair.section('=', 1);
        if (value == "<absent>")
            CHECK(!store->HasKey(key.toStdString()));
        else
            CHECK(QString::fromStdString(store->GetString(key.toStdString())) == value
                || QString::number(store->GetInt(key.toStdString())) == value);
    }
    return 0;
}

KV_SCENARIO(sharedOnly)
{
    IKvAppSettings::Shared();
    CHECK(QFileInfo(storeFolder()).isDir()); // made by the first Shared, before any write
    // Holds only while the process runs: the write at exit makes the file after this check, and
    // the parent looks at it then.
    CHECK(!QFile::exists(storeFile()));
    return 0;
}

KV_SCENARIO(setWithoutSave)
{
    // The setters take the value first and the key second: this stores "de" under "language".
    // Returning normally, unlike _exit, lets the library unload and write.
    IKvAppSettings::Shared()->SetString("de", "language");
    return 0;
}

KV_SCENARIO(nothing)
{
    // Does not call Shared(), so no store comes into being although the library is loaded.
    return 0;
}

KV_SCENARIO(setOnNonObject)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
    // With an array as root there is no place for a member: the set is dropped and the getters
    // give their defaults.
    CHECK(store->GetInt("k") == 0 && !store->HasKey("k"));
    return 0;
}

KV_SCENARIO(setAndSave)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(5, "k");
    store->Save();
    return 0;
}

KV_SCENARIO(writeFailsPastSizeLimit)
{
    const auto store = IKvAppSettings::Shared();
    const int size = arguments.value(0).toInt();
    store->SetString(std::string(size, 'x'), "large");
    // Going past the limit raises SIGXFSZ, which ends a process by default. Ignored, it lets the
    // write fail with an error that the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Smaller than the new file, larger than the old one: only the new file's write can fail.
    limit.rlim_cur = std::min(4096, size / 2);
    CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    store->Save(); // fails, and so does the write at exit
    return 0;
}

KV_SCENARIO(setNonFinite)
{
    const auto store = IKvAppSettings::Shared();
    store->SetDouble(0.5, "zoom");
    store->SetDouble(std::numeric_limits<double>::infinity(), "zoom");
    store->SetFloat(std::numeric_limits<float>::quiet_NaN(), "zoom");
    store->SetDouble(-std::numeric_limits<double>::infinity(), "new");
    store->SetFloat(std::numeric_limits<float>::infinity(), "newFloat");
    // Refused values change nothing: an existing member keeps its last finite value, and a new key
    // is not made.
    CHECK(store->GetDouble("zoom") == 0.5 && !store->HasKey("new") && !store->HasKey("newFloat"));
    return 0;
}

KV_SCENARIO(saveTwice)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
    store->Save();
    // Taken between the two saves, while the first file is still in place. Its inode cannot be
    // given to a new file as long as it is linked, so a different number later means a different
    // file.
    const ino_t first = inodeOf(storeFile());
    store->SetInt(2, "k");
    store->Save();
    const ino_t second = inodeOf(storeFile());
    // The parent splits this line at the space, so a scenario that prints anything else to
    // standard output would break its check.
    std::printf("%lu %lu\n", static_cast<unsigned long>(first), static_cast<unsigned long>(second));
    return 0;
}

// Works from outside the store: a slot prepares the folder or file, runs one or more scenarios as
// child processes, and compares the file they leave. The store is not opened in this process,
// since it would then outlive a case and write at exit.
class tst_KvAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultsWithoutFile();
    void accessors();
    void saveIsReadBySecondProcess();
    void sharedAloneCreatesFolderAndWritesAtExit();
    void setWithoutSaveIsThereNextRun();
    void noCallCreatesNothing();
    void corruptFileGivesEmptyStore();
    void nonObjectRootIsKept();
    void failedWriteLeavesOldFile_data();
    void failedWriteLeavesOldFile();
    void secondSaveRenamesANewFileIn();
    void nonFiniteNumberLeavesMemberAndFile();
    void outOfRangeNumberReadsAsNull();
    void linkToOwnFileIsFollowed_data();
    void linkToOwnFileIsFollowed();
    void unusableStoreIsNeitherReadNorReplaced_data();
    void unusableStoreIsNeitherReadNorReplaced();
    void oversizedFileReadsAsEmpty();

private:
    // Starts the scenario with the environment as it is at the time of the call, including what
    // init() has set.
    KvTest::ScenarioResult run(const QString &scenario, const QStringList &arguments = {});
    QByteArray fileContent() const;
    void writeFile(const QByteArray &content);
    // The current case's config home; replacing it deletes the folder of the case before.
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_KvAppSettings::init()
{
    // QTest calls init() before each slot and each data row, so no row sees a file left by
    // another.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

KvTest::ScenarioResult tst_KvAppSettings::run(const QString &scenario, const QStringList &arguments)
{
    const auto result = KvTest::runScenario(scenario, arguments);
    // Only prints what the child said, such as the failed CHECK. The slot has to compare exitCode
    // itself for the test to fail.
    if (!result.finished || result.exitCode != 0)
        qWarning("%s: %s", qPrintable(scenario), result.err.constData());
    return result;
}

QByteArray tst_KvAppSettings::fileContent() const
{
    QFile file(storeFile());
    // The marker makes a missing file differ from an empty one in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void tst_KvAppSettings::writeFile(const QByteArray &content)
{
    QVERIFY(QDir().mkpath(storeFolder()));
    // Closed, and thereby flushed, when the function returns, so a child started afterwards sees
    // the whole content.
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void tst_KvAppSettings::defaultsWithoutFile()
{
    QCOMPARE(run("defaults").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("null")); // a store that was made is written at exit, changed or not
}

void tst_KvAppSettings::accessors()
{
    QCOMPARE(run("accessors").exitCode, 0);
}

void tst_KvAppSettings::saveIsReadBySecondProcess()
{
    QCOMPARE(run("setAndSaveThenDie").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"k\" : 1\n}"));
    // The second process knows only what the first one left on disk: "k" was saved, "lost" was set
    // after Save and went with _exit.
    QCOMPARE(run("read", { "k=1", "lost=<absent>" }).exitCode, 0);
}

void tst_KvAppSettings::sharedAloneCreatesFolderAndWritesAtExit()
{
    QCOMPARE(run("sharedOnly").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("null"));
}

void tst_KvAppSettings::setWithoutSaveIsThereNextRun()
{
    // The store's last write happens while the library unloads; it still has the JSON writer then.
    QCOMPARE(run("setWithoutSave").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"language\" : \"de\"\n}"));
    QCOMPARE(run("read", { "language=de" }).exitCode, 0);
}

void tst_KvAppSettings::noCallCreatesNothing()
{
    QCOMPARE(run("nothing").exitCode, 0);
    // The folder is tested, not just the file, because the first Shared() already makes the
    // folder.
    QVERIFY(!QFile::exists(storeFolder()));
}

void tst_KvAppSettings::corruptFileGivesEmptyStore()
{
    writeFile("{ \"k\": 1, broken");
    // One syntax error drops the whole document, including the "k" that stood complete before it.
    QCOMPARE(run("read", { "k=<absent>" }).exitCode, 0);
    QCOMPARE(run("setAndSave").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"k\" : 5\n}"));
}

void tst_KvAppSettings::nonObjectRootIsKept()
{
    writeFile("[1, 2]");
    QCOMPARE(run("setOnNonObject").exitCode, 0);
    // The new layout shows that the array was read and written back at exit, with the refused
    // SetInt leaving no trace.
    QCOMPARE(fileContent(), QByteArray("[\n\t1,\n\t2\n]"));
}

void tst_KvAppSettings::failedWriteLeavesOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("larger than the limit's page") << 100000;
    // The old file has 37 bytes, under the limit of 100 this size leads to, so a failure can only
    // come from writing the new text.
    QTest::newRow("a few bytes more than the old file") << 200;
}

void tst_KvAppSettings::failedWriteLeavesOldFile()
{
    QFETCH(int, size);
    const QByteArray old = "{\n\t\"language\" : \"fr\",\n\t\"period\" : 1\n}";
    writeFile(old);
    const auto result = run("writeFailsPastSizeLimit", { QString::number(size) });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(fileContent(), old);
    // Hidden files are listed too, so a leftover temporary file would show up here.
    QCOMPARE(QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { "configure.kvcfg" });
    QVERIFY2(result.err.contains("Failed to write settings file"), result.err.constData());
}

void tst_KvAppSettings::secondSaveRenamesANewFileIn()
{
    const auto result = run("saveTwice");
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> inodes = result.out.trimmed().split(' ');
    QCOMPARE(inodes.size(), 2);
    // Writing in place would keep the inode. "0" is ruled out because it stands for a failed stat,
    // which would also differ from the second number.
    QVERIFY(inodes[0] != "0" && inodes[0] != inodes[1]);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"k\" : 2\n}"));
    QCOMPARE(QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { "configure.kvcfg" });
}

void tst_KvAppSettings::nonFiniteNumberLeavesMemberAndFile()
{
    writeFile("{\"language\": \"fr\"}");
    const auto result = run("setNonFinite");
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("not a finite number"), result.err.constData());
    // The file written at exit is read whole by the next start.
    QCOMPARE(run("read", { "language=fr", "new=<absent>" }).exitCode, 0);
    // Looked at after a second process has read the file and written it again, so the value has
    // survived both.
    QVERIFY(fileContent().contains("\"zoom\" : 0.5"));
}

void tst_KvAppSettings::outOfRangeNumberReadsAsNull()
{
    // Mixes numbers beyond the range of double with the same text inside a string, after an
    // escaped quote, and in comments. Only the real numbers may be turned into null; the string
    // has to come back unchanged.
    writeFile("{\"language\": \"fr\", \"big\": 1e+9999, /* 1e+9999 */ \"text\": \"1e+9999 \\\" 2e999\",\n"
              "\"list\": [-1E400, 7], \"tiny\": 1e-9999, \"period\": 3} // -1e999");
    const auto result = run("read", { "language=fr", "big=<absent>", "text=1e+9999 \" 2e999", "period=3" });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("out of range"), result.err.constData());
    QCOMPARE(run("setAndSave").exitCode, 0);
    // Parsed here with the reader alone, which does not involve the store of this process.
    const auto saved = IKvJsonReader::ReadJsonString(fileContent().toStdString(), nullptr);
    QVERIFY(saved);
    QCOMPARE(saved->GetValueString("language"), std::string("fr"));
    QCOMPARE(saved->GetValueInt("k"), 5);
    QCOMPARE(
        QByteArray::fromStdString(saved->GetMember("list")->ToJsonString()).simplified(), QByteArray("[ null, 7 ]"));
    // A malformed number stays the syntax error it is: the whole store is empty.
    writeFile("{\"language\": \"fr\", \"big\": 1e+}");
    QCOMPARE(run("read", { "language=<absent>" }).exitCode, 0);
}

// A store kept elsewhere through a link: the user's own file is read and replaced there (its mode kept), and a link
// that names no file yet gets its file made there; the link stays either way.
void tst_KvAppSettings::linkToOwnFileIsFollowed_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("to the user's own file") << false;
    QTest::newRow("to no file yet") << true;
}

void tst_KvAppSettings::linkToOwnFileIsFollowed()
{
    QFETCH(bool, dangling);
    QVERIFY(QDir().mkpath(storeFolder()));
    const QString target = m_config->filePath("elsewhere.kvcfg");
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"language\": \"fr\"}");
        file.close();
        // Mode 0640, which differs from the 0600 of a newly made file, so the check below can tell
        // a kept mode from a default one.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    QVERIFY(QFile::link(target, storeFile()));
    if (!dangling)
        QCOMPARE(run("read", { "language=fr" }).exitCode, 0);
    QCOMPARE(run("setAndSave").exitCode, 0);
    // Replacing the link itself with a regular file would leave no link target here.
    QCOMPARE(QFileInfo(storeFile()).symLinkTarget(), target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // In the second case "language" is still there, so the file was read through the link before
    // it was replaced.
    QCOMPARE(file.readAll(),
        dangling ? QByteArray("{\n\t\"k\" : 5\n}") : QByteArray("{\n\t\"k\" : 5,\n\t\"language\" : \"fr\"\n}"));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, dangling ? mode_t(0600) : mode_t(0640));
    QCOMPARE(status.st_uid, ::geteuid());
    // A temporary file left beside the target would appear here. The store's own folder does not,
    // as only files are listed.
    QCOMPARE(QDir(m_config->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "elsewhere.kvcfg" });
}

void tst_KvAppSettings::unusableStoreIsNeitherReadNorReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("link to a pipe") << "link-fifo";
    // This one never reaches an end when read, while a pipe without a writer blocks on opening;
    // both would hang a store that did not look at the file type first.
    QTest::newRow("link to /dev/zero") << "link-zero";
    QTest::newRow("link to a folder") << "link-folder";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to another user's file") << "link-foreign";
}

void tst_KvAppSettings::unusableStoreIsNeitherReadNorReplaced()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(storeFolder()));
    const QByteArray store = QFile::encodeName(storeFile());
    const QString aside = m_config->filePath("aside");
    const QByteArray asideName = QFile::encodeName(aside);
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(store.constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(storeFile()));
    } else {
        QString target = aside;
        if (kind == "link-fifo")
            QCOMPARE(::mkfifo(asideName.constData(), 0600), 0);
        else if (kind == "link-zero")
            target = "/dev/zero";
        else if (kind == "link-folder")
            QVERIFY(QDir().mkpath(aside));
        else if (kind == "link-foreign") {
            QFile file(aside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"language\": \"fr\"}");
            file.close();
            // Giving a file away needs privileges, so without them this row is skipped and not
            // failed.
            if (::chown(asideName.constData(), ::geteuid() + 1, ::getegid()) != 0)
                QSKIP("a file of another user cannot be made here (not privileged)");
        }
        QVERIFY(QFile::link(target, storeFile()));
    }
    struct stat before;
    // lstat looks at the link itself and not at its target, so a replaced link is noticed.
    QCOMPARE(::lstat(store.constData(), &before), 0);
    // The store is made, read as empty, changed and saved, and written again at exit.
    const auto result = run("setAndSave");
    // A child that hangs is killed by runScenario after two minutes and arrives here as not
    // finished.
    QVERIFY2(result.finished, "blocked on the store's file");
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("not read"), result.err.constData());
    QVERIFY2(result.err.contains("not written"), result.err.constData());
    struct stat after;
    QCOMPARE(::lstat(store.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    // The mode includes the file type, so a pipe, folder or link that had become a regular file
    // would differ.
    QCOMPARE(after.st_mode, before.st_mode);
    if (kind == "link-foreign") {
        QVERIFY2(result.err.contains("it is a link to a file of another user"), result.err.constData());
        QFile file(aside);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"language\": \"fr\"}"));
    }
    // QDir::System is needed to list pipes and other special files, which would otherwise be left
    // out.
    QCOMPARE(QDir(storeFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "configure.kvcfg" });
}

void tst_KvAppSettings::oversizedFileReadsAsEmpty()
{
    QVERIFY(QDir().mkpath(storeFolder()));
    QFile file(storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"language\": \"fr\"}");
    // Sparse: the bound is on the size, not on what the disk holds.
    QVERIFY(file.resize(qint64(64) * 1024 * 1024 + 1));
    file.close();
    const auto result = run("read", { "language=<absent>" });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("too large"), result.err.constData());
}

// The same main serves tests and scenarios. QCoreApplication is made only on the way to the tests,
// so a scenario runs without one.
KV_TEST_MAIN(tst_KvAppSettings)
#include "tst_KvAppSettings.moc"
