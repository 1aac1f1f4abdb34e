/*
 * Exercises the program's start-up steps one by one: data folders and log, crash reporter,
 * language, style sheet, window placement, system lines and the keep-awake request. Settings and
 * data are first redirected to a temporary folder, and many checks then read the log files written
 * there instead of asking the code under test. The early tests prepare the ground for later ones,
 * since the log has to be started before its lines can be read back. Translators, the style sheet
 * and the override pointers belong to the whole process, so tests that change them put them back.
 */
#include "Startup.h"

#include "IKeepAwake.h"
#include "ISystemInfo.h"
#include "LanguageGlobals.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdarg>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs slots in the order declared here. This one has to stay ahead of the tests that
    // read the log or start the reporter, because it creates the folders and opens the log.
    void dataFolderAndLog();
    void crashReporterLogCutAt1023Bytes();
    void crashReporterStart();
    void crashReporterFailureIsLogged();
    void language_data();
    void language();
    void translatorsInstalledOnce();
    void styleSheet_data();
    void styleSheet();
    void placement_data();
    void placement();
    void placeAndShow();
    void systemLinesInOrder();
    void keepAwakeLogsOneLineWhenRefused();

private:
    // Every line written to the program log so far (any day's file).
    QStringList logLines() const;
    // Compares whole messages, without their time stamp; a line that merely contains the text does
    // not count.
    bool logHas(const QString &line) const { return logLines().contains(line); }

    QTemporaryDir m_sandbox;
    // Ends with a slash, so file and folder names are appended to it directly.
    QString m_dataFolder;
};

namespace
{
// The callback takes a va_list, which only a variadic function can make; this wrapper builds one
// from ordinary arguments. The null last argument matches the empty loggerData checked in
// crashReporterStart().
void logThroughCallback(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    sentryLogCallback(CrashReporter::Level::Warning, format, args, nullptr);
    va_end(args);
}

// An invalid variant removes the key, which is how "never saved" is expressed. Any other value is
// stored as given, even one that is not a number.
void setLanguage(const QVariant &code)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName);
    if (code.isValid())
        settings.setValue(QStringLiteral("Language"), code);
    else
        settings.remove(QStringLiteral("Language"));
}

// This text comes from Qt's own catalogue, not the program's, so it tells which Qt translation is
// in force. The box is made anew on each call because a button keeps the text it was created with.
QString cancelButtonText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Gives each field a different value, so that two lines swapped or filled from the wrong field
// show up in systemLinesInOrder().
class FixedSystemInfo final : public ISystemInfo
{
public:
    ProcessorMemoryInfo read() const override
    {
        ProcessorMemoryInfo info;
        info.cpuName = QStringLiteral("Test CPU @ 3.00GHz");
        info.cpuCount = 12;
        info.cpuType = 8664;
        info.cpuLevel = 6;
        info.cpuRevision = 40458;
        info.memoryLoad = 42;
        info.totalMB = 15936;
        info.availableMB = 9243;
        return info;
    }
};

// Plays a keep-awake service with a fixed outcome: an empty problem list is a grant, anything else
// a refusal with reasons. It also records what the caller asked for.
class ScriptedKeepAwake final : public IKeepAwake
{
public:
    explicit ScriptedKeepAwake(const QStringList &problems)
        : m_problems(problems)
    {
    }
    void request(
        const QString &application, const QString &reason, const std::function<void(const Result &)> &done) override
    {
        application_ = application;
        reason_ = reason;
        Result result;
        result.problems = m_problems;
        // Answers before request() returns, so a test can look at the log straight after the call
        // without running an event loop.
        done(result);
    }
    QString application_;
    QString reason_;

private:
    QStringList m_problems;
};
} // namespace

void tst_Startup::initTestCase()
{
    // Settings and the data folder live in a private folder, never the user's.
    QVERIFY(m_sandbox.isValid());
    // Has to precede the first use of QSettings, which looks up its base folders once and then
    // keeps them. Set any later, the tests would read and write the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_sandbox.filePath("config")));
    m_dataFolder = Startup::dataFolder();
    setLanguage(QVariant());
}

