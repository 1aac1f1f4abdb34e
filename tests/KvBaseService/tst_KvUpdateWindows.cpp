// The update windows as a user meets them, opened through the service against the local server: the busy
// window of a check, the boxes (up to date, "No Internet", one box reused), the window that offers a version
// in every language, closed from its title bar, shown again, and never loading a file a server text names.
#include "KvUpdateWindowsSupport.h"

#include <Mirtavel/IKvUpdatesService.h>

#include <QWindow>

#include <sys/stat.h>

using namespace Mirtavel;
using namespace KvUpdateTest;

namespace
{
// Expected size of the message box. Both the "up to date" box and the one that replaces a failed
// check's texts are compared with it, so a layout change has to be reflected here.
const QSize boxWithHeading(470, 135);
// CustomizeWindowHint switches off the default title bar buttons and WindowTitleHint brings back
// the bar alone, so a window with exactly these hints offers no close button.
const Qt::WindowFlags titleOnly = Qt::CustomizeWindowHint | Qt::WindowTitleHint;

Qt::WindowFlags hints(const QWidget *window)
{
    // The low bits of the flags hold the window type, such as dialog or tool window. Masking them
    // out leaves only the hints, which can then be compared exactly.
    return window->windowFlags() & ~Qt::WindowType_Mask;
}

// Sets the language only when it differs from the current one, so calling it with the language
// already in use has no effect on open windows.
void setLanguage(KvLanguageCode code)
{
    const auto manager = IKvLocalizationMgr::SharedLocalizationMgr();
    if (manager->CurrentLanguageCode() != code)
        manager->SetCurrentLanguageCode(code);
}
} // namespace

// Each test function, and each data row, gets its own local server from init() and is taken down
// by cleanup(), so request counts start at zero and no window or language carries over.
class tst_KvUpdateWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkFromTheMenu();
    void secondBoxReusesTheOpenOne();
    void retryThatFailsAtOnceLeavesItsBox();
    void infoWindowWithoutProductMeta();
    void infoWindowLanguages_data();
    void infoWindowLanguages();
    void busyWindowFollowsTheLanguage();
    void titleBarCloseAnswersNothing();
    void shownAgainWithAnotherVersion();
    void serverTextsLoadNoFile_data();
    void serverTextsLoadNoFile();

private:
    // Runs a real check against the local server and returns the record it yields, ready to be
    // passed to BeginUpdatesWnd. This costs one request, which tests that count requests must
    // include.
    std::shared_ptr<const IKvBuildVersion> offered(const QByteArray &version = "4.2.0",
        const QByteArray &notes = "<ul><li>Faster scans</li><li>Fewer clicks</li></ul>");

    std::unique_ptr<LocalHttpServer> m_server;
};

void tst_KvUpdateWindows::initTestCase()
{
    // The windows show the application's icon.
    QPixmap icon(64, 64);
    // A new QPixmap has undefined content until it is filled. Without an application icon, the
    // check that the busy window's iconLabel has a pixmap would have nothing to find.
    icon.fill(QColor("#3498DB"));
    QApplication::setWindowIcon(QIcon(icon));
}

void tst_KvUpdateWindows::init()
{
    m_server = serveUpdates();
    QVERIFY(m_server->isListening());
}

void tst_KvUpdateWindows::cleanup()
{
    // Release comes first because a test may end with its answer still held, as
    // busyWindowFollowsTheLanguage does. The windows are closed next, then the language is put
    // back, and the server goes last.
    m_server->release();
    closeAll();
    // The tests compare English texts right after opening a window, so a language left over from
    // one data row would fail the next.
    setLanguage(KvLanguageCodeEnglish);
    m_server.reset();
}

std::shared_ptr<const IKvBuildVersion> tst_KvUpdateWindows::offered(const QByteArray &version, const QByteArray &notes)
{
    // The answer must be queued before the check below asks for it. The offer carries the
    // installer's address on this same server, so a download would show up in its request count.
    m_server->queueResponse(
        KvServiceTest::updatePath, KvServiceTest::reply(offer(m_server->url(installerPath), version, notes)));
    return KvServiceTest::answerFor(product());
}

