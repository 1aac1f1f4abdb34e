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

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// Where the store keeps its file: <config home>/<program name>/configure.kvcfg.
QString storeFolder()
{
    return QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/tst_KvAppSettings";
}
QString storeFile()
{
    return storeFolder() + "/configure.kvcfg";
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

KV_SCENARIO(defaults)
{
    const auto store = IKvAppSettings::Shared();
    CHECK(store == IKvAppSettings::Shared());
    CHECK(!store->GetBool("k") && store->GetInt("k") == 0 && store->GetString("k").empty());
    CHECK(store->GetDouble("k") == 0.0 && store->GetInt64("k") == 0 && !store->HasKey("k"));
    CHECK(!store->GetDictionary("k") && !store->GetData("k"));
    return 0;
}

KV_SCENARIO(accessors)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt64(int64_t(1) << 40, "big");
    CHECK(store->GetInt("big") == 0 && store->GetInt64("big") == int64_t(1) << 40);
    store->SetString("", "empty");
    CHECK(store->HasKey("empty"));
    store->SetBool(true, "b");
    store->SetDouble(0.25, "d");
    store->SetFloat(1.5f, "f");
    CHECK(store->GetBool("b") && store->GetDouble("d") == 0.25 && store->GetFloat("f") == 1.5f);
    store->SetData(IKvData::MallocDataFromUTF8String("icon"), "data");
    CHECK(store->GetData("data")->ToString() == "icon");
    store->SetData(IKvData::MallocData(0u), "nodata");
    CHECK(!store->HasKey("nodata"));
    auto dictionary = IKvDictionary::MallocDictionary();
    dictionary->SetString("product_id", "12");
    store->SetDictionary(dictionary, "dict");
    dictionary->SetString("product_id", "changed later");
    CHECK(store->GetDictionary("dict")->GetString("product_id") == "12");
    // The document itself, not a copy.
    store->GetJsonValue()->SetString("through", "document");
    CHECK(store->GetString("through") == "document");
    // Replacing the document takes a copy; a null member is absent.
    const auto replacement = IKvJsonReader::ReadJsonString("{\"k\": null, \"n\": 3}", nullptr);
    store->SetJsonValue(replacement);
    replacement->SetInt("n", 4);
    CHECK(!store->HasKey("k") && store->GetInt("n") == 3 && !store->HasKey("big"));
    store->SetJsonValue(nullptr);
    CHECK(store->GetInt("n") == 3);
    return 0;
}

KV_SCENARIO(setAndSaveThenDie)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
    store->Save();
    store->SetInt(2, "lost");
    std::fflush(nullptr);
    _exit(0); // no unload: what came after Save is lost
}

KV_SCENARIO(read)
{
    const auto store = IKvAppSettings::Shared();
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
    CHECK(!QFile::exists(storeFile()));
    return 0;
}

KV_SCENARIO(setWithoutSave)
{
    IKvAppSettings::Shared()->SetString("de", "language");
    return 0;
}

KV_SCENARIO(nothing)
{
    return 0;
}

KV_SCENARIO(setOnNonObject)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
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
    store->SetString(std::string(100000, 'x'), "large");
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    store->Save(); // fails, and so does the write at exit
    return 0;
}

KV_SCENARIO(saveTwice)
{
    const auto store = IKvAppSettings::Shared();
    store->SetInt(1, "k");
    store->Save();
    const ino_t first = inodeOf(storeFile());
    store->SetInt(2, "k");
    store->Save();
    const ino_t second = inodeOf(storeFile());
    std::printf("%lu %lu\n", static_cast<unsigned long>(first), static_cast<unsigned long>(second));
    return 0;
}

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
    void failedWriteLeavesOldFile();
    void secondSaveRenamesANewFileIn();

private:
    KvTest::ScenarioResult run(const QString &scenario, const QStringList &arguments = {});
    QByteArray fileContent() const;
    void writeFile(const QByteArray &content);
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_KvAppSettings::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

KvTest::ScenarioResult tst_KvAppSettings::run(const QString &scenario, const QStringList &arguments)
{
    const auto result = KvTest::runScenario(scenario, arguments);
    if (!result.finished || result.exitCode != 0)
        qWarning("%s: %s", qPrintable(scenario), result.err.constData());
    return result;
}

QByteArray tst_KvAppSettings::fileContent() const
{
    QFile file(storeFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void tst_KvAppSettings::writeFile(const QByteArray &content)
{
    QVERIFY(QDir().mkpath(storeFolder()));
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
    QVERIFY(!QFile::exists(storeFolder()));
}

void tst_KvAppSettings::corruptFileGivesEmptyStore()
{
    writeFile("{ \"k\": 1, broken");
    QCOMPARE(run("read", { "k=<absent>" }).exitCode, 0);
    QCOMPARE(run("setAndSave").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"k\" : 5\n}"));
}

void tst_KvAppSettings::nonObjectRootIsKept()
{
    writeFile("[1, 2]");
    QCOMPARE(run("setOnNonObject").exitCode, 0);
    QCOMPARE(fileContent(), QByteArray("[\n\t1,\n\t2\n]"));
}

void tst_KvAppSettings::failedWriteLeavesOldFile()
{
    const QByteArray old = "{\n\t\"language\" : \"fr\",\n\t\"period\" : 1\n}";
    writeFile(old);
    QCOMPARE(run("writeFailsPastSizeLimit").exitCode, 0);
    QCOMPARE(fileContent(), old);
    QCOMPARE(QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { "configure.kvcfg" });
}

void tst_KvAppSettings::secondSaveRenamesANewFileIn()
{
    const auto result = run("saveTwice");
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> inodes = result.out.trimmed().split(' ');
    QCOMPARE(inodes.size(), 2);
    QVERIFY(inodes[0] != "0" && inodes[0] != inodes[1]);
    QCOMPARE(fileContent(), QByteArray("{\n\t\"k\" : 2\n}"));
    QCOMPARE(QDir(storeFolder()).entryList(QDir::Files | QDir::Hidden), QStringList { "configure.kvcfg" });
}

KV_TEST_MAIN(tst_KvAppSettings)
#include "tst_KvAppSettings.moc"