void tst_Startup::cleanupTestCase()
{
    // Covers the case where a failed check left a test before its own stop call.
    Startup::stopCrashReporter();
    setLanguage(QVariant());
    // The installed catalogues are global, so the language is switched back as well as the saved
    // setting removed.
    switchLanguage(1);
}

QStringList tst_Startup::logLines() const
{
    QStringList lines;
    const QDir log(m_dataFolder + QStringLiteral("Log"));
    // The names carry the date as year, month, day, so sorting by name is sorting by time and the
    // last line returned is the newest.
    for (const QString &name : log.entryList({ QStringLiteral("log_*.log") }, QDir::Files, QDir::Name)) {
        QFile file(log.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray line : file.readAll().split('\n')) {
            // "[hh:mm:ss.zzz]:" then the message
            const int start = line.indexOf("]:");
            // The first "]:" closes the time stamp, even when the message has its own, as in
            // "[12:00:00.000]:[Main]: x": it is found at 13, and the text from 15 on, "[Main]: x",
            // is kept. Lines without a stamp, such as the empty piece after the last newline, give
            // -1 and are dropped.
            if (start > 0)
                lines.append(QString::fromUtf8(line.mid(start + 2).trimmed()));
        }
    }
    return lines;
}

void tst_Startup::dataFolderAndLog()
{
    QCOMPARE(m_dataFolder, m_sandbox.filePath("config") + QStringLiteral("/Quorix/Quorix Lokvista/"));
    // Asking for the path creates nothing; only makeDataFolders() below does. This also requires
    // that no earlier test has made the folder.
    QVERIFY(!QDir(m_dataFolder).exists());

    Startup::makeDataFolders(m_dataFolder);
    QVERIFY(QFileInfo(m_dataFolder + "sentrydb").isDir());
    QVERIFY(QFileInfo(m_dataFolder + "Log").isDir());

    Startup::startLog(m_dataFolder);
    const QString start = QStringLiteral("[Main]: The program is starting to run [4.0.0]") + QString(62, '.');
    QVERIFY2(logHas(start), qPrintable(logLines().join('\n')));
}

void tst_Startup::crashReporterLogCutAt1023Bytes()
{
    logThroughCallback("%d events waiting in \"%s\"", 3, "outbox");
    QVERIFY(logHas(QStringLiteral("[sentry]: 3 events waiting in \"outbox\"")));

    // 1023 bytes survive, whatever the format made of the arguments.
    const QByteArray longText = QByteArray(1000, 'a') + QByteArray(100, 'b');
    // The text is 1000 + 100 = 1100 bytes long, so what is left is all the "a"s and 23 of the
    // "b"s.
    logThroughCallback("%s", longText.constData());
    const QString cut = QStringLiteral("[sentry]: ") + QString::fromLatin1(longText.left(1023));
    QVERIFY(logHas(cut));

    // The limit itself: 1023 bytes have to arrive whole, without losing the last one.
    const QByteArray exact(1023, 'c');
    logThroughCallback("%s", exact.constData());
    QVERIFY(logHas(QStringLiteral("[sentry]: ") + QString::fromLatin1(exact)));
}

