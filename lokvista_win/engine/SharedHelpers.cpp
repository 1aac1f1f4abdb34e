/*
 * Gathers helpers for size and count texts, running a command, finding folders, reading file facts
 * and choosing the interface language. folderEntryStats and itemFactsOf try an ordinary path
 * lookup first and take the stepwise route only when it fails with ENAMETOOLONG. The language
 * functions draw on languageTable: languageInfo picks a row, switchLanguage loads it into the
 * shared translators and background names, and localizedUrl uses the row of the stored setting.
 */
#include "SharedHelpers.h"

#include "Beneath.h"
#include "Fd.h"
#include "FolderEntries.h"
#include "IDriveProbe.h"
#include "IVolumeList.h"
#include "LanguageGlobals.h"
#include "SharedConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString formatFileSize(qint64 bytes)
{
    // The upper limits are inclusive, so 1024 bytes read "1024 B" and 1048576 bytes read "1024
    // KB", not "1 MB".
    if (bytes <= 1024)
        return QStringLiteral("%1 B").arg(bytes);

    // Single precision on purpose: the shown figures must match what the program always showed.
    float value = static_cast<float>(bytes);
    QString unit;
    if (bytes <= 1048576) {
        value *= 1.0f / 1024.0f;
        unit = QStringLiteral("%1 KB");
    } else if (bytes <= 1073741824) {
        value *= 1.0f / 1048576.0f;
        unit = QStringLiteral("%1 MB");
    } else {
        value *= 1.0f / 1073741824.0f;
        unit = QStringLiteral("%1 GB");
    }
    // The 'g' format drops trailing zeros: 1536 bytes become 1.5 and show as "1.5 KB", not "1.50
    // KB".
    return unit.arg(truncateTo2Decimals(static_cast<double>(value)), 0, 'g', -1);
}

double truncateTo2Decimals(double value)
{
    // Cut through the decimal text rather than floor(x * 100): 1.15 * 100 is 114.999... in binary.
    const bool negative = value < 0;
    // Twelve decimals are written and ten chopped off below, which leaves two. For 1.15 the text
    // is "1.150000000000", the rest "15", the result 1.15. The two numbers must change together.
    // Working on the absolute value cuts negative numbers towards zero.
    const QString text = QString::number(std::fabs(value), 'f', 12);
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const int integerPart = parts.value(0).toInt();
    QString decimals = parts.value(1);
    decimals.chop(10);
    const double result = decimals.toInt() / 100.0 + integerPart;
    return negative ? -result : result;
}

QString formatCount(int n)
{
    if (n < 1000)
        return QString::number(n);
    // The K form ends below 100000, so 1600 gives "1.6K" while 100000 already gives "0.1M". Unlike
    // the sizes, these figures are rounded.
    if (n < 100000)
        return QString::number(n / 1000.0, 'f', 1) + QLatin1Char('K');
    return QString::number(n / 1000000.0, 'f', 1) + QLatin1Char('M');
}