void tst_KvUpdateWindows::checkFromTheMenu()
{
    // The server holds this answer back until release(), which keeps the check in its busy state
    // for as long as the assertions need. Code 201 is the answer that ends in the "up to date"
    // box.
    m_server->queueResponse(KvServiceTest::updatePath, LocalHttpServer::heldResponse("{\"code\":201}"));
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);

    // Busy while the server has not answered, and nothing to cancel.
    QWidget *busy = shown(progressWindow);
    // Nothing waits between the call and this look: the busy window has to be up by the time
    // BeginUpdatesWnd returns.
    QVERIFY(busy);
    QCOMPARE(busy->windowTitle(), "Software Update");
    QCOMPARE(labelText(busy, "title"), "Checking for updates...");
    QVERIFY(!button(busy, "cancelBtn")->isVisible());
    const auto *bar = busy->findChild<QProgressBar *>("progressBar");
    // With a maximum of 0, equal to the minimum, QProgressBar shows a moving busy indicator
    // instead of a percentage.
    QCOMPARE(bar->maximum(), 0);
    QVERIFY(!bar->isTextVisible());
    QCOMPARE(busy->size(), QSize(464, 107));
    QCOMPARE(hints(busy), titleOnly);
    QVERIFY(!busy->findChild<QLabel *>("iconLabel")->pixmap().isNull());
    // Makes sure the request has really reached the server before the held answer is let go.
    QVERIFY(m_server->waitForRequests(1));

    m_server->release();
    QWidget *box = waitForWindow(messageBox);
    QVERIFY(box);
    // By the time the box is up, the busy window must already be gone; the two are not seen
    // together.
    QVERIFY(!shown(progressWindow));
    QCOMPARE(box->size(), boxWithHeading);
    QCOMPARE(hints(box), titleOnly);
    QCOMPARE(box->windowTitle(), "Software Update");
    QCOMPARE(labelText(box, "labelTitle"), "You’re up-to-date!");
    QCOMPARE(labelText(box, "labelContent"), "QuorixLokvista 4.0.0 is currently the newest version available.");
    QCOMPARE(button(box, "btn1")->text(), "OK");
    QVERIFY(!button(box, "btn2")->isVisible());

    // Pressed, it leaves its holder and goes.
    QPointer<QWidget> guard(box);
    QVERIFY(click(box, "btn1"));
    // The box is hidden at once but its object still exists here, as deletion is deferred. Only
    // after flushDeletions() may the guard be null, and box must not be used from then on.
    QVERIFY(!box->isVisible());
    flushDeletions();
    QVERIFY(guard.isNull());
}

void tst_KvUpdateWindows::secondBoxReusesTheOpenOne()
{
    // Only the first check gets a queued answer, a server error. The second check below relies on
    // what the server replies when nothing is queued, which has to lead to "up to date".
    m_server->queueResponse(KvServiceTest::updatePath, KvServiceTest::reply("{}", 500));
    const auto service = IKvUpdatesService::Shared();
    service->BeginUpdatesWnd(nullptr);
    QPointer<QWidget> first = waitForWindow(messageBox);
    QVERIFY(first);
    QCOMPARE(labelText(first, "labelTitle"), "No Internet");
    QCOMPARE(button(first, "btn2")->text(), "Retry");

    // The next check answers "up to date" while the box is still open: the same window shows it.
    service->BeginUpdatesWnd(nullptr);
    // Waiting for a message box would succeed immediately with the old one still open, so the wait
    // is for the heading to change.
    QVERIFY(LocalHttpServer::waitUntil([&] { return labelText(first, "labelTitle") == "You’re up-to-date!"; }));
    QCOMPARE(shown(messageBox), first.data());
    QVERIFY(!button(first, "btn2")->isVisible());
    QCOMPARE(first->size(), boxWithHeading);

    // The first box's answer went with its texts: pressing the button asks nothing more.
    QVERIFY(click(first, "btn1"));
    QTest::qWait(100);
    // One request for the failed check and one for the second. Had the Retry answer survived the
    // change of texts, the click would have sent a third.
    QCOMPARE(m_server->requestCount(), 2);
    QVERIFY(!shown(messageBox));
}