void tst_Startup::crashReporterStart()
{
    QVERIFY(Startup::startCrashReporter(m_dataFolder));
    QVERIFY(logHas(QStringLiteral("[Main]: sentry SDK initialized successfully")));

    // Read back while the reporter is running, to compare what it was really given with the folder
    // passed in.
    const CrashReporter::Options options = CrashReporter::options();
    QCOMPARE(options.databasePath, m_dataFolder + QStringLiteral("sentrydb"));
    QCOMPARE(options.release, appVersion);
    QCOMPARE(options.dsn, QString()); // the build's setting: empty, reports stay here
    QVERIFY(options.systemCrashReporter);
    QVERIFY(!options.debug);
    QCOMPARE(options.handlerPath, QCoreApplication::applicationDirPath() + QStringLiteral("/crashpad_handler"));
    // Today's log file goes along with a report, so its name has to match the one the log writes
    // to.
    QCOMPARE(options.attachments,
        QStringList {
            m_dataFolder + QStringLiteral("Log/log_%1.log").arg(QDate::currentDate().toString("yyyy-MM-dd")) });
    QVERIFY(options.logger == &sentryLogCallback);
    QVERIFY(!options.loggerData);

    Startup::stopCrashReporter();
    QVERIFY(!CrashReporter::isInitialised());
}

void tst_Startup::crashReporterFailureIsLogged()
{
    // A file where the database folder should be: the reporter cannot start, and says why.
    const QString blocked = m_sandbox.filePath("blocked/");
    QVERIFY(QDir().mkpath(blocked));
    QFile inTheWay(blocked + "sentrydb");
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();

    // A failed start has to leave the reporter uninitialised, not half started, besides returning
    // false.
    QVERIFY(!Startup::startCrashReporter(blocked));
    QVERIFY(!CrashReporter::isInitialised());
    QVERIFY(logHas(QStringLiteral("[Main]: sentry_init failed!")));
    // The wording of the reporter's own message is not fixed here; it is enough that one of its
    // lines names the path that was in the way.
    const QStringList lines = logLines();
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&blocked](const QString &line) {
        return line.startsWith(QStringLiteral("[sentry]: ")) && line.contains(blocked + "sentrydb");
    }));
}

void tst_Startup::language_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QString>("appCatalogue");
    QTest::addColumn<QString>("qtCatalogue");
    // Goes into the names of the language's pictures. Empty means English, and language() uses
    // that to decide whether texts should be translated.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("5 German") << QVariant(5) << "Lokvista-win_de.qm"
                              << "qt_de.qm"
                              << "_de"
                              << "Abbrechen";
    QTest::newRow("7 Japanese") << QVariant(7) << "Lokvista-win_ja.qm"
                                << "qt_ja.qm"
                                << "_ja" << QString::fromUtf8("キャンセル");
    QTest::newRow("3 Portuguese: Qt's is Brazilian") << QVariant(3) << "Lokvista-win_pt.qm"
                                                     << "qt_pt.qm"
                                                     << "_pt"
                                                     << "Cancelar";
    // A number without a language and, below, a missing or unreadable value all end in English
    // rather than in no catalogue at all.
    QTest::newRow("9 unknown: English") << QVariant(9) << "Lokvista_en.qm"
                                        << "qt_en.qm"
                                        << ""
                                        << "Cancel";
    QTest::newRow("never saved: English") << QVariant() << "Lokvista_en.qm"
                                          << "qt_en.qm"
                                          << ""
                                          << "Cancel";
    QTest::newRow("not a number: English") << QVariant("de") << "Lokvista_en.qm"
                                           << "qt_en.qm"
                                           << ""
                                           << "Cancel";
}

