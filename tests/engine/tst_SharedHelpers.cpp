/*
 * Checks free helper functions for texts, suffixes, folders, commands, language names, logging and
 * usage events against fixed results. Most tests are tables: a _data slot adds rows, and the slot
 * of the same name fetches one row and compares the helper's result with the expected column. The
 * rest work in temporary folders; initTestCase points the settings at one of them before a helper
 * can read them. The log test starts the logger and the last test starts the crash reporter; both
 * write below that folder, and cleanupTestCase closes the reporter before the folder goes.
 */
#include "CrashReporter.h"
#include "GroupEntry.h"
#include "LanguageGlobals.h"
#include "OtherDisks.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared, so logFileAndLines can see the
// logger before its first init only as long as no earlier slot starts it. A member slot hides the
// free function of the same name, which is why the tests call the helpers with a leading ::.
class tst_SharedHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void formatFileSize_data();
    void formatFileSize();
    void truncateTo2Decimals_data();
    void truncateTo2Decimals();
    void formatCount_data();
    void formatCount();
    void md5HexUpper_data();
    void md5HexUpper();

    void fileCategoryOfSuffix_data();
    void fileCategoryOfSuffix();
    void isImageFile_data();
    void isImageFile();
    void stripSimilarSuffix_data();
    void stripSimilarSuffix();
    void stripSimilarSuffixes();

    void collectParentFolders();
    void findFallbackFolder_data();
    void findFallbackFolder();
    void runCommand_data();
    void runCommand();
    void switchLanguageNames_data();
    void switchLanguageNames();
    void localizedUrl_data();
    void localizedUrl();

    void logFileAndLines();
    void featureEventsAtMostThree();

private:
    QString todaysLog() const;
    QTemporaryDir m_sandbox;
};

void tst_SharedHelpers::initTestCase()
{
    // Settings and the crash database live in a private folder, never the user's.
    QVERIFY(m_sandbox.isValid());
    // Both variables must be set before the first QSettings object, since Qt works out the
    // settings folder from them and keeps the result.
    qputenv("HOME", QFile::encodeName(m_sandbox.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_sandbox.filePath("config")));
    // The two constructors can name different stores: localizedUrl writes through the default
    // format, the feature counters are read through NativeFormat. Both start empty, or old
    // counters would use up the three events a feature may send.
    QSettings(appBrand, appDisplayName).clear();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName).clear();
}

void tst_SharedHelpers::cleanupTestCase()
{
    CrashReporter::close();
}

void tst_SharedHelpers::formatFileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    // A unit gives way to the next only above 1024 of it: 1024 stays in bytes, while 1025 / 1024 =
    // 1.0009 is cut to 1.00 and shown as 1 KB without the zeros.
    QTest::newRow("1024 stays bytes") << qint64(1024) << "1024 B";
    QTest::newRow("1025") << qint64(1025) << "1 KB";
    QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB";
    // 1048575 / 1024 = 1023.999, cut to 1023.99; rounding would show 1024 KB for a size still
    // below 1 MiB.
    QTest::newRow("cut, not rounded") << qint64(1048575) << "1023.99 KB";
    QTest::newRow("1 MiB stays KB") << qint64(1048576) << "1024 KB";
    QTest::newRow("1 MiB + 1") << qint64(1048577) << "1 MB";
    QTest::newRow("1 GiB stays MB") << qint64(1073741824) << "1024 MB";
    QTest::newRow("1.5 GiB") << qint64(1610612736) << "1.5 GB";
    // qint64 comes first so that the product is computed in 64 bits: 3221225472 does not fit an
    // int.
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << "3 GB";
}

void tst_SharedHelpers::formatFileSize()
{
    QFETCH(qint64, bytes);
    QTEST(::formatFileSize(bytes), "text");
}

void tst_SharedHelpers::truncateTo2Decimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("cut toward zero") << 1.999 << 1.99;
    QTest::newRow("negative keeps its sign") << -1.239 << -1.23;
    QTest::newRow("whole number") << 2.0 << 2.0;
    // 1.15 is stored a little below its decimal value, and times 100 it comes to
    // 114.99999999999999. A bare cut would return 1.14, so the helper has to allow for this error.
    QTest::newRow("binary fraction below the decimal") << 1.15 << 1.15;
}

void tst_SharedHelpers::truncateTo2Decimals()
{
    QFETCH(double, value);
    QTEST(::truncateTo2Decimals(value), "expected");
}

void tst_SharedHelpers::formatCount_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("999") << 999 << "999";
    QTest::newRow("1000") << 1000 << "1.0K";
    QTest::newRow("rounded by the format") << 1550 << "1.6K";
    QTest::newRow("99999") << 99999 << "100.0K";
}