void tst_KvUpdateWindows::retryThatFailsAtOnceLeavesItsBox()
{
    // Without product metadata a check fails before anything is sent.
    const auto service = IKvUpdatesService::Shared();
    service->SetProductMeta(nullptr, false);
    service->BeginUpdatesWnd(nullptr);
    // The failure needs no network, so the box is expected directly after the call, without
    // waiting.
    QWidget *box = shown(messageBox);
    QVERIFY(box);
    QCOMPARE(labelText(box, "labelTitle"), "No Internet");
    QVERIFY(!shown(progressWindow));

    // Retry runs the whole failing check inside the box's own callback; the box it shows stays.
    QVERIFY(click(box, "btn2"));
    // Runs the deferred deletion of the answered box. If the new box were tied to the old one it
    // would vanish here, so it is looked up afresh afterwards instead of reusing the old pointer.
    flushDeletions();
    QTest::qWait(50);
    QWidget *again = shown(messageBox);
    QVERIFY(again);
    QCOMPARE(labelText(again, "labelTitle"), "No Internet");
    QCOMPARE(labelText(again, "labelContent"), "Cannot connect to update server.");
    QVERIFY(button(again, "btn2")->isVisible());
    // Neither the first check nor the retry reached the server.
    QCOMPARE(m_server->requestCount(), 0);
}

void tst_KvUpdateWindows::infoWindowWithoutProductMeta()
{
    const auto record = offered();
    QVERIFY(record);
    const auto service = IKvUpdatesService::Shared();
    // Cleared only after the record has been fetched. The window then falls back to "App" as the
    // name and 1.0.0 as the installed version, while the offered 4.2.0 still comes from the
    // record.
    service->SetProductMeta(nullptr, false);
    service->BeginUpdatesWnd(record);
    QWidget *window = shown(infoWindow);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "Software Update");
    QCOMPARE(labelText(window, "labelTitle"), "A new version of App is available!");
    QCOMPARE(labelText(window, "labelTitle2"),
        "App 4.2.0 is now available---you have 1.0.0. Would you like to download it now?");
    QCOMPARE(labelText(window, "labelNotes"), "Release notes:");
    QCOMPARE(button(window, "pushButtonSkip")->text(), "Skip This Version");
    QCOMPARE(button(window, "pushButtonCancel")->text(), "Remind Me Later");
    QCOMPARE(button(window, "pushButtonInstall")->text(), "Install Update");
    QCOMPARE(window->size(), QSize(660, 345));
    // A title bar with its close button.
    QVERIFY(!window->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The notes are rich text.
    const auto *notes = window->findChild<QTextEdit *>("textEditContent");
    QVERIFY(notes->isReadOnly());
    QVERIFY(notes->toPlainText().contains("Faster scans"));
    QVERIFY(!notes->toPlainText().contains("<li>"));
}

