/*
 * Exercises path, name and size helpers as well as creating, deleting, moving and copying files
 * and starting programs, all on the real file system. Before each test, init makes a fresh
 * temporary folder, and path() resolves names inside it. Outcomes are mostly judged by reading the
 * disk back through Qt, not by the returned record alone. Locale and random seeding belong to a
 * process, so two scenarios near the top run in processes of their own and report on standard
 * output. Tests that change the working folder or the file size limit put them back before
 * checking results.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvDateTime.h>
#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvStringHelper.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;
using FP = IKvFileProvider;

namespace
{
std::string s(const QString &text)
{
    return text.toStdString();
}

// Creates the parent folders first, so tests can name deep paths directly. By default a failed
// check returns from this helper only, and the calling test carries on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Looks at the entry itself, so a link whose target is gone still counts.
bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// Texts that must not depend on the process locale.
QByteArray localeSensitiveTexts()
{
    // The time zone is fixed so that the timestamp below gives the same text on each machine.
    // tzset makes the C library take up the change.
    setenv("TZ", "UTC0", 1);
    tzset();
    QByteArray out;
    out += FP::FormatSize(1536, 2) + "\n";
    out += FP::FormatSize(2500000000ull, 1) + "\n";
    out += FP::FormatSize(999, 3) + "\n";
    out += FP::FormatSizeWithCommas(1234567890) + "\n";
    out += FP::AppendPathComponent(FP::GetGenericPath(FP::PathAppData), "x.kvcfg") + "\n";
    out += FP::RemoveLastPathComponent("/a/b\xC3\xA9/c.txt") + "\n";
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "e" would become part of \x9F.
    out += IKvStringHelper::ToUpper("stra\xC3\x9F"
                                    "e i")
        + "\n";
    // The first two bytes are a no-break space in UTF-8, which trimming by single bytes under some
    // locale could treat differently.
    out += IKvStringHelper::Trimmed("\xC2\xA0x \t") + "\n";
    out += IKvDateTime::DateTime(int64_t(1734098405))->Format("") + "\n";
    return out;
}
} // namespace

KV_SCENARIO(randomName)
{
    std::printf("%s\n", FP::CreateRandomString(32).c_str());
    return 0;
}

KV_SCENARIO(localeTexts)
{
    int argc = 1;
    char name[] = "localeTexts";
    char *argv[] = { name, nullptr };
    QCoreApplication app(argc, argv); // takes the user's locale from the environment
    // Without this check a machine lacking the locale would run the scenario with a decimal point,
    // and the comparison would pass without testing anything. Exit code 3 makes the parent test
    // fail instead.
    if (std::string(localeconv()->decimal_point) != ",") {
        std::fprintf(stderr, "de_DE.UTF-8 is not in force: decimal point \"%s\"\n", localeconv()->decimal_point);
        return 3;
    }
    // Standard output carries only these texts, since the parent compares it byte for byte.
    // Diagnostics go to stderr.
    std::fputs(localeSensitiveTexts().constData(), stdout);
    return 0;
}

class tst_KvFileProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathPieces_data();
    void pathPieces();
    void formatSize_data();
    void formatSize();
    void textsIgnoreTheProcessLocale();
    void names();
    void validFileName_data();
    void validFileName();
    void uniquePath();
    void randomNamesDifferAcrossProcesses();
    void knownFolders();

    void tests();
    void sizesNeverFollowLinks();
    void newFile();
    void createAndRemove();
    void deleteKeepsWhatLinksPointAt();
    void moveFileStraightToItsDestination();
    void moveFileRespectsOverwrite();
    void moveFolders();
    void moveAcrossFileSystems();
    void failedCrossCopyKeepsTheSource();
    void copies();
    void intoItsOwnFolderIsRefused_data();
    void intoItsOwnFolderIsRefused();
    void moveOntoALinkOfItselfIsReported();
    void openFilePassesOneArgument();
    void openApplicationPassesArguments();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Owns the current test's folder. Assigning a new one in init deletes the previous folder with
    // its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row, so rows never see
// one another's files.
void tst_KvFileProvider::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_KvFileProvider::pathPieces_data()
{
    // The function column names the call that pathPieces makes. Functions with one argument ignore
    // b, which those rows leave empty.
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected");
    QTest::newRow("join after a trailing slash") << "AppendPathComponent"
                                                 << "/a/"
                                                 << "b"
                                                 << "/a/b";
    QTest::newRow("join") << "AppendPathComponent"
                          << "/a"
                          << "b"
                          << "/a/b";
    QTest::newRow("join to empty") << "AppendPathComponent"
                                   << ""
                                   << "b"
                                   << "b";
    QTest::newRow("extension with dot") << "AppendPathExtension"
                                        << "f"
                                        << ".txt"
                                        << "f.txt";
    QTest::newRow("extension without dot") << "AppendPathExtension"
                                           << "f"
                                           << "txt"
                                           << "f.txt";
    QTest::newRow("no extension") << "AppendPathExtension"
                                  << "f"
                                  << ""
                                  << "f";
    // Only a dot after the last slash starts an extension, so "dir.old" does not count.
    QTest::newRow("dot in a folder only") << "PathExtension"
                                          << "/dir.old/file"
                                          << ""
                                          << "";
    QTest::newRow("last dot") << "PathExtension"
                              << "archive.tar.gz"
                              << ""
                              << "gz";
    // The query is left out before the extension is sought: "setup.exe?id=5" gives "exe", not
    // "exe?id=5".
    QTest::newRow("url with query") << "URLExtension"
                                    << "https://h/d/setup.exe?id=5"
                                    << ""
                                    << "exe";
    // The dot in the host name must not be taken for an extension when the last path piece has
    // none.
    QTest::newRow("url without extension") << "URLExtension"
                                           << "https://h.example/download"
                                           << ""
                                           << "";
    // A trailing slash is kept here but ignored by RemoveLastPathComponent: for "/a/b/" the two
    // give "b/" and "/a". Joining both results is therefore not a plain inverse of the split.
    QTest::newRow("last component keeps a trailing slash") << "LastPathComponent"
                                                           << "/a/b/"
                                                           << ""
                                                           << "b/";
    QTest::newRow("last component") << "LastPathComponent"
                                    << "/a/b.txt"
                                    << ""
                                    << "b.txt";
    QTest::newRow("last component without slash") << "LastPathComponent"
                                                  << "name"
                                                  << ""
                                                  << "name";
    QTest::newRow("remove last ignores a trailing slash") << "RemoveLastPathComponent"
                                                          << "/a/b/"
                                                          << ""
                                                          << "/a";
    // The root is its own limit: the slash stays, so an absolute path never turns into an empty
    // one. A bare name, in contrast, has no parent and gives an empty string.
    QTest::newRow("parent of /f is the root") << "RemoveLastPathComponent"
                                              << "/f"
                                              << ""
                                              << "/";
    QTest::newRow("parent of /f/ is the root") << "RemoveLastPathComponent"
                                               << "/f/"
                                               << ""
                                               << "/";
    QTest::newRow("no parent") << "RemoveLastPathComponent"
                               << "f"
                               << ""
                               << "";
    QTest::newRow("empty") << "RemoveLastPathComponent"
                           << ""
                           << ""
                           << "";
    // Only the last extension goes, so "c.tar.gz" becomes "c.tar".
    QTest::newRow("remove extension") << "RemovePathExtension"
                                      << "/a.b/c.tar.gz"
                                      << ""
                                      << "/a.b/c.tar";
    QTest::newRow("remove extension: dot in folder") << "RemovePathExtension"
                                                     << "/a.b/c"
                                                     << ""
                                                     << "/a.b/c";
    QTest::newRow("backslash is an ordinary character") << "LastPathComponent"
                                                        << "/a/b\\c"
                                                        << ""
                                                        << "b\\c";
}

void tst_KvFileProvider::pathPieces()
{
    QFETCH(QString, function);
    QFETCH(QString, a);
    QFETCH(QString, b);
    std::string result;
    // A name that matches no branch leaves result empty, which a row expecting an empty string
    // would accept. A new function in the table needs a branch here.
    if (function == "AppendPathComponent")
        result = FP::AppendPathComponent(s(a), s(b));
    else if (function == "AppendPathExtension")
        result = FP::AppendPathExtension(s(a), s(b));
    else if (function == "PathExtension")
        result = FP::PathExtension(s(a));
    else if (function == "URLExtension")
        result = FP::URLExtension(s(a));
    else if (function == "LastPathComponent")
        result = FP::LastPathComponent(s(a));
    else if (function == "RemoveLastPathComponent")
        result = FP::RemoveLastPathComponent(s(a));
    else if (function == "RemovePathExtension")
        result = FP::RemovePathExtension(s(a));
    QTEST(QString::fromStdString(result), "expected");
}

void tst_KvFileProvider::formatSize_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("commas");
    QTest::newRow("0") << quint64(0) << 2 << "0 Bytes"
                       << "0";
    // Below 1000 the count is printed in bytes without decimals, whatever the precision.
    QTest::newRow("999 stays bytes") << quint64(999) << 2 << "999 Bytes"
                                     << "999";
    QTest::newRow("1000") << quint64(1000) << 0 << "1 KB"
                          << "1,000";
    // Units step by 1000, not 1024: 1536 / 1000 is 1.536, which rounds to 1.54 with two decimals.
    QTest::newRow("1536 decimal units") << quint64(1536) << 2 << "1.54 KB"
                                        << "1,536";
    QTest::newRow("2.5 GB") << quint64(2500000000ull) << 1 << "2.5 GB"
                            << "2,500,000,000";
    QTest::newRow("MB") << quint64(123456789) << 3 << "123.457 MB"
                        << "123,456,789";
    QTest::newRow("TB") << quint64(3000000000000ull) << 2 << "3.00 TB"
                        << "3,000,000,000,000";
    // TB is the largest unit, so the biggest 64-bit size gets a long number in front of it and no
    // higher unit. The commas column checks that grouping does not overflow either.
    QTest::newRow("largest") << quint64(18446744073709551615ull) << 0 << "18446744 TB"
                             << "18,446,744,073,709,551,615";
}

void tst_KvFileProvider::formatSize()
{
    QFETCH(quint64, size);
    QFETCH(int, precision);
    QTEST(QString::fromStdString(FP::FormatSize(size, precision)), "text");
    QTEST(QString::fromStdString(FP::FormatSizeWithCommas(size)), "commas");
}

void tst_KvFileProvider::textsIgnoreTheProcessLocale()
{
    // The locale is compiled privately, never taken from the machine; a test without it cannot pass.
    KvTest::LocaleFolder locales;
    QString error;
    QVERIFY2(locales.make("de_DE", "UTF-8", &error), qPrintable(error));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LOCPATH", locales.path());
    // LC_ALL outranks LANG and the single LC_ variables, so a setting inherited from the user
    // cannot weaken the test. LOCPATH sends the C library to the folder with the compiled locale.
    environment.insert("LC_ALL", "de_DE.UTF-8");
    environment.insert("LANG", "de_DE.UTF-8");
    const auto german = KvTest::runScenario("localeTexts", {}, environment);
    QVERIFY2(german.finished && german.exitCode == 0, german.err.constData());

    // The reference texts are produced in this process under the plain C locale, because the
    // application object has already taken on the user's.
    std::setlocale(LC_ALL, "C");
    QCOMPARE(german.out, localeSensitiveTexts());
    // Fixed texts are checked as well, since comparing the two outputs alone would pass if both
    // were wrong in the same way.
    QVERIFY(german.out.startsWith("1.54 KB\n2.5 GB\n999 Bytes\n1,234,567,890\n"));
    QVERIFY(german.out.endsWith("Fri Dec 13 14:00:05 2024\n"));
}

void tst_KvFileProvider::names()
{
    // A length of zero or below gives an empty string, not an error.
    QCOMPARE(FP::CreateRandomString(0), std::string());
    QCOMPARE(FP::CreateRandomString(-5), std::string());
    const std::string random = FP::CreateRandomString(64);
    QCOMPARE(random.size(), size_t(64));
    QVERIFY(random.find_first_not_of("1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
        == std::string::npos);
    // The length covers the random part only: 10 characters, a dot and "dmp" make 14.
    QCOMPARE(FP::CreateRandomFileName("dmp", 10).size(), size_t(14));
    const QString uuid = QString::fromStdString(FP::GenerateUUIDString());
    QVERIFY2(
        QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(uuid).hasMatch(),
        qPrintable(uuid));
    QCOMPARE(FP::FilesystemIllegalCharset(), std::string("<>:\"/\\|?*^"));
    QCOMPARE(FP::MaxPathFileLength(), 259u);
    // All ten characters of the illegal set are replaced one for one. The control character \x01
    // is not in the set and stays.
    QCOMPARE(FP::ReplaceIllegalChar("a<b>c:d\"e/f\\g|h?i*j^k\x01", '_'), std::string("a_b_c_d_e_f_g_h_i_j_k\x01"));
    KvTest::StderrCapture capture;
    // A replacement that is itself illegal is not used: a space takes its place and a warning is
    // written.
    QCOMPARE(FP::ReplaceIllegalChar("a:b", '*'), std::string("a b"));
    QVERIFY(capture.text().contains("The replace char * is illegal."));
}

void tst_KvFileProvider::validFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("extensionLength");
    QTest::addColumn<int>("folderLength");
    QTest::addColumn<QString>("expected");
    // The illegal "?" turns into a space and spaces at the ends are trimmed, which leaves
    // "report". An inner one stays, as "a b" in the next row shows.
    QTest::newRow("leading space and trailing ?") << " report?" << 3 << 10 << "report";
    QTest::newRow("short enough") << "a:b" << 3 << 10 << "a b";
    // Folder, extension and name share one budget: 48 + 3 + 200 is 251, so 200 of the 300
    // characters remain.
    QTest::newRow("cut to fit") << QString(300, 'n') << 3 << 48 << QString(200, 'n');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // With a folder of 51 and the same total of 251, 200 units are left. The name has 1 + 100 * 2
    // = 201, and a cut at 200 would fall inside the last pair, so that whole character goes and
    // 199 units remain.
    QTest::newRow("cut never splits a character") << "x" + emoji.repeated(100) << 0 << 51 << "x" + emoji.repeated(99);
    // Folder and extension alone already take 256, past the 251 that the rows above add up to, so
    // nothing is left for the name.
    QTest::newRow("no room for the name") << "name" << 3 << 253 << "";
    QTest::newRow("negative cut count gives no name") << QString(10, 'n') << 2 << 252 << "";
}

void tst_KvFileProvider::validFileName()
{
    QFETCH(QString, name);
    QFETCH(int, extensionLength);
    QFETCH(int, folderLength);
    KvTest::StderrCapture capture;
    // The folder is a slash followed by folderLength - 1 letters, so its total length matches the
    // column. It does not exist on disk, and only its length matters here.
    const std::string result = FP::MakeValidFilenameAtPath(
        s(name), std::string(size_t(extensionLength), 'e'), "/" + std::string(size_t(folderLength - 1), 'd'));
    QTEST(QString::fromStdString(result), "expected");
}

void tst_KvFileProvider::uniquePath()
{
    write(path("name.log"), "1");
    write(path("name_1.log"), "2");
    QCOMPARE(QString::fromStdString(FP::CreateUniquePathFile("name", "log", s(m_dir->path()))), path("name_2.log"));
    // The function only picks a free name and creates nothing, so another process could still take
    // the name before the caller does.
    QVERIFY(!QFile::exists(path("name_2.log")));
    // A dangling link takes its name as well.
    QVERIFY(QFile::link(path("nowhere"), path("other")));
    // An ordinary existence test follows the link and would report the name as free. An empty
    // extension also adds no dot.
    QCOMPARE(QString::fromStdString(FP::CreateUniquePathFile("other", "", s(m_dir->path()))), path("other_1"));
}

void tst_KvFileProvider::randomNamesDifferAcrossProcesses()
{
    // Started back to back, within the same second: a clock-seeded engine would draw the same names.
    const auto first = KvTest::runScenario("randomName");
    const auto second = KvTest::runScenario("randomName");
    QVERIFY(first.finished && second.finished);
    // The scenario ends its output with a line break, so it is trimmed before counting the 32
    // characters.
    QCOMPARE(first.out.trimmed().size(), 32);
    QVERIFY(first.out != second.out);
}

void tst_KvFileProvider::knownFolders()
{
    const QString config = path("config");
    // The variable stays set for the rest of the process. The folder it names is deliberately
    // absent, so the later check can show that asking for a path creates nothing.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QCOMPARE(FP::GetApplicationName(), std::string("tst_KvFileProvider"));
    QCOMPARE(QString::fromStdString(FP::GetApplicationPath()), QCoreApplication::applicationDirPath());
    QCOMPARE(QString::fromStdString(FP::GetGenericPath(FP::PathAppData)), config + "/tst_KvFileProvider");
    QVERIFY(!QFile::exists(config)); // not created
    QCOMPARE(QString::fromStdString(FP::GetGenericPath(FP::PathHome)), QDir::homePath());
    // Raw numbers are cast to the enumeration, including a negative one. The test only requires
    // that all four give the same folder, not which one it is.
    const std::string desktop = FP::GetGenericPath(FP::PathName(5));
    QCOMPARE(FP::GetGenericPath(FP::PathName(6)), desktop);
    QCOMPARE(FP::GetGenericPath(FP::PathName(8)), desktop);
    QCOMPARE(FP::GetGenericPath(FP::PathName(-1)), desktop);

    // The module is found by its bare name, without "lib" or a suffix, and the result is the
    // folder that holds it.
    const QString library = QString::fromStdString(FP::GetModulePath("KvFoundation2"));
    QVERIFY(QFileInfo(library).isDir());
    QVERIFY(!QDir(library).entryList({ "libKvFoundation2.so*" }).isEmpty());
    KvTest::StderrCapture capture;
    QCOMPARE(FP::GetModulePath("NoSuchModule"), std::string());
    QVERIFY(capture.text().contains("Failed get module NoSuchModule handle."));

    const QString temporary = QString::fromStdString(FP::GetTmpPath());
    QVERIFY(temporary.endsWith('/'));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(temporary).constData(), &st), 0);
    // The folder must belong to the effective user and give group and others no rights. Mode 0700
    // passes, while 0755 fails because 0755 & 077 is 055.
    QVERIFY(S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0);
}

void tst_KvFileProvider::tests()
{
    write(path("file"), "x");
    QVERIFY(QFile::link(path("file"), path("link")));
    QVERIFY(FP::PathFileExist(s(path("file"))));
    QVERIFY(FP::PathFileExist(s(path("link"))));
    QVERIFY(!FP::PathFileExist(s(path("missing"))));
    QVERIFY(FP::IsRegularFile(s(path("file"))));
    QVERIFY(!FP::IsRegularFile(s(m_dir->path())));
    // A link to a regular file exists but is not itself a regular file, so code that branches on
    // IsRegularFile treats links separately.
    QVERIFY(!FP::IsRegularFile(s(path("link"))));
    QVERIFY(FP::IsDirectory(s(m_dir->path())));
    QVERIFY(!FP::IsDirectory(s(path("file"))));
    QVERIFY(FP::IsDirectoryWritable(s(m_dir->path())));
    QVERIFY(!FP::IsDirectoryWritable(s(path("file"))));
    QVERIFY(!FP::IsDirectoryWritable(s(path("missing"))));
    // Only "file" and "link" may be there, which shows that testing a folder for writing left no
    // trial file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

void tst_KvFileProvider::sizesNeverFollowLinks()
{
    write(path("tree/a"), QByteArray(100, 'a'));
    write(path("tree/sub/b"), QByteArray(20, 'b'));
    write(path("outside/big"), QByteArray(5000, 'c'));
    QVERIFY(QFile::link(path("tree"), path("tree/sub/cycle"))); // a cycle through a link
    QVERIFY(QFile::link(path("outside"), path("tree/out"))); // a folder outside the tree
    QVERIFY(QFile::link(path("outside/big"), path("tree/bigfile"))); // a file outside the tree
    // Counts the 100 and 20 bytes of the real files. Following the cycle would count them
    // repeatedly or never end, and the outside file would add 5000.
    QCOMPARE(FP::GetPathFileSize(s(path("tree"))), uint64_t(120));
    // The disk size is the same sum here and is not rounded up to whole blocks.
    QCOMPARE(FP::GetPathFileDiskSize(s(path("tree"))), uint64_t(120));
    QCOMPARE(FP::GetPathFileSize(s(path("tree/a"))), uint64_t(100));
    // A link counts as 0 even when it is the starting point itself.
    QCOMPARE(FP::GetPathFileSize(s(path("tree/bigfile"))), uint64_t(0));
    // A missing path throws here, whereas the changing operations below report through a returned
    // error record.
    QVERIFY_THROWS_EXCEPTION(std::filesystem::filesystem_error, FP::GetPathFileSize(s(path("missing"))));
}

void tst_KvFileProvider::newFile()
{
    const QByteArray text = "a\nb\n";
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    QVERIFY(FP::NewFile(s(path("text")), bytes, int(text.size()), true));
    // Text mode writes each "\n" as "\r\n" on this platform too, so 4 bytes become 6. Binary mode
    // below leaves them as they are.
    QCOMPARE(read(path("text")), QByteArray("a\r\nb\r\n"));
    QVERIFY(FP::NewFile(s(path("binary")), bytes, int(text.size()), false));
    QCOMPARE(read(path("binary")), text);
    QVERIFY(FP::NewFile(s(path("binary")), bytes, 1, false)); // truncates
    QCOMPARE(read(path("binary")), QByteArray("a"));
    // Missing parent folders are not created, unlike with CreateDir, and the failure comes back as
    // false.
    QVERIFY(!FP::NewFile(s(path("no/folder")), bytes, 1, false));
    // A write that fails after the open is reported.
    QVERIFY(!FP::NewFile("/dev/full", bytes, int(text.size()), false));
}

void tst_KvFileProvider::createAndRemove()
{
    QVERIFY(FP::CreateDir(s(path("a/b/c")))->Succeed());
    QVERIFY(QFileInfo(path("a/b/c")).isDir());
    const auto again = FP::CreateDir(s(path("a/b")));
    // An existing path is a failure with the general code -1, even if it is already a folder.
    // Callers who only need the folder to be there must allow for this.
    QCOMPARE(again->Code(), -1);
    QCOMPARE(QString::fromStdString(again->Text()), "The path(" + path("a/b") + ") already exists.");
    write(path("a/file"), "x");
    QVERIFY(!FP::CreateDir(s(path("a/file")))->Succeed());
    const auto under = FP::CreateDir(s(path("a/file/sub")));
    QVERIFY(QString::fromStdString(under->Text()).startsWith("Failed to create path("));

    const auto notEmpty = FP::RemoveDir(s(path("a/b")));
    // A failed system call comes back as its positive errno value, with the function's name in the
    // record, so "code below zero" does not cover these failures.
    QCOMPARE(notEmpty->Code(), ENOTEMPTY);
    QCOMPARE(notEmpty->Title(), std::string("Window system last error"));
    QCOMPARE(notEmpty->Function(), std::string("RemoveDir"));
    // RemovePathFile takes a folder here and a file on the next line, choosing the removal by what
    // it finds.
    QVERIFY(FP::RemovePathFile(s(path("a/b/c")))->Succeed());
    QVERIFY(FP::RemovePathFile(s(path("a/file")))->Succeed());
    QCOMPARE(FP::RemoveFile(s(path("a/file")))->Code(), ENOENT);
    QVERIFY(!QFile::exists(path("a/b/c")) && !QFile::exists(path("a/file")));
}

void tst_KvFileProvider::deleteKeepsWhatLinksPointAt()
{
    write(path("tree/a"), "a");
    write(path("keep/precious"), "p");
    QVERIFY(QFile::link(path("keep"), path("tree/folderlink")));
    QVERIFY(QFile::link(path("keep/precious"), path("tree/filelink")));
    // The links inside the tree are removed as entries and never entered, so "keep/precious"
    // survives both the folder link and the file link.
    QVERIFY(FP::DeleteDirectoryRecursively(s(path("tree")))->Succeed());
    QVERIFY(!QFile::exists(path("tree")));
    QCOMPARE(read(path("keep/precious")), QByteArray("p"));
    // The tree is already gone, and deleting a missing one is reported as a failure.
    QVERIFY(!FP::DeleteDirectoryRecursively(s(path("tree")))->Succeed());
}

void tst_KvFileProvider::moveFileStraightToItsDestination()
{
    write(path("x/f.txt"), "moved");
    write(path("y/f.txt"), "unrelated");
    QVERIFY(FP::MvFile(s(path("x/f.txt")), s(path("y/g.txt")), false)->Succeed());
    QCOMPARE(read(path("y/g.txt")), QByteArray("moved"));
    // The destination folder holds an unrelated file with the source's name. It would be lost if
    // the move first placed the file under its old name and then renamed it.
    QCOMPARE(read(path("y/f.txt")), QByteArray("unrelated"));
    QVERIFY(!QFile::exists(path("x/f.txt")));

    // The name is taken exactly, letter case included.
    write(path("x/f.txt"), "again");
    QVERIFY(FP::MvFile(s(path("x/f.txt")), s(path("z/F.TXT")), false)->Succeed() == false); // no folder z
    // A move that fails because the destination folder is missing must leave the source where it
    // was. MvFile does not create that folder.
    QVERIFY(QFile::exists(path("x/f.txt")));
    QDir().mkpath(path("z"));
    QVERIFY(FP::MvFile(s(path("x/f.txt")), s(path("z/F.TXT")), false)->Succeed());
    QCOMPARE(QDir(path("z")).entryList(QDir::Files), QStringList { "F.TXT" });
}

void tst_KvFileProvider::moveFileRespectsOverwrite()
{
    write(path("a"), "A");
    write(path("b"), "B");
    const auto refused = FP::MvFile(s(path("a")), s(path("b")), false);
    QCOMPARE(refused->Code(), -1);
    QCOMPARE(QString::fromStdString(refused->Text()), "The destination(" + path("b") + ") exists.");
    // A refused move leaves both files as they were, so the caller can ask and then repeat the
    // call with overwrite.
    QCOMPARE(read(path("a")), QByteArray("A"));
    QCOMPARE(read(path("b")), QByteArray("B"));
    QVERIFY(FP::MvFile(s(path("a")), s(path("b")), true)->Succeed());
    QCOMPARE(read(path("b")), QByteArray("A"));
    QVERIFY(!QFile::exists(path("a")));
    // A link is moved as the link.
    write(path("target"), "T");
    QVERIFY(QFile::link(path("target"), path("link")));
    QVERIFY(FP::MovePathFile(s(path("link")), s(path("moved")), false)->Succeed());
    QVERIFY(isLink(path("moved")));
    QCOMPARE(read(path("target")), QByteArray("T"));
}

void tst_KvFileProvider::moveFolders()
{
    write(path("x/data/one"), "1");
    write(path("y/data/old"), "old");
    // The destination names the parent folder, so this targets "y/data", which already exists, and
    // is refused without overwrite.
    QVERIFY(!FP::MoveDir(s(path("x/data")), s(path("y")), false)->Succeed());
    QVERIFY(QFile::exists(path("x/data/one")));
    QVERIFY(FP::MoveDir(s(path("x/data")), s(path("y")), true)->Succeed());
    // Overwriting replaces the whole folder and does not merge: the old file is gone.
    QVERIFY(!QFile::exists(path("y/data/old")));
    QCOMPARE(read(path("y/data/one")), QByteArray("1"));
    QVERIFY(!QFile::exists(path("x/data")));
    // A folder source: the destination is the parent folder.
    QVERIFY(FP::MovePathFile(s(path("y/data")), s(path("z")), false)->Succeed());
    // "z" did not exist before. Moving a folder creates its destination parent, while moving a
    // single file does not.
    QCOMPARE(read(path("z/data/one")), QByteArray("1"));
    // Into the folder it already lies in, with overwrite: it must not be deleted as its own "target".
    QVERIFY(!FP::MoveDir(s(path("z/data")), s(path("z")), true)->Succeed());
    QCOMPARE(read(path("z/data/one")), QByteArray("1"));
    // "q" does not exist either, yet the message is about the destination, so an empty destination
    // is checked before the source is looked at.
    QCOMPARE(QString::fromStdString(FP::MoveDir(s(path("q")), "", false)->Text()),
        "Directory destination is not specified.");
}

// A rename works only within one file system, so crossing over forces the move to copy and then
// delete. Differing device numbers prove that two are involved. An empty result makes the callers
// skip.
static QString otherFileSystem(const QString &from)
{
    struct stat here, shm;
    if (::stat(QFile::encodeName(from).constData(), &here) == 0 && ::stat("/dev/shm", &shm) == 0
        && here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0)
        return QStringLiteral("/dev/shm");
    return QString();
}

void tst_KvFileProvider::moveAcrossFileSystems()
{
    const QString other = otherFileSystem(m_dir->path());
    if (other.isEmpty())
        QSKIP("no second writable file system (/dev/shm)");
    QTemporaryDir far(other + "/kvtest-XXXXXX");
    write(path("f.txt"), "file");
    write(path("dir/inner/x"), "x");
    write(path("elsewhere"), "e");
    QVERIFY(QFile::link(path("elsewhere"), path("dir/link")));
    QVERIFY(FP::MvFile(s(path("f.txt")), s(far.filePath("g.txt")), false)->Succeed());
    QCOMPARE(read(far.filePath("g.txt")), QByteArray("file"));
    QVERIFY(!QFile::exists(path("f.txt")));
    QVERIFY(FP::MoveDir(s(path("dir")), s(far.path()), false)->Succeed());
    QCOMPARE(read(far.filePath("dir/inner/x")), QByteArray("x"));
    // The link is made again at the destination and its target is not copied in its place.
    QVERIFY(isLink(far.filePath("dir/link")));
    QVERIFY(!QFile::exists(path("dir")));
    // Just "g.txt" and "dir" may remain. Hidden entries are listed too, so a leftover working file
    // would be noticed.
    QCOMPARE(QDir(far.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
}

void tst_KvFileProvider::failedCrossCopyKeepsTheSource()
{
    const QString other = otherFileSystem(m_dir->path());
    if (other.isEmpty())
        QSKIP("no second writable file system (/dev/shm)");
    QTemporaryDir far(other + "/kvtest-XXXXXX");
    // 256 KiB is four times the limit set below, so the copy starts properly and then fails
    // partway.
    const QByteArray content(256 * 1024, 'z');
    write(path("big"), content);
    write(path("tree/big"), content);
    // Writes past 64 KiB fail with EFBIG: the copy breaks off midway.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of this signal ends the process. Once it is ignored, the oversized write
    // returns EFBIG to the code under test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. An ordinary process may raise that again, but not a reduced
    // hard limit.
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto file = FP::MvFile(s(path("big")), s(far.filePath("big")), false);
    const auto folder = FP::MoveDir(s(path("tree")), s(far.path()), false);
    // Limit and signal handling are put back before the first check on the results, because a
    // failing check returns at once and would leave the limit on later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(file->Code(), EFBIG);
    QVERIFY(!folder->Succeed());
    QCOMPARE(read(path("big")), content);
    QCOMPARE(read(path("tree/big")), content);
    // The broken-off copies must be removed from the destination, hidden ones included, while both
    // sources stay complete.
    QVERIFY(QDir(far.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void tst_KvFileProvider::copies()
{
    write(path("src/a"), "a");
    write(path("outside/secret"), "s");
    QVERIFY(QFile::link(path("outside"), path("src/link")));
    QVERIFY(FP::CopyDir(s(path("src")), s(path("dst")), false)->Succeed());
    // CopyDir puts the source folder itself under the destination, giving "dst/src", and creates
    // "dst" when it is missing.
    QCOMPARE(read(path("dst/src/a")), QByteArray("a"));
    QVERIFY(isLink(path("dst/src/link")));
    QVERIFY(!QFile::exists(path("dst/src/link/secret")) || isLink(path("dst/src/link")));
    QCOMPARE(read(path("src/a")), QByteArray("a"));
    QVERIFY(!FP::CopyDir(s(path("src")), s(path("dst")), false)->Succeed());
    write(path("dst/src/extra"), "e");
    QVERIFY(FP::CopyPathFile(s(path("src")), s(path("dst")), true)->Succeed());
    // Overwriting a folder by copy replaces it as a whole, so a file that exists only in the old
    // target disappears.
    QVERIFY(!QFile::exists(path("dst/src/extra")));

    QVERIFY(FP::CpFile(s(path("src/a")), s(path("copy")), false)->Succeed());
    QCOMPARE(read(path("copy")), QByteArray("a"));
    write(path("copy"), "old");
    // An existing target gives EEXIST here, whereas MvFile reports the same situation with -1.
    // Code that tells the cases apart must know which call it made.
    QCOMPARE(FP::CpFile(s(path("src/a")), s(path("copy")), false)->Code(), EEXIST);
    QCOMPARE(read(path("copy")), QByteArray("old"));
    QVERIFY(FP::CpFile(s(path("src/a")), s(path("copy")), true)->Succeed());
    QCOMPARE(read(path("copy")), QByteArray("a"));
    QVERIFY(FP::CpFile(s(path("src/link")), s(path("linkcopy")), false)->Succeed());
    QVERIFY(isLink(path("linkcopy")));
}

// Every entry below folder, relative, sorted.
static QStringList treeOf(const QString &folder)
{
    QStringList entries;
    // Subdirectories without the follow-links flag lists a link as an entry but does not walk
    // through it.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // The order of directory entries is not defined, so sorting is needed before two listings can
    // be compared.
    entries.sort();
    return entries;
}

void tst_KvFileProvider::intoItsOwnFolderIsRefused_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("move");
    QTest::newRow("copy into itself") << "src" << false;
    QTest::newRow("copy into a subfolder") << "src/sub" << false;
    // The last folders do not exist yet, so the check has to work from the part of the path that
    // does.
    QTest::newRow("copy into a new folder below") << "src/sub/new/deeper" << false;
    // "into" is a link to "src/sub", so this path shares no text with "src" yet ends up inside it.
    // Comparing path strings alone would miss this row and the next.
    QTest::newRow("copy through a link into a subfolder") << "into/new" << false;
    QTest::newRow("copy through dot-dot") << "other/../src/sub" << false;
    QTest::newRow("move replacing a target below itself") << "src/sub" << true;
}

void tst_KvFileProvider::intoItsOwnFolderIsRefused()
{
    QFETCH(QString, destination);
    QFETCH(bool, move);
    write(path("src/a"), "a");
    write(path("src/sub/src/kept"), "k"); // what an overwriting move would delete first
    QDir().mkpath(path("other"));
    QVERIFY(QFile::link(path("src/sub"), path("into")));
    const QStringList before = treeOf(path("src"));
    // Overwrite is on in both calls, so the refusal has to come before the existing target is
    // cleared away. Otherwise "src/sub/src/kept" would be lost.
    const auto result = move ? FP::MoveDir(s(path("src")), s(path(destination)), true)
                             : FP::CopyDir(s(path("src")), s(path(destination)), true);
    QVERIFY(!result->Succeed());
    QCOMPARE(QString::fromStdString(result->Text()),
        "The destination(" + path(destination) + ") lies inside the folder(" + path("src") + ") itself.");
    // Nothing may have been deleted, and nothing such as "sub/new" may have been created before
    // the refusal.
    QCOMPARE(treeOf(path("src")), before);
    // Beside it, not inside, is still fine.
    QVERIFY(FP::CopyDir(s(path("src")), s(path("srcs")), false)->Succeed());
    // "srcs" begins with the letters of "src" without lying inside it, so a check by plain text
    // prefix would refuse this copy.
    QCOMPARE(treeOf(path("srcs/src")), before);
}

void tst_KvFileProvider::moveOntoALinkOfItselfIsReported()
{
    write(path("a"), "A");
    // A hard link gives one file two names. POSIX rename does nothing for such a pair and still
    // reports success, so without a check of its own the move would claim success with the source
    // still there.
    QCOMPARE(::link(QFile::encodeName(path("a")).constData(), QFile::encodeName(path("b")).constData()), 0);
    for (const bool overwrite : { true, false }) {
        const auto moved = FP::MvFile(s(path("a")), s(path("b")), overwrite);
        QVERIFY(!moved->Succeed());
        QVERIFY(QFile::exists(path("a")) && QFile::exists(path("b")));
    }
    QCOMPARE(QString::fromStdString(FP::MovePathFile(s(path("a")), s(path("b")), true)->Text()),
        "The source(" + path("a") + ") and the destination(" + path("b") + ") are the same file.");
}

namespace
{
// A program that records the arguments it was started with, one per line between brackets.
QString recordingProgram(const QString &folder)
{
    // Returns an empty string when the script cannot be written, which the callers check before
    // starting it.
    const QString script = folder + "/record.sh";
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The arguments go to a ".part" file that is renamed at the end, so once "argv.txt" exists it
    // is complete. It lies beside the script, whatever the working folder is.
    file.write("#!/bin/sh\nout=\"$(dirname \"$0\")/argv.txt\"\n"
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
    // Closed before use so that the text is flushed and no handle open for writing stands in the
    // way of running the script.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}
} // namespace

void tst_KvFileProvider::openFilePassesOneArgument()
{
    const QString program = recordingProgram(m_dir->path());
    QVERIFY(!program.isEmpty());
    // A shell would end the command at the semicolon and run both touch calls, and the leading
    // dash could be read as an option. The name must arrive as one unchanged argument.
    const QString name = "-x \"it's\"; touch injected; $(touch injected2) .txt";
    write(path(name), "content");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The name is relative, yet the script must receive the full path, as the comparison below
    // shows. That is why the working folder is changed first, and it is restored before the
    // checks.
    const auto result = FP::OpenFile(s(name), s(program));
    QDir::setCurrent(previous);
    // No record means success here, unlike the file operations above, which return one in either
    // case. The message is read only when there is one.
    QVERIFY2(!result, result ? result->Text().c_str() : "");
    // The call does not wait for the program, so the test polls for the file for up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("argv.txt")), 30000);
    QCOMPARE(QString::fromUtf8(read(path("argv.txt"))), "[" + path(name) + "]\n");
    QVERIFY(!QFile::exists(path("injected")) && !QFile::exists(path("injected2")));

    const auto missing = FP::OpenFile(s(path(name)), s(path("no-such-program")));
    QVERIFY(missing);
    QCOMPARE(missing->Function(), std::string("OpenFile"));
    QVERIFY(QString::fromStdString(missing->Text()).startsWith("Failed to open file, command returned:"));
}

void tst_KvFileProvider::openApplicationPassesArguments()
{
    const QString program = recordingProgram(m_dir->path());
    QVERIFY(!FP::OpenApplication(s(program), { "a b", "-c", "d;e" }));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("argv.txt")), 30000);
    QCOMPARE(read(path("argv.txt")), QByteArray("[a b]\n[-c]\n[d;e]\n"));
    // The result is false for an absent program just as for the one started above, so only
    // "argv.txt" shows that a program really ran.
    QVERIFY(!FP::OpenApplication(s(path("no-such-program")), {}));
}

KV_TEST_MAIN(tst_KvFileProvider)
#include "tst_KvFileProvider.moc"
