// System facts read from a fake root ($KV_SYSTEM_ROOT, a hook of test builds), and the size texts under
// private locales.
#include "KvFileTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvRegistryHelper.h>
#include <Mirtavel/IKvSystemInfo.h>

#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cstdio>

using namespace Mirtavel;
using KvTest::writeFile;

namespace
{
// The order is fixed by formats_data(), which expects these 11 lines first and then the 5 of
// plainNumbers. The values sit on both sides of the unit steps: 1023 stays in bytes, 1024 becomes
// 1 KB.
const qint64 sizes[] = { 0, 1023, -5, 1024, 1536, 2047, 1048576, 1073741824, 2147483648LL, qint64(1) << 61, LLONG_MAX };
// LLONG_MIN is there because its positive counterpart does not fit in 64 bits, so grouping cannot
// simply negate it.
const qint64 plainNumbers[] = { 999, 1000, 1000000, -1234567, LLONG_MIN };
} // namespace

// Prints FormatSize of every size, then FormatWithCommas of every plain number, a line each, in the
// locale the environment names.
KV_SCENARIO(formats)
{
    for (const qint64 size : sizes)
        std::printf("%s\n", IKvSystemInfo::FormatSize(size).c_str());
    for (const qint64 number : plainNumbers)
        std::printf("%s\n", IKvSystemInfo::FormatWithCommas(number).c_str());
    return 0;
}

// The tests on system files share one fake root: each empties it with resetRoot(), writes the
// files it needs and then asks the shared object. The formats test leaves the root alone and uses
// the private locales in a child process.
class tst_KvSystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void architecture_data();
    void architecture();
    void version_data();
    void version();
    void osName_data();
    void osName();
    void memory_data();
    void memory();
    void sharedAnswersFromTheSystem();
    void registryHasNoKeys();

private:
    // Maps a path written without its leading slash, such as "proc/meminfo", into the fake root.
    QString file(const QString &path) const { return m_root.filePath(path); }
    void resetRoot();

    // Its path must stay the same for the whole run, because the environment variable set in
    // initTestCase() names it.
    QTemporaryDir m_root;
    KvTest::LocaleFolder m_locales;
};

void tst_KvSystemInfo::initTestCase()
{
    QVERIFY(m_root.isValid());
    QString error;
    // Compiled privately, never taken from the machine; without them the test cannot pass.
    QVERIFY2(m_locales.make("en_US", "UTF-8", &error), qPrintable(error));
    QVERIFY2(m_locales.make("de_DE", "UTF-8", &error), qPrintable(error));
    qputenv("KV_SYSTEM_ROOT", QFile::encodeName(m_root.path()));
}

// Removes and recreates the folder under the same path, so the variable stays right. A QVERIFY
// that fails in here leaves only this helper; the calling test goes on.
void tst_KvSystemInfo::resetRoot()
{
    QVERIFY(QDir(m_root.path()).removeRecursively());
    QVERIFY(QDir().mkpath(m_root.path()));
}

void tst_KvSystemInfo::formats_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("lines");
    // Units are cut to whole numbers, so 1536 and 2047 both show 1 KB, and GB is the largest unit.
    // For LLONG_MAX whole division by 2^30 would give 8589934591; the expected 8589934592 is what
    // results when the value is first rounded to a double, 2^63.
    const QStringList english = { "0 bytes", "1023 bytes", "-5 bytes", "1 KB(1,024 bytes)", "1 KB(1,536 bytes)",
        "1 KB(2,047 bytes)", "1 MB(1,048,576 bytes)", "1 GB(1,073,741,824 bytes)", "2 GB(2,147,483,648 bytes)",
        "2147483648 GB(2,305,843,009,213,693,952 bytes)", "8589934592 GB(9,223,372,036,854,775,807 bytes)", "999",
        "1,000", "1,000,000", "-1,234,567", "-9,223,372,036,854,775,808" };
    QStringList german = english;
    // Works because the commas in these lines are all group separators. The German texts differ in
    // nothing else.
    german.replaceInStrings(",", ".");
    QStringList plain = english;
    plain.replaceInStrings(",", "");
    QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << english;
    QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << german;
    QTest::newRow("C") << "C" << plain;
    // A locale that cannot be loaded must give the same ungrouped digits as "C", not a failure.
    QTest::newRow("a locale that is not installed") << "xx_XX.UTF-8" << plain;
}

