// "Show in File Manager" of the results window on a real session bus of its own (ctest runs this under
// dbus-run-session): a file manager played by this test receives ShowItems with the file's URI; once it has
// left the bus, the folder that holds the file is opened instead; a file that is gone reveals nothing.
#include "ResultFormFixtures.h"
#include "ResultsFixtures.h"
#include "TImageListView.h"

#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QThreadPool>
#include <QUrl>

using namespace formfixtures;

namespace
{
// What a desktop's file manager offers on the session bus, recording what it is asked to show.
class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
    }
};

// Stands for the desktop's opener of folders.
class Opener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};
} // namespace

class tst_ResultFormReveal : public QObject
{
    Q_OBJECT

private:
    Sandbox sandbox;
    TestTree tree;
    FileManager fileManager;
    Opener opener;
    QDBusConnection service { QString() };

    // Reveals the grid's file through its item menu, as a user does.
    static void reveal(ResultForm &window, const QString &path);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void revealsThroughTheFileManagerThenTheFolder();
};

void tst_ResultFormReveal::initTestCase()
{
    QVERIFY(sandbox.setUp());
    // Only on a bus of this test's own: the user's file manager is never asked.
    if (!qEnvironmentVariableIsSet("LV_PRIVATE_SESSION_BUS") || !QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a private session bus (ctest runs this test under dbus-run-session)");
    service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(
        QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
}

void tst_ResultFormReveal::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

void tst_ResultFormReveal::reveal(ResultForm &window, const QString &path)
{
    auto *grid = child<TImageListView>(window, "iconView");
    const QModelIndex row = window.imageRows()->index(window.imageRows()->shownImageRowOf("PHOTO", path), 0);
    QVERIFY(row.isValid());
    Answerer answers;
    answers.menu(QStringLiteral("Show in File Manager"));
    const QPoint at = grid->visualRect(row).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menu);
    QVERIFY(answers.done());
}

void tst_ResultFormReveal::revealsThroughTheFileManagerThenTheFolder()
{
    // A name that has to be escaped in a URI.
    const QString photo = tree.write(QStringLiteral("Photos 100%/été #1.png"), "bytes");
    const QString copy = tree.write(QStringLiteral("copy/été #1.png"), "bytes");
    const QString gone = tree.write(QStringLiteral("gone/été #1.png"), "bytes");
    fillStore({ { "PHOTO", { photo, copy, gone } } }, {});
    const auto window = openLoaded();
    QVERIFY(window);

    reveal(*window, photo);
    QTRY_COMPARE(fileManager.shown.size(), 1);
    QCOMPARE(fileManager.shown.first().size(), 1);
    QCOMPARE(QUrl(fileManager.shown.first().first()).toLocalFile(), photo);
    QCOMPARE(fileManager.startupIds, QStringList({ QString() }));
    QVERIFY(opener.opened.isEmpty());

    // No file manager on the bus: the file's folder is opened.
    QVERIFY(service.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"));
    reveal(*window, copy);
    QTRY_COMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened.first(), QUrl::fromLocalFile(tree.path("copy")));
    QCOMPARE(fileManager.shown.size(), 1);

    // A file that is gone shows nothing.
    QVERIFY(QFile::remove(gone));
    reveal(*window, gone);
    resultsfixtures::waitForPools();
    QTest::qWait(100);
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(fileManager.shown.size(), 1);
}

FORM_TEST_MAIN(tst_ResultFormReveal)
#include "tst_ResultFormReveal.moc"