void tst_KvUpdateWindows::infoWindowLanguages_data()
{
    // The language travels as a plain int and is cast back to KvLanguageCode in the test function.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("versions");
    QTest::addColumn<QString>("install");
    QTest::newRow("English")
        << int(KvLanguageCodeEnglish) << "Software Update"
        << "A new version of QuorixLokvista is available!"
        << "QuorixLokvista 4.2.0 is now available---you have 4.0.0. Would you like to download it now?"
        << "Install Update";
    // The name first, and "A new version of" has no place.
    QTest::newRow("Japanese") << int(KvLanguageCodeJapanese) << "ソフトウェア更新"
                              << "QuorixLokvista の新しいバージョンが利用可能です！"
                              << "QuorixLokvista 4.2.0 が利用可能になりました。現在のバージョンは 4.0.0 "
                                 "です。今すぐダウンロードしますか？"
                              << "アップデートをインストール";
    QTest::newRow("French") << int(KvLanguageCodeFrench) << "Mise à jour du logiciel"
                            << "Une nouvelle version de QuorixLokvista est disponible !"
                            << "QuorixLokvista 4.2.0 est maintenant disponible. Vous avez la version 4.0.0. "
                               "Voulez-vous la télécharger maintenant ?"
                            << "Installer la mise à jour";
    QTest::newRow("German") << int(KvLanguageCodeGerman) << "Software-Aktualisierung"
                            << "Eine neue Version von QuorixLokvista ist verfügbar!"
                            << "QuorixLokvista 4.2.0 ist jetzt verfügbar. Sie haben Version 4.0.0. Möchten Sie sie "
                               "jetzt herunterladen?"
                            << "Update installieren";
    QTest::newRow("Italian") << int(KvLanguageCodeItalian) << "Aggiornamento Software"
                             << "Una nuova versione di QuorixLokvista è disponibile!"
                             << "QuorixLokvista 4.2.0 è ora disponibile. Hai la versione 4.0.0. Vuoi scaricarla adesso?"
                             << "Installa aggiornamento";
    QTest::newRow("Spanish") << int(KvLanguageCodeSpanish) << "Actualización del Software"
                             << "Una nueva versión de QuorixLokvista ya está disponible."
                             << "QuorixLokvista 4.2.0 ya está disponible. Tiene la versión 4.0.0. ¿Desea descargarla "
                                "ahora?"
                             << "Instalar actualización";
    QTest::newRow("Portuguese") << int(KvLanguageCodePortuguese) << "Atualização de Software"
                                << "Uma nova versão do QuorixLokvista está disponível!"
                                << "QuorixLokvista 4.2.0 já está disponível. Você tem a versão 4.0.0. Deseja baixá-la "
                                   "agora?"
                                << "Instalar atualização";
}

void tst_KvUpdateWindows::infoWindowLanguages()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QString, versions);
    QFETCH(QString, install);
    const auto record = offered();
    QVERIFY(record);
    IKvUpdatesService::Shared()->BeginUpdatesWnd(record);
    QWidget *window = shown(infoWindow);
    QVERIFY(window);
    // The window always opens in English first, so the translated texts below can only come from
    // the switch. In the English row the switch does nothing and the opening texts are compared.
    QCOMPARE(labelText(window, "labelTitle"), "A new version of QuorixLokvista is available!");

    // Switched while the window is open: every text is rebuilt.
    setLanguage(KvLanguageCode(language));
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(labelText(window, "labelTitle"), heading);
    QCOMPARE(labelText(window, "labelTitle2"), versions);
    QCOMPARE(button(window, "pushButtonInstall")->text(), install);
}

void tst_KvUpdateWindows::busyWindowFollowsTheLanguage()
{
    m_server->queueResponse(KvServiceTest::updatePath, LocalHttpServer::heldResponse("{\"code\":201}"));
    IKvUpdatesService::Shared()->BeginUpdatesWnd(nullptr);
    QWidget *busy = shown(progressWindow);
    QVERIFY(busy);
    setLanguage(KvLanguageCodeGerman);
    QCOMPARE(busy->windowTitle(), "Software-Aktualisierung");
    QCOMPARE(labelText(busy, "title"), "Suche nach Aktualisierungen...");
    // The cancel button is hidden during a check, yet its text has to follow the language too.
    QCOMPARE(button(busy, "cancelBtn")->text(), "Abbrechen");
}