void tst_KvSystemInfo::formats()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, lines);
    auto environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LC_NUMERIC, which overrides LANG. If the machine had either of them set,
    // the locale of the row would have no effect.
    environment.remove("LC_ALL");
    environment.remove("LC_NUMERIC");
    // Makes glibc look for locales in the private folder instead of the system's.
    environment.insert("LOCPATH", m_locales.path());
    environment.insert("LANG", lang);
    const auto result = KvTest::runScenario("formats", {}, environment);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    // Every printed line ends with a newline, so splitting leaves an empty last part, which is
    // skipped.
    QCOMPARE(QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts), lines);
}

void tst_KvSystemInfo::architecture_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("name");
    QTest::newRow("x86_64") << QByteArray("x86_64\n") << "x86_64";
    QTest::newRow("aarch64") << QByteArray("aarch64\n") << "arm64";
    QTest::newRow("arm64") << QByteArray("arm64\n") << "arm64";
    QTest::newRow("armv7l") << QByteArray("armv7l\n") << "arm";
    QTest::newRow("ia64") << QByteArray("ia64\n") << "ia64";
    QTest::newRow("i386") << QByteArray("i386\n") << "i386";
    QTest::newRow("i686") << QByteArray("i686\n") << "i386";
    // Only known x86 names map to i386; a name that merely has the same pattern does not.
    QTest::newRow("i786 is no x86 name") << QByteArray("i786\n") << "unknown";
    QTest::newRow("riscv64") << QByteArray("riscv64\n") << "unknown";
    // A null array means that no file is written at all, so this row tests a missing file.
    QTest::newRow("unreadable") << QByteArray() << "unknown";
}

void tst_KvSystemInfo::architecture()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    QFETCH(QByteArray, machine);
    QFETCH(QString, name);
    resetRoot();
    if (!machine.isNull())
        QVERIFY(writeFile(file("proc/sys/kernel/arch"), machine));
    QCOMPARE(QString::fromStdString(IKvSystemInfo::Shared()->ArchitectureName()), name);
}

void tst_KvSystemInfo::version_data()
{
    QTest::addColumn<QByteArray>("release");
    QTest::addColumn<QString>("version");
    QTest::newRow("Debian kernel") << QByteArray("6.1.0-18-amd64\n") << "6.1.0";
    QTest::newRow("three numbers and more") << QByteArray("6.18.44.2-fc\n") << "6.18.44";
    // The missing third number becomes 0. The 3 of "rc3" is not used, as reading stops at the
    // dash.
    QTest::newRow("two numbers") << QByteArray("6.8-rc3\n") << "6.8.0";
    QTest::newRow("no number") << QByteArray("linux\n") << "0.0.0";
    // Not null but empty: the file exists without content, unlike the next row, where there is
    // none.
    QTest::newRow("empty") << QByteArray("") << "0.0.0";
    QTest::newRow("unreadable") << QByteArray() << "0.0.0";
}

void tst_KvSystemInfo::version()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    QFETCH(QByteArray, release);
    QFETCH(QString, version);
    resetRoot();
    // isNull() and not isEmpty(), or the row with the empty file would turn into a second row
    // without a file.
    if (!release.isNull())
        QVERIFY(writeFile(file("proc/sys/kernel/osrelease"), release));
    QCOMPARE(QString::fromStdString(IKvSystemInfo::Shared()->OSVersion()), version);
}

void tst_KvSystemInfo::osName_data()
{
    QTest::addColumn<QByteArray>("etc");
    QTest::addColumn<QByteArray>("usrLib");
    QTest::addColumn<QString>("name");
    const QByteArray debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n";
    QTest::newRow("double quotes") << debian << QByteArray() << "Debian GNU/Linux 12 (bookworm)";
    // The file holds a single backslash before the dollar sign. Inside single quotes it has no
    // special meaning and stays.
    QTest::newRow("single quotes keep backslashes")
        << QByteArray("NAME=x\nPRETTY_NAME='Linux \\$5'\n") << QByteArray() << "Linux \\$5";
    QTest::newRow("escapes inside double quotes")
        << QByteArray("PRETTY_NAME=\"A \\\"B\\\" \\$C \\\\ \\x\"\n") << QByteArray() << "A \"B\" $C \\ \\x";
    // Three rules in one row: the commented name is ignored, leading spaces are allowed, and an
    // unquoted value ends at the first space that is not escaped.
    QTest::newRow("bare word, comment, indentation")
        << QByteArray("# PRETTY_NAME=\"no\"\n  PRETTY_NAME=Arch\\ Linux # rolling\n") << QByteArray() << "Arch Linux";
    QTest::newRow("/usr/lib without /etc") << QByteArray() << debian << "Debian GNU/Linux 12 (bookworm)";
    // The second file is asked also when the first exists but lacks the name, not only when it is
    // missing.
    QTest::newRow("/etc without the name") << QByteArray("NAME=Other\n") << debian << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("neither") << QByteArray() << QByteArray() << "Window version unknown.";
    // An empty name counts as none, so callers get the fallback text and not an empty string.
    QTest::newRow("empty name") << QByteArray("PRETTY_NAME=\"\"\n") << QByteArray() << "Window version unknown.";
}