QString runCommand(const QString &commandLine)
{
    // QProcess starts the program directly: nothing in the line reaches a shell.
    QStringList pieces = commandLine.split(QLatin1Char(' '), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // Splitting with empty parts kept yields at least one piece, so takeFirst has something to
    // take even for an empty line. Two blanks in a row pass an empty argument to the program.
    const QString program = pieces.takeFirst();
    QProcess process;
    process.start(program, pieces, QIODevice::ReadWrite);
    // Blocks the calling thread. After a timeout the output read so far is returned, and the
    // QProcess destructor kills the program if it still runs.
    process.waitForFinished(30000);
    QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Line breaks are deleted, not turned into blanks: the lines "a" and "b" come back as "ab".
    output.remove(QLatin1Char('\r'), Qt::CaseSensitive);
    output.remove(QLatin1Char('\n'), Qt::CaseSensitive);
    return output.simplified();
}

void collectParentFolders(QString path, QStringList &out)
{
    for (;;) {
        const QFileInfo info(path);
        if (!info.exists() || !info.isDir())
            return;
        out.append(path);
        const QDir parent = info.dir();
        // The root is appended here and ends the loop: /home/a yields /home/a, /home and /.
        if (parent.isRoot()) {
            out.append(parent.path());
            return;
        }
        path = parent.path();
    }
}

bool findFallbackFolder(QString &path, const QString &folderName)
{
    const QString ownVolume = volumeList().volumeRootOf(path);
    for (const QString &root : volumeList().fixedVolumeRoots()) {
        // A stick or a card may be gone at the next start, and the settings with it.
        if (root == ownVolume || driveProbe().isRemovable(root))
            continue;
        const QString candidate = QDir(root).filePath(folderName);
        // An existing folder is taken as it is; otherwise it is created and looked at again. When
        // a volume refuses, the next one is tried, and path stays unchanged if all do.
        if (QFileInfo(candidate).isDir() || (QDir().mkpath(candidate) && QFileInfo(candidate).isDir())) {
            path = candidate;
            return true;
        }
    }
    return false;
}

QString privateRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info = {};
    // The leading slash rules out an unset variable as well as a relative path. The mask 077
    // refuses a folder with any permission for group or others: 0700 passes, 0750 does not.
    if (!runtime.startsWith('/') || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || ::access(runtime.constData(), W_OK) != 0)
        return QString();
    return QFile::decodeName(runtime);
}

namespace
{
void addUpEntries(const FolderEntries &listing, qint64 *totalSize, int *count)
{
    *totalSize = 0;
    *count = 0;
    // Only regular files count; subfolders and links are passed over, and nothing is descended
    // into.
    for (const FolderEntry &entry : listing.entries()) {
        if (entry.isHidden() || entry.status.kind != FileStatus::File)
            continue;
        *totalSize += entry.status.size;
        *count += 1;
    }
}
} // namespace

