// What exists once the library is loaded, before any call: each case is a process of its own, with its
// own name for the load-time shared block.
#include "KvTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QStringList objects = { "KvSharedMemory", "KvSharedMemorySemaphore" };

QString registerPath()
{
    return KvTest::sharedObjectPath("KvSharedMemory") + ".lock";
}
} // namespace

// Makes no call of the library (the block is made while it loads): prints what stands in /dev/shm as "<mode> <size>"
// per object.
KV_SCENARIO(loadOnly)
{
    for (const QString &path :
        { KvTest::sharedObjectPath(objects[0]), KvTest::sharedObjectPath(objects[1]), registerPath() }) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            std::printf("none\n");
        else
            std::printf("%o %lld\n", unsigned(st.st_mode & 07777), static_cast<long long>(st.st_size));
    }
    return 0;
}

class tst_KvGlobals : public QObject
{
    Q_OBJECT

private slots:
    void blockExistsFromLoadAndGoesWithTheLastUser();
    void refusedBlockLeavesTheProcessRunning();

private:
    QProcessEnvironment environment() const;
};

QProcessEnvironment tst_KvGlobals::environment() const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_SHM_SUFFIX", environment.value("KV_SHM_SUFFIX") + "-" + QString::number(getpid()));
    return environment;
}

void tst_KvGlobals::blockExistsFromLoadAndGoesWithTheLastUser()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    auto env = environment();
    QTemporaryDir config;
    QVERIFY(config.isValid());
    env.insert("XDG_CONFIG_HOME", config.path());
    const auto result = KvTest::runScenario("loadOnly", {}, env);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QCOMPARE(result.out, QByteArray("600 20971520\n600 32\n600 0\n"));
    QCOMPARE(result.err, QByteArray());
    qputenv("KV_SHM_SUFFIX", env.value("KV_SHM_SUFFIX").toUtf8());
    for (const QString &stem : objects)
        QVERIFY(!QFile::exists(KvTest::sharedObjectPath(stem)));
    QVERIFY(!QFile::exists(registerPath()));
    // The settings store and the localization manager are made by their first call only: no file.
    QVERIFY(QDir(config.path()).isEmpty());
}

void tst_KvGlobals::refusedBlockLeavesTheProcessRunning()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // Somebody else's register under the name: the block is refused while the library loads, and the
    // program starts and ends as usual.
    const auto env = environment();
    qputenv("KV_SHM_SUFFIX", env.value("KV_SHM_SUFFIX").toUtf8());
    QFile planted(registerPath());
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();
    QCOMPARE(::chmod(QFile::encodeName(registerPath()).constData(), 0666), 0);
    const auto result = KvTest::runScenario("loadOnly", {}, env);
    QVERIFY(QFile::remove(registerPath()));
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QCOMPARE(result.out, QByteArray("none\nnone\n666 0\n"));
    QCOMPARE(result.err,
        QByteArray("The log isn't initialize.\nKvShareMemoryWin::Could not create file mapping object (13)\n"));
}

KV_TEST_MAIN(tst_KvGlobals)
#include "tst_KvGlobals.moc"