void tst_KvSystemInfo::osName()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    QFETCH(QByteArray, etc);
    QFETCH(QByteArray, usrLib);
    QFETCH(QString, name);
    resetRoot();
    if (!etc.isNull())
        QVERIFY(writeFile(file("etc/os-release"), etc));
    if (!usrLib.isNull())
        QVERIFY(writeFile(file("usr/lib/os-release"), usrLib));
    QCOMPARE(QString::fromStdString(IKvSystemInfo::Shared()->OSName()), name);
}

void tst_KvSystemInfo::memory_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<quint64>("bytes");
    // 4194304 kB times 1024 is 4294967296, one more than 32 bits can hold, so a narrower type on
    // the way would show up as 0.
    QTest::newRow("4 GiB") << QByteArray("MemTotal:        4194304 kB\nMemFree:  1 kB\n") << quint64(4294967296ULL);
    QTest::newRow("not the first line") << QByteArray("Other: 5 kB\nMemTotal:\t16318948 kB\n")
                                        << quint64(16318948ULL * 1024);
    QTest::newRow("no MemTotal") << QByteArray("MemFree: 12 kB\n") << quint64(0);
    QTest::newRow("no number") << QByteArray("MemTotal: kB\n") << quint64(0);
    QTest::newRow("unreadable") << QByteArray() << quint64(0);
}

void tst_KvSystemInfo::memory()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    QFETCH(QByteArray, meminfo);
    QFETCH(quint64, bytes);
    resetRoot();
    if (!meminfo.isNull())
        QVERIFY(writeFile(file("proc/meminfo"), meminfo));
    const auto info = IKvSystemInfo::Shared();
    QCOMPARE(quint64(info->PhysicalMemorySize()), bytes);
    // Holds for the failing rows too: a size of 0 gives the text for zero bytes, not an error.
    QCOMPARE(info->FormatPhysicalMemorySize(), IKvSystemInfo::FormatSize(qint64(bytes)));
}

void tst_KvSystemInfo::sharedAnswersFromTheSystem()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    // Nothing is cached: a change of the files shows at the next question, through the same object.
    resetRoot();
    const auto info = IKvSystemInfo::Shared();
    QCOMPARE(info.get(), IKvSystemInfo::Shared().get());
    // Asked before the file exists, so that a remembered answer would be exposed by the second
    // question.
    QCOMPARE(info->OSVersion(), std::string("0.0.0"));
    QVERIFY(writeFile(file("proc/sys/kernel/osrelease"), "5.10.0-28-amd64\n"));
    QCOMPARE(info->OSVersion(), std::string("5.10.0"));
}

void tst_KvSystemInfo::registryHasNoKeys()
{
    using R = IKvRegistryHelper;
    // There is no registry behind these calls: entries are absent under every root key tried,
    // reads give 0, an empty string or false, and writes report failure instead of pretending to
    // succeed.
    QVERIFY(!R::ExistRegistryEntry(HKEY_CURRENT_USER, "Software", ""));
    QVERIFY(!R::ExistRegistryEntry(HKEY_CURRENT_USER, "Software", "Value"));
    QVERIFY(!R::ExistRegistryEntry(HKEY_LOCAL_MACHINE, "No\\Such\\Key", ""));
    QCOMPARE(R::GetRegistryValueDWORD(HKEY_CURRENT_USER, "Software", "Value"), 0u);
    QCOMPARE(R::GetRegistryValueString(HKEY_CLASSES_ROOT, "Software", "Value"), std::string());
    QVERIFY(!R::GetRegistryValueBool(HKEY_USERS, "Software", "Value"));
    QVERIFY(!R::SetRegistryValueDWORD(HKEY_CURRENT_USER, "Software", "Value", 1));
    QVERIFY(!R::SetRegistryValueString(HKEY_CURRENT_CONFIG, "Software", "Value", "text"));
    QVERIFY(!R::SetRegistryValueBool(HKEY_CURRENT_USER, "Software", "Value", true));
    // Nothing was written: the key is still absent.
    QVERIFY(!R::ExistRegistryEntry(HKEY_CURRENT_CONFIG, "Software", ""));
    // The root keys are still distinct values, so code that compares them keeps working.
    QVERIFY(HKEY_CURRENT_USER != HKEY_LOCAL_MACHINE);
}

KV_TEST_MAIN(tst_KvSystemInfo)
#include "tst_KvSystemInfo.moc"