void folderEntryStats(const QString &folder, qint64 *totalSize, int *count)
{
    const FolderEntries listing(folder);
    const QByteArray path = QFile::encodeName(folder);
    // The stepwise route is only for a listing that failed because the path was too long. Any
    // other failure is final and goes through the same adding up.
    if (listing.isListed() || listing.error() != ENAMETOOLONG || !beneath::isPlainPath(path)) {
        addUpEntries(listing, totalSize, count);
        return;
    }
    // A walk reaches folders far deeper than one lookup takes: such a folder is reached from the top in steps, no
    // link on the way, and only its own name followed, as the path itself would have been.
    const Fd parent = beneath::openFolderOf(path, O_PATH);
    // openat gets only the last name, which is short enough for one lookup however long the whole
    // path is.
    const Fd itself(parent.isOpen()
            ? ::openat(parent.get(), path.constData() + path.lastIndexOf('/') + 1, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1);
    if (itself.isOpen())
        folderEntryStats(itself.get(), totalSize, count);
    else
        addUpEntries(listing, totalSize, count);
}

void folderEntryStats(int descriptor, qint64 *totalSize, int *count)
{
    addUpEntries(FolderEntries(descriptor, FolderEntries::WithStatus), totalSize, count);
}

qint64 millisecondsOf(qint64 nanoseconds)
{
    constexpr qint64 perMs = 1000000;
    // Integer division cuts towards zero, so negative values are negated and rounded up first:
    // -1500000 ns gives -2 ms, while 1500000 ns gives 1 ms.
    return nanoseconds >= 0 ? nanoseconds / perMs : -((-nanoseconds + perMs - 1) / perMs);
}

ItemFacts itemFactsOf(const QString &path)
{
    ItemFacts facts;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        facts.kind = S_ISREG(st.st_mode) ? ItemFacts::File : S_ISDIR(st.st_mode) ? ItemFacts::Folder : ItemFacts::Other;
        facts.size = st.st_size;
        facts.modifiedMs = millisecondsOf(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
        return facts;
    }
    // errno still belongs to the stat above, so no other call may come between. Any error but an
    // overlong path reports the item as missing.
    if (errno != ENAMETOOLONG)
        return facts;
    const FileStatus deep = FileStatus::of(path);
    switch (deep.kind) {
    case FileStatus::File:
        facts.kind = ItemFacts::File;
        break;
    case FileStatus::Folder:
        facts.kind = ItemFacts::Folder;
        break;
    case FileStatus::Other:
        facts.kind = ItemFacts::Other;
        break;
    // Missing items and links end here with the default facts, size and time 0.
    default:
        return facts;
    }
    facts.size = deep.size;
    facts.modifiedMs = millisecondsOf(deep.modifiedNs);
    return facts;
}

const QList<LanguageInfo> &languageTable()
{
    // The first row must stay English, because languageInfo falls back to it. The two numeric
    // codes are separate numberings: Portuguese is 3 here but 6 for the library.
    static const QList<LanguageInfo> table {
        { 1, "Lokvista_en.qm", "qt_en.qm", "", nullptr, 0, "English" },
        { 2, "Lokvista-win_fr.qm", "qt_fr.qm", "_fr", "fr/", 2, "Français" },
        { 3, "Lokvista-win_pt.qm", "qt_pt.qm", "_pt", "pt/", 6, "Português" },
        { 4, "Lokvista-win_it.qm", "qt_it.qm", "_it", "it/", 4, "Italiano" },
        { 5, "Lokvista-win_de.qm", "qt_de.qm", "_de", "de/", 3, "Deutsch" },
        { 6, "Lokvista-win_es.qm", "qt_es.qm", "_es", "es/", 5, "Español" },
        { 7, "Lokvista-win_ja.qm", "qt_ja.qm", "_ja", "jp/", 1, "日本語" },
    };
    return table;
}

const LanguageInfo &languageInfo(int code)
{
    const QList<LanguageInfo> &table = languageTable();
    for (const LanguageInfo &language : table) {
        if (language.code == code)
            return language;
    }
    return table.constFirst();
}

int languageCodeOfName(const QString &name)
{
    for (const LanguageInfo &language : languageTable()) {
        if (name == QString::fromUtf8(language.nativeName))
            return language.code;
    }
    // No row has the code 0, so callers can tell an unknown name apart, though languageInfo would
    // turn it into English.
    return 0;
}

void switchLanguage(int code)
{
    const LanguageInfo &language = languageInfo(code);
    const QString folder = QStringLiteral(":/translations/language/");
    // A file that does not load leaves its translator empty, and the English source texts show.
    (void)translatorApp.load(folder + QLatin1String(language.appTranslation), QString(), QString(), QString());
    (void)translatorQt.load(folder + QLatin1String(language.qtTranslation), QString(), QString(), QString());

    // French, with "_fr", gives "noSelection_bg_fr.png".
    const QString suffix = QLatin1String(language.suffix);
    noSelectionLiteBgName = QStringLiteral("noSelection_LiteBG") + suffix + QStringLiteral(".png");
    noSelectionBgName = QStringLiteral("noSelection_bg") + suffix + QStringLiteral(".png");
    noDuplicatesBgName = QStringLiteral("noduplicatesfound_bg") + suffix + QStringLiteral(".png");
}

QString localizedUrl(const QString &url)
{
    const QSettings settings(appBrand, appDisplayName);
    // Without a stored setting the code is 0, which selects the English row; its null folder
    // leaves url as it came.
    const int code = settings.value(QStringLiteral("Language"), 0).toInt();
    const char *folder = languageInfo(code).webFolder;
    if (!folder)
        return url;
    // Every address of the program shares the product page's site root; the language folder goes behind it.
    const int position = appProductPageUrl.indexOf(QStringLiteral("lokvista/"), 0, Qt::CaseSensitive);
    // A product page configured without that word has no place for the folder.
    if (position < 0 || position > url.size())
        return url;
    QString result = url;
    result.insert(position, QLatin1String(folder));
    return result;
}