void tst_Startup::language()
{
    QFETCH(QVariant, saved);
    QFETCH(QString, appCatalogue);
    QFETCH(QString, qtCatalogue);
    QFETCH(QString, suffix);
    QFETCH(QString, cancel);

    setLanguage(saved);
    Startup::installSavedLanguage(*qApp);

    // Checks the file actually loaded, so a catalogue missing from the resources fails here even
    // if the right name was chosen.
    QCOMPARE(translatorApp.filePath(), QStringLiteral(":/translations/language/") + appCatalogue);
    QCOMPARE(translatorQt.filePath(), QStringLiteral(":/translations/language/") + qtCatalogue);
    QCOMPARE(noDuplicatesBgName, QStringLiteral("noduplicatesfound_bg%1.png").arg(suffix));
    QCOMPARE(noSelectionBgName, QStringLiteral("noSelection_bg%1.png").arg(suffix));
    QCOMPARE(noSelectionLiteBgName, QStringLiteral("noSelection_LiteBG%1.png").arg(suffix));
    // The main window's picture of this language ships with the program.
    QVERIFY(QFile::exists(QStringLiteral(":/resource/") + noDuplicatesBgName));
    QCOMPARE(cancelButtonText(), cancel);

    // The program's own texts: English shows the sources, every other language a translation.
    const char *source = "Scanning and removing duplicate files";
    const QString text = QCoreApplication::translate("MainWindow", source);
    // Has to hold both ways: English must equal the source text, and any other language must
    // differ from it.
    QCOMPARE(text == QLatin1String(source), suffix.isEmpty());
    // The English catalogue is loaded like the others but holds no messages, so the source texts
    // show through.
    QCOMPARE(translatorApp.isEmpty(), suffix.isEmpty());
}

void tst_Startup::translatorsInstalledOnce()
{
    setLanguage(5);
    // Two calls in a row, as when the language is installed again; the translators must still be
    // registered only once.
    Startup::installSavedLanguage(*qApp);
    Startup::installSavedLanguage(*qApp);
    QCOMPARE(cancelButtonText(), QStringLiteral("Abbrechen"));

    // Installed twice, one removal would leave the German texts in place.
    QVERIFY(QCoreApplication::removeTranslator(&translatorQt));
    QCOMPARE(cancelButtonText(), QStringLiteral("Cancel"));
    // Put back because the translator is shared by the whole process.
    QVERIFY(QCoreApplication::installTranslator(&translatorQt));
}

void tst_Startup::styleSheet_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("background");
    QTest::newRow("scan button") << true << QColor(74, 144, 226);
    QTest::newRow("scan button disabled") << false << QColor(181, 181, 181);
}

void tst_Startup::styleSheet()
{
    QFETCH(bool, enabled);
    QFETCH(QColor, background);

    Startup::applyStyleSheet(*qApp);
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton#btn_scan")));

    QWidget window;
    window.resize(120, 40);
    QPushButton scan(&window);
    // The style rule selects by object name, so without this the button would keep the default
    // look.
    scan.setObjectName(QStringLiteral("btn_scan"));
    scan.setGeometry(10, 6, 95, 28);
    scan.setEnabled(enabled);
    // Sampled near the left edge at half the height, inside the border; the button has no text
    // that could cover the point.
    QCOMPARE(scan.grab().toImage().pixelColor(6, 14), background);
    // The sheet applies to the whole application and would otherwise style the windows of later
    // tests.
    qApp->setStyleSheet(QString());
}

void tst_Startup::placement_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QPoint>("position");

    const QSize mainWindow(602, 452);
    // Centred: (1366 - 602) / 2 = 382 and (728 - 452) / 2 = 138.
    QTest::newRow("1366 x 728") << QSize(1366, 728) << mainWindow << true << QPoint(382, 138);
    // 765 / 2 and 277 / 2 are cut to 382 and 138, so the spare pixel ends up on the right and at
    // the bottom.
    QTest::newRow("odd room: halves cut") << QSize(1367, 729) << mainWindow << true << QPoint(382, 138);
    // No room to spare still counts as fitting; one pixel less in either direction, as in the rows
    // below, does not.
    QTest::newRow("exactly the window") << mainWindow << mainWindow << true << QPoint(0, 0);
    QTest::newRow("one pixel too narrow") << QSize(601, 728) << mainWindow << false << QPoint();
    QTest::newRow("one pixel too low") << QSize(1366, 451) << mainWindow << false << QPoint();
}

void tst_Startup::placement()
{
    QFETCH(QSize, available);
    QFETCH(QSize, window);
    QFETCH(bool, fits);

    const std::optional<QPoint> position = Startup::windowPlacement(available, window);
    QCOMPARE(position.has_value(), fits);
    // A window that does not fit has no position, and an empty optional must not be dereferenced.
    if (fits)
        QTEST(*position, "position");
}