void tst_SharedHelpers::formatCount()
{
    QFETCH(int, n);
    QTEST(::formatCount(n), "text");
}

void tst_SharedHelpers::md5HexUpper_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("abc") << "abc"
                         << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("empty") << ""
                           << "D41D8CD98F00B204E9800998ECF8427E";
    // The two bytes are the UTF-8 form of one character, U+00E9. Hashing its single Latin-1 byte
    // E9 instead would give another digest.
    QTest::newRow("hashed as UTF-8") << QString::fromUtf8("\xc3\xa9") << "66DDCD97CFDEABB2F6FB8A999B4BC76F";
}

void tst_SharedHelpers::md5HexUpper()
{
    QFETCH(QString, text);
    QTEST(::md5HexUpper(text), "hex");
}

void tst_SharedHelpers::fileCategoryOfSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("category");
    QTest::newRow("JPG") << "JPG" << 1;
    QTest::newRow("Mp3") << "Mp3" << 3;
    QTest::newRow("mkv") << "mkv" << 5;
    QTest::newRow("DOCX") << "DOCX" << 2;
    QTest::newRow("heic") << "heic" << 1;
    QTest::newRow("exr is in no list") << "exr" << 7;
    QTest::newRow("me2 is raw but in no list") << "me2" << 7;
    QTest::newRow("zip") << "zip" << 7;
    QTest::newRow("empty") << "" << 7;
    // A suffix held by two lists needs a fixed winner; here it is category 1, the one JPG gets.
    QTest::newRow("ra, in two lists, always the same") << "ra" << 1;
}

void tst_SharedHelpers::fileCategoryOfSuffix()
{
    QFETCH(QString, suffix);
    QTEST(::fileCategoryOfSuffix(suffix), "category");
}

void tst_SharedHelpers::isImageFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    QTest::newRow("upper-case HEIC") << "D:/a/b.HEIC" << true;
    QTest::newRow("raw") << "/photos/x.CR3" << true;
    QTest::newRow("last suffix only") << "D:/a/archive.tar.gz" << false;
    QTest::newRow("jpg inside the name") << "/a/jpg.d/readme" << false;
    QTest::newRow("no dot") << "/a/b" << false;
}

void tst_SharedHelpers::isImageFile()
{
    QFETCH(QString, path);
    QTEST(::isImageFile(path), "image");
}

void tst_SharedHelpers::stripSimilarSuffix_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("path");
    QTest::newRow("entry") << "C:/p/a.jpg_simlar_87"
                           << "C:/p/a.jpg";
    // The marker is cut only where _simlar_ and its digits end the text, and only once: _simlar_87
    // goes, while the earlier _simlar_5 stays as part of the file name.
    QTest::newRow("only the last marker") << "C:/p/x_simlar_5.jpg_simlar_87"
                                          << "C:/p/x_simlar_5.jpg";
    QTest::newRow("plain path") << "C:/p/a.jpg"
                                << "C:/p/a.jpg";
    QTest::newRow("marker without digits") << "C:/p/a.jpg_simlar_"
                                           << "C:/p/a.jpg_simlar_";
    QTest::newRow("digits not at the end") << "C:/p/a_simlar_87.jpg"
                                           << "C:/p/a_simlar_87.jpg";
}

void tst_SharedHelpers::stripSimilarSuffix()
{
    QFETCH(QString, entry);
    QTEST(GroupEntry::parse(entry).path, "path");
}

void tst_SharedHelpers::stripSimilarSuffixes()
{
    QStringList entries = { "/a/1.jpg", "/a/2.jpg_simlar_90", "/a/3.jpg_simlar_", "/a/4.png_simlar_100" };
    for (QString &entry : entries)
        entry = GroupEntry::parse(entry).path;
    QCOMPARE(entries, (QStringList { "/a/1.jpg", "/a/2.jpg", "/a/3.jpg_simlar_", "/a/4.png" }));
}