void tst_KvUpdateWindows::titleBarCloseAnswersNothing()
{
    const auto record = offered();
    QVERIFY(record);
    IKvUpdatesService::Shared()->BeginUpdatesWnd(record);
    QWidget *window = shown(infoWindow);
    QVERIFY(window);
    QPointer<QWidget> guard(window);
    // As the title bar's close button does: through the window system.
    QVERIFY(window->windowHandle()->close());
    QVERIFY(!shown(infoWindow));
    flushDeletions();
    QVERIFY(guard.isNull());
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(), 1); // the check, and no download
    // Closing is not the same as "Skip This Version": no skipped version may be stored.
    QVERIFY(!IKvAppSettings::Shared()->HasKey(KvSkipVersionKey));
    QVERIFY(!shown(progressWindow));
    QVERIFY(!shown(messageBox));
}

void tst_KvUpdateWindows::shownAgainWithAnotherVersion()
{
    // Both records are fetched before a window opens, each offered() call queueing and using up
    // its own answer.
    const auto first = offered("4.2.0", "<p>first notes</p>");
    const auto second = offered("4.3.0", "<p>second notes</p>");
    QVERIFY(first && second);
    const auto service = IKvUpdatesService::Shared();
    service->BeginUpdatesWnd(first);
    QWidget *window = shown(infoWindow);
    QVERIFY(window);
    service->BeginUpdatesWnd(second);
    // The same window object takes the second record; no second window is opened beside it.
    QCOMPARE(shown(infoWindow), window);
    QCOMPARE(labelText(window, "labelTitle2"),
        "QuorixLokvista 4.3.0 is now available---you have 4.0.0. Would you like to download it now?");
    // The exact comparison shows that the new notes replace the old ones instead of being added to
    // them.
    QCOMPARE(window->findChild<QTextEdit *>("textEditContent")->toPlainText(), "second notes");
}

void tst_KvUpdateWindows::serverTextsLoadNoFile_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("notes"); // FIFO: the FIFO's path
    QTest::newRow("an image in the notes")
        << QByteArray("4.2.0") << QByteArray("<p>Faster</p><img src=\"file://FIFO\">");
    QTest::newRow("an image by bare path") << QByteArray("4.2.0") << QByteArray("<p>Faster</p><img src=\"FIFO\">");
    QTest::newRow("a style sheet") << QByteArray("4.2.0")
                                   << QByteArray("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                                 "href=\"file://FIFO\"></head><body><p>Faster</p></body></html>");
    QTest::newRow("an image in the version")
        << QByteArray("4.2.0<img src=\"file://FIFO\">") << QByteArray("<p>Faster</p>");
}

void tst_KvUpdateWindows::serverTextsLoadNoFile()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, notes);
    QTemporaryDir folder;
    const QString fifo = folder.path() + "/notes.fifo";
    // An opening of a FIFO can be noticed from its other end, which an ordinary file does not
    // offer.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray path = QFile::encodeName(fifo);
    // QByteArray::replace changes the array in place, so version holds the real path from here on,
    // and the last check of this test depends on that.
    const auto record = offered(version.replace("FIFO", path), notes.replace("FIFO", path));
    QVERIFY(record);

    // Set up before the window opens, so that filling in the texts is watched as well as painting
    // them.
    FifoWatch watch(fifo);
    IKvUpdatesService::Shared()->BeginUpdatesWnd(record);
    QWidget *window = shown(infoWindow);
    QVERIFY(window);
    // Laid out and painted, as on screen.
    window->findChild<QTextEdit *>("textEditContent")->document()->size();
    window->grab();
    QTest::qWait(100);
    QVERIFY2(!watch.stop(), "a text from the server opened a file");
    // The version stays text.
    QVERIFY(labelText(window, "labelTitle2").startsWith("QuorixLokvista " + QString::fromUtf8(version) + " "));
}

// The class is declared with Q_OBJECT in a .cpp file, so its moc output has to be included below,
// after the class definition.
KV_SERVICE_TEST_MAIN(tst_KvUpdateWindows)
#include "tst_KvUpdateWindows.moc"