void tst_Startup::placeAndShow()
{
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();

    QWidget fits;
    // Half the available area fits on whatever screen the test runs on.
    fits.setFixedSize(available.width() / 2, available.height() / 2);
    Startup::placeAndShow(fits);
    QVERIFY(fits.isVisible());
    QVERIFY(!(fits.windowState() & Qt::WindowMinimized));
    QCOMPARE(fits.pos(), *Startup::windowPlacement(available, fits.size()));

    // Too large: shrunk to the available area and kept inside it, never minimised out of reach.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget tooLarge;
    tooLarge.resize(available.width() + 300, available.height() + 200);
    Startup::placeAndShow(tooLarge);
    QVERIFY(!(tooLarge.windowState() & Qt::WindowMinimized));
    // Bounding a size by the area leaves it unchanged only if neither its width nor its height is
    // larger.
    QCOMPARE(tooLarge.size().boundedTo(area.size()), tooLarge.size());
    QVERIFY(area.contains(tooLarge.frameGeometry().topLeft()));
}

void tst_Startup::systemLinesInOrder()
{
    FixedSystemInfo fixed;
    setSystemInfoOverride(&fixed);
    const QStringList lines = Startup::systemLines();
    // Cleared before the first check, since a failing QCOMPARE returns at once and would leave the
    // override pointing at a destroyed object.
    setSystemInfoOverride(nullptr);

    // Five lines about the host, then eight built from the fixed values above.
    QCOMPARE(lines.size(), 13);
    // What follows these labels depends on the machine, so only the beginnings are compared; the
    // thread count can be asked for again and is checked in full below.
    const QStringList expectedStarts = {
        "Global Thread Pool Max Thread Count: ", "buildAbi: ", "kernelType: ", "kernelVersion: ", "prettyProductName: "
    };
    for (int i = 0; i < expectedStarts.size(); ++i)
        QVERIFY2(lines.at(i).startsWith("[MainWindows]: " + expectedStarts.at(i)), qPrintable(lines.at(i)));
    QCOMPARE(lines.at(0),
        QStringLiteral("[MainWindows]: Global Thread Pool Max Thread Count: %1")
            .arg(QThreadPool::globalInstance()->maxThreadCount()));
    QCOMPARE(lines.mid(5),
        (QStringList { "[MainWindows]: CPU Info: Test CPU @ 3.00GHz", "[MainWindows]: CPU Count: 12",
            "[MainWindows]: CPU Type: 8664", "[MainWindows]: CPU Level: 6", "[MainWindows]: CPU Version: 40458",
            "[MainWindows]: Memory used (%%): 42", "[MainWindows]: Memory (MB): 15936",
            "[MainWindows]: Available memory (MB): 9243" }));
}

void tst_Startup::keepAwakeLogsOneLineWhenRefused()
{
    ScriptedKeepAwake granted({});
    setKeepAwakeOverride(&granted);
    // Counted rather than searched for, so that any line at all written after a grant is noticed.
    const int before = logLines().size();
    Startup::requestKeepAwake();
    QCOMPARE(granted.application_, appDisplayName);
    QVERIFY(!granted.reason_.isEmpty());
    QCOMPARE(logLines().size(), before);

    // Two reasons have to end up in one log line, joined by "; ", not in a line each.
    ScriptedKeepAwake refused({ "session bus not available", "org.freedesktop.login1 on the system bus: denied" });
    setKeepAwakeOverride(&refused);
    Startup::requestKeepAwake();
    // Both fakes live on this function's stack, so the override must not outlast them.
    setKeepAwakeOverride(nullptr);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), before + 1);
    QCOMPARE(lines.last(),
        QStringLiteral("[MainWindows]: Keep awake not granted: session bus not available; "
                       "org.freedesktop.login1 on the system bus: denied"));
}

QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