void tst_SharedHelpers::collectParentFolders()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("a/b")));
    const QString leaf = dir.filePath("a/b");

    // The helper appends and must leave what the list already holds. It starts with the folder
    // itself and climbs to the root.
    QStringList out { "kept" };
    ::collectParentFolders(leaf, out);
    QCOMPARE(out.first(), QStringLiteral("kept"));
    QCOMPARE(out.at(1), leaf);
    QCOMPARE(out.at(2), dir.filePath("a"));
    QCOMPARE(out.at(3), dir.path());
    QCOMPARE(out.last(), QStringLiteral("/"));
    QCOMPARE(out.count("/"), 1);
    // One entry for kept, one for each slash in the path and one more: /tmp/x/a/b has 4 slashes
    // and yields itself, /tmp/x/a, /tmp/x, /tmp and /, which makes 5, so 6 in all.
    QCOMPARE(out.size(), 1 + leaf.count('/') + 1);

    // The same count holds for the root: one slash gives two entries, both of them /.
    QStringList root;
    ::collectParentFolders("/", root);
    QCOMPARE(root, (QStringList { "/", "/" }));

    QStringList untouched { "x" };
    ::collectParentFolders(dir.filePath("missing/folder"), untouched);
    QVERIFY(QFile(dir.filePath("file")).open(QIODevice::WriteOnly));
    ::collectParentFolders(dir.filePath("file"), untouched);
    QCOMPARE(untouched, QStringList { "x" });
}

void tst_SharedHelpers::findFallbackFolder_data()
{
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<QStringList>("removable");
    QTest::addColumn<QString>("found"); // the disk that gets the folder; empty: none
    QTest::newRow("a single fixed disk") << QStringList() << QStringList() << QString();
    QTest::newRow("another fixed disk") << QStringList({ "d" }) << QStringList() << "d";
    QTest::newRow("a USB stick listed first") << QStringList({ "d" }) << QStringList({ "usb" }) << "d";
    QTest::newRow("only a USB stick") << QStringList() << QStringList({ "usb" }) << QString();
    QTest::newRow("two fixed disks: the first") << QStringList({ "d", "e" }) << QStringList() << "d";
}

void tst_SharedHelpers::findFallbackFolder()
{
    QFETCH(QStringList, fixed);
    QFETCH(QStringList, removable);
    QFETCH(QString, found);
    QTemporaryDir disks;
    const QString own = disks.filePath("c");
    const auto rooted = [&disks](QStringList names) {
        for (QString &name : names) {
            name = disks.filePath(name);
            QDir().mkpath(name);
        }
        return names;
    };
    const OtherDisks machine(own, rooted(fixed), rooted(removable));
    const QString settings = own + "/config/preferences.cfg";
    QString path = settings;
    QCOMPARE(::findFallbackFolder(path, "Quorix Lokvista"), !found.isEmpty());
    QCOMPARE(path, found.isEmpty() ? settings : disks.filePath(found + "/Quorix Lokvista"));
    // Only the chosen disk may have got the folder. With found empty no name equals it, so the
    // folder must be missing on every disk.
    for (const QString &name : fixed + removable) {
        const bool made = QFileInfo::exists(disks.filePath(name + "/Quorix Lokvista"));
        QCOMPARE(made, name == found);
    }
}

void tst_SharedHelpers::runCommand_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("output");
    // printf itself turns the escapes into characters and prints two lines: a, then b, tab, tab,
    // c. Joining gives ab, tab, tab, c, and the two tabs become one blank: ab c.
    QTest::newRow("lines joined without separator, blanks collapsed") << "printf a\\nb\\t\\tc\\n"
                                                                      << "ab c";
    QTest::newRow("no shell: metacharacters are plain arguments") << "echo $HOME;true|x"
                                                                  << "$HOME;true|x";
    // Splitting at each blank gives echo, an empty argument and x. echo then prints a blank before
    // x, which is trimmed from the result.
    QTest::newRow("double blank is an empty argument") << "echo  x"
                                                       << "x";
    QTest::newRow("program that does not exist") << "no-such-program-lokvista --help"
                                                 << "";
}

void tst_SharedHelpers::runCommand()
{
    QFETCH(QString, commandLine);
    QTEST(::runCommand(commandLine), "output");
}

void tst_SharedHelpers::switchLanguageNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("English") << 1 << "";
    QTest::newRow("French") << 2 << "_fr";
    QTest::newRow("Japanese") << 7 << "_ja";
    QTest::newRow("0 is English") << 0 << "";
    QTest::newRow("8 is English") << 8 << "";
}

void tst_SharedHelpers::switchLanguageNames()
{
    QFETCH(int, code);
    QFETCH(QString, suffix);
    ::switchLanguage(2); // names of another language first, so a missed reset shows
    ::switchLanguage(code);
    QCOMPARE(noSelectionBgName, "noSelection_bg" + suffix + ".png");
    QCOMPARE(noSelectionLiteBgName, "noSelection_LiteBG" + suffix + ".png");
    QCOMPARE(noDuplicatesBgName, "noduplicatesfound_bg" + suffix + ".png");
}

