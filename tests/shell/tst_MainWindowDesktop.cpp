// The system menu's web pages and log folder reach the desktop's opener as one argument each, also when
// the data folder's path holds characters a shell would act on. Runs on an X server with a stub opener.
#include "MainWindowFixtures.h"
#include "SettingsTestSupport.h"

#include "SharedConstants.h"
#include "Startup.h"
#include "TLogger.h"

#include <QAction>
#include <QMenu>
#include <QUrl>
#include <QtTest>

using namespace mainwindowfixtures;
using SettingsTest::XdgOpenStub;

class tst_MainWindowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensAsStored_data();
    void opensAsStored();

private:
    QuietKeepAwake m_keepAwake;
    QTemporaryDir m_files;
    XdgOpenStub m_stub;
    QString m_configHome;
};

void tst_MainWindowDesktop::initTestCase()
{
    if (!XdgOpenStub::hasWindowSystem())
        QSKIP("the desktop's opener runs only on a real window system (xvfb-run)");
    QVERIFY(m_files.isValid());
    QVERIFY(m_stub.install());
    // A data folder whose path a shell would split, chain and expand.
    m_configHome = m_files.filePath("con fig; echo x $(touch pwned)");
    QVERIFY(QDir().mkpath(m_configHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
    qputenv("HOME", QFile::encodeName(m_files.filePath("home")));
    QVERIFY(QDir::setCurrent(m_files.path()));
    setKeepAwakeOverride(&m_keepAwake);
    TLogger::instance().init(m_files.filePath("logs"));
    Startup::installSavedLanguage(*qApp);
}

void tst_MainWindowDesktop::cleanupTestCase()
{
    setKeepAwakeOverride(nullptr);
}

void tst_MainWindowDesktop::opensAsStored_data()
{
    QTest::addColumn<int>("data");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("User Guide") << 1 << QUrl(appUserGuideUrl);
    QTest::newRow("Product FAQ") << 2 << QUrl(appFaqUrl);
    QTest::newRow("Feedback and Support") << 3 << QUrl(appSupportUrl);
    QTest::newRow("Show Log in File Manager") << 10 << QUrl();
}

void tst_MainWindowDesktop::opensAsStored()
{
    QFETCH(int, data);
    QFETCH(QUrl, url);
    if (url.isEmpty()) {
        QVERIFY(Startup::dataFolder().startsWith(m_configHome + "/"));
        url = QUrl::fromLocalFile(Startup::dataFolder() + "Log");
    }
    // The web pages are opened as stored, in every language.
    QSettings(appBrand, appDisplayName).setValue("Language", 5);

    MainWindow window(QStringList { "QuorixLokvista" });
    const int before = m_stub.calls().size();
    QAction *action = nullptr;
    for (QAction *each : window.systemMenu()->actions()) {
        if (!each->isSeparator() && each->data().toInt() == data)
            action = each;
    }
    QVERIFY(action);
    action->trigger();
    QVERIFY(QTest::qWaitFor([&] { return m_stub.calls().size() > before; }, 10000));
    QTest::qWait(100);

    const QStringList calls = m_stub.calls().mid(before);
    QCOMPARE(calls.size(), 1);
    const QStringList fields = calls.constFirst().split('\t');
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0), QStringLiteral("1"));
    QCOMPARE(QUrl::fromEncoded(fields.at(1).toUtf8()), url);
    // Nothing of the path was run.
    QVERIFY(!QFileInfo::exists(m_files.filePath("pwned")));
}

QTEST_MAIN(tst_MainWindowDesktop)
#include "tst_MainWindowDesktop.moc"