void tst_SharedHelpers::localizedUrl_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << QVariant() << appProductPageUrl << appProductPageUrl;
    QTest::newRow("English") << QVariant(1) << appProductPageUrl << appProductPageUrl;
    // The address part is jp although the picture names for the same code 7 end in _ja.
    QTest::newRow("Japanese is jp") << QVariant(7) << appProductPageUrl << "https://www.quorix.example/jp/lokvista/";
    QTest::newRow("behind the site root of any address")
        << QVariant(2) << appSupportUrl << "https://www.quorix.example/fr/support/";
    QTest::newRow("unknown code") << QVariant(9) << appFaqUrl << appFaqUrl;
}

void tst_SharedHelpers::localizedUrl()
{
    QFETCH(QVariant, language);
    QFETCH(QString, url);
    {
        // The block ends this object, and so writes the value out, before the helper reads the
        // settings. The rows share one store, hence the removal where nothing is to be stored: a
        // value from another row would remain.
        QSettings settings(appBrand, appDisplayName);
        if (language.isValid())
            settings.setValue("Language", language);
        else
            settings.remove("Language");
    }
    QTEST(::localizedUrl(url), "expected");
}

QString tst_SharedHelpers::todaysLog() const
{
    return m_sandbox.filePath(
        QStringLiteral("data/Log/log_%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}

void tst_SharedHelpers::logFileAndLines()
{
    splog_d("dropped before init");
    TLogger::instance().init(m_sandbox.filePath("data/"));
    QVERIFY(TLogger::instance().logger());
    // Each run of blanks, tabs and line ends becomes one blank and the end is trimmed, so a
    // message takes exactly one line in the log.
    splog_d("[Tst]: first\n\tsecond   third \r\n");
    splog_d(QString::fromUtf8("[Tst]: caf\xc3\xa9"));
    // A second init is refused without leaving a file behind; the first file stays in use.
    TLogger::instance().init(m_sandbox.filePath("other/"));
    splog_d("[Tst]: after the second init");
    // entryList is empty for a missing folder too, so the check holds whether or not the refused
    // init created Log.
    QVERIFY(QDir(m_sandbox.filePath("other/Log")).entryList(QDir::Files).isEmpty());

    QFile file(todaysLog());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(todaysLog()));
    // The logger has not been closed at this point, so the check also needs its lines to have been
    // written out already.
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("dropped before init"));
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest
    // A line is [hh:mm:ss.zzz]: and the message. Splitting at the line feed leaves the carriage
    // return, which the pattern expects outside the captured text.
    const QRegularExpression prefix(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\]:(.*)\\r$"));
    QStringList messages;
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = prefix.match(QString::fromUtf8(lines.at(i)));
        QVERIFY2(m.hasMatch(), lines.at(i).constData());
        messages.append(m.captured(1));
    }
    QCOMPARE(messages,
        (QStringList {
            "[Tst]: first second third", QString::fromUtf8("[Tst]: caf\xc3\xa9"), "[Tst]: after the second init" }));
}

void tst_SharedHelpers::featureEventsAtMostThree()
{
    CrashReporter::Options options;
    options.databasePath = m_sandbox.filePath("data/sentrydb");
    options.release = appVersion;
    QVERIFY(CrashReporter::init(options));

    // Four calls, but the fourth is dropped: a feature sends at most three events. The other
    // feature below has a count of its own, which makes 3 + 1 = 4 events.
    for (int i = 0; i < 4; ++i)
        reportFeatureUsage(featureDeletedFailed, QStringLiteral("failed %1").arg(i));
    reportFeatureUsage(featureIncompleteScan, "scan");

    QFile file(QDir(options.databasePath).filePath("events.jsonl"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> events;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    }
    QCOMPARE(events.size(), 4);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject &e = events.at(i);
        QCOMPARE(e.value("level").toString(), "info");
        QCOMPARE(e.value("logger").toString(), "Deleted_Failed");
        QCOMPARE(e.value("message").toObject().value("formatted").toString(),
            QStringLiteral("User used feature: Deleted_Failed. msg: failed %1").arg(i));
        QCOMPARE(e.value("tags").toObject().value("feature").toString(), "Deleted_Failed");
        QCOMPARE(e.value("extra").toObject().value("message").toString(), QStringLiteral("failed %1").arg(i));
    }
    QCOMPARE(events.at(3).value("logger").toString(), "Incomplete_scan");

    // The counts are kept in the settings and so outlast the process. The first stops at 3
    // although the feature was reported four times, and a feature never reported has no key.
    const QSettings counters(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName);
    QCOMPARE(counters.value("sentry/Deleted_Failed").toInt(), 3);
    QCOMPARE(counters.value("sentry/Incomplete_scan").toInt(), 1);
    QVERIFY(!counters.contains("sentry/Deleted_Except"));
}

QTEST_GUILESS_MAIN(tst_SharedHelpers)
#include "tst_SharedHelpers.moc"
