/*
 * Checks which copies of a duplicate group each selection rule marks, and that a rule which keeps
 * a copy keeps a regular file still on disk where the group has one. Most rows describe a group in
 * short text; makeGroup or the test itself turns it into files in a numbered folder of its own,
 * and the selected paths are compared in group order. Name scoring works on paths alone and is
 * held against fixed numbers and a second implementation. The last test runs rules over many
 * groups and reads the outcome from the shared TFileData store, with priorities set in the
 * PxPreferences singleton.
 */
#include "matching/GroupItemAutoSelector.h"

#include "DeepPaths.h"
#include "HandOverThread.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QtEndian>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Rule = GroupItemAutoSelector::AutoSelectRule;
using PriorityMap = QMap<QString, int>;
// QTest::addColumn and QFETCH carry values through QMetaType, which must know the enum.
// PriorityMap needs no such line, because Qt declares a QMap of known types itself.
Q_DECLARE_METATYPE(Rule)

namespace
{
// The scoring as first written, with a substring search per marker and a regular expression per name for the
// numbering forms ("(2)", "_2", "-2"): the reference the one-pass scoring must agree with.
int referenceNameScore(const QString &path)
{
    // A relative path is completed with the current directory, so markers in that directory's name
    // count too.
    const QFileInfo info(path);
    const QString name = info.fileName().toLower();
    const QString folder = info.absolutePath().toLower();
    // There is no lower limit: enough matches take the score below zero.
    int score = 100;
    // A marker costs at most once in the name and once in the folder, however often it occurs
    // there. Markers that contain one another are charged separately.
    for (const QString &word : GroupItemAutoSelector::fileNameMarkers()) {
        const bool isNew = word == QLatin1String("new");
        if (name.contains(word))
            score -= isNew ? 20 : 50;
        if (folder.contains(word))
            score -= isNew ? 20 : 30;
    }
    // Matches do not overlap and take at most three digits: _1234 matches as _123, and the 4 left
    // over has no separator, so it counts once. Without the Unicode option \d means ASCII digits
    // only. Being static, the pattern is compiled once for all rows.
    static const QRegularExpression numbered(QStringLiteral("(\\(\\d{1,3}\\)|_\\d{1,3}|-\\d{1,3})"));
    // Only the name is searched; a numbered folder costs nothing.
    QRegularExpressionMatchIterator it = numbered.globalMatch(name);
    while (it.hasNext()) {
        it.next();
        score -= 50;
    }
    return score;
}

// The CRC-32 that PNG chunks carry, computed bit by bit with the low bit first. It starts with all
// bits set and is inverted at the end; leaving out either step gives a checksum a PNG reader
// rejects.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        // The bracket 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied or not without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds length, type, payload and checksum in the order PNG demands. The length covers the
// payload alone, while the checksum covers type and payload. The type must be four letters, since
// its size is not checked here.
QByteArray pngChunk(const char *type, const QByteArray &payload)
{
    QByteArray body = QByteArray(type) + payload;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + crc;
}

// A PNG of header only: enough for the resolution rule, which must never decode pixels.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // IHDR is 13 bytes: two four-byte sizes and five single bytes. The last three stay zero, which
    // means standard compression, standard filtering and no interlace.
    QByteArray ihdr(13, '\0');
    // PNG numbers are big-endian, so the sizes are converted whatever the byte order of the
    // machine.
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    // The IDAT payload is never inflated: the header reader stops in front of it.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray(4, '\0'))
        + pngChunk("IEND", {});
}
} // namespace

class tst_GroupItemAutoSelector : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    // Raised before each use, so that every group gets a folder of its own. Rows share names such
    // as a.png, and a file left by an earlier row would otherwise stand in for one meant to be
    // missing.
    int m_fixture = 0;

    // Entries are "name=value": seconds after a fixed time (date rules), WxH or "bad" (resolution
    // rules), bytes (size rules); "missing" creates nothing. A name that starts with "deep:" lies at a path of
    // 5,000 bytes, which no call by path reaches. Returns the paths in group order.
    QStringList makeGroup(const QStringList &specs, Rule rule)
    {
        const QString folder = m_dir.filePath(QString::number(++m_fixture));
        QDir().mkpath(folder);
        QStringList paths;
        for (const QString &spec : specs) {
            QString name = spec.section('=', 0, 0);
            const QString value = spec.section('=', 1);
            QString path = folder + '/' + name;
            // The prefix is cut off before the file is created, so deep:b.png ends in plain b.png
            // and namesOf gives the same short name as for a file nearby.
            if (name.startsWith("deep:")) {
                name = name.mid(5);
                path = folder + '/' + deeppaths::folderPart(folder, 5000, name) + '/' + name;
            }
            // Added before the check for missing files, so that such an entry keeps its place in
            // the group. Ties are decided by place.
            paths.append(path);
            if (value == "missing")
                continue;
            QByteArray bytes = "x";
            bool timed = false;
            switch (rule) {
            case GroupItemAutoSelector::SelectHighResolution:
            case GroupItemAutoSelector::SelectLowResolution:
                // 50x40 is split at the x into width 50 and height 40. The text written for bad
                // has no image header at all.
                bytes = value == "bad" ? QByteArray("not an image")
                                       : pngHeader(value.section('x', 0, 0).toUInt(), value.section('x', 1).toUInt());
                break;
            case GroupItemAutoSelector::SelectHighQuality:
            case GroupItemAutoSelector::SelectLowQuality:
                bytes = QByteArray(value.toInt(), 'x');
                break;
            // Reached by the date rules, whose value is a time and not a size. The file keeps its
            // one byte.
            default:
                timed = true;
                break;
            }
            // The QtTest macros leave a function with a bare return, which does not fit one that
            // returns a list; qFatal stops the run instead.
            if (!deeppaths::write(path, bytes))
                qFatal("cannot create %s", qPrintable(path));
            // The time is set after the content, because writing stamps the file with the current
            // time.
            if (timed && !setModified(path, value.toInt()))
                qFatal("cannot set the time of %s", qPrintable(path));
        }
        return paths;
    }

    // Seconds after a fixed time, at a path of any length.
    static bool setModified(const QString &path, int seconds)
    {
        const QByteArray native = QFile::encodeName(path);
        const qsizetype slash = native.lastIndexOf('/');
        // The folder is opened first and the time set relative to it, so the system call sees only
        // the last name. A path of 5,000 bytes given whole is beyond what Linux accepts and would
        // fail.
        const int folder = deeppaths::openFolder(native.left(slash));
        const QDateTime base(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        // The first element is the access time, left as it is by UTIME_OMIT; the second is the
        // modification time.
        const struct timespec times[2] = { { 0, UTIME_OMIT }, { time_t(base.toSecsSinceEpoch() + seconds), 0 } };
        const bool set = folder >= 0 && ::utimensat(folder, native.constData() + slash + 1, times, 0) == 0;
        if (folder >= 0)
            ::close(folder);
        return set;
    }

    // Counts groups with at least one selected file, not files. It takes only the keys from the
    // list and asks the store for the rest.
    static int selectedGroups(const QList<std::pair<QString, QList<QString>>> &groups)
    {
        int count = 0;
        for (const auto &group : groups)
            count += TFileData::instance()->selectedCount(group.first) > 0 ? 1 : 0;
        return count;
    }

    // Cuts the folder off, since its name differs from run to run and the rows list bare names.
    static QStringList namesOf(const QStringList &paths)
    {
        QStringList names;
        for (const QString &path : paths)
            names.append(path.section('/', -1));
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_config.isValid());
        // Set before a test first asks for PxPreferences, because a singleton created earlier
        // could already have picked up the user's own configuration folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    // Deleted by hand while the temporary configuration folder still exists; m_config removes it
    // only when the test object is destroyed.
    void cleanupTestCase() { delete PxPreferences::instance(); }

    void keyedRules_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("selected");
        // Rows are ordered so that keys read wrongly as "all equal" would give another answer.

        const Rule newest = GroupItemAutoSelector::SelectNewest;
        const Rule oldest = GroupItemAutoSelector::SelectOldest;
        QTest::newRow("newest, single entry") << newest << QStringList({ "a=0" }) << QStringList();
        QTest::newRow("newest, equal times keep the last")
            << newest << QStringList({ "a=0", "b=0" }) << QStringList({ "a" });
        QTest::newRow("oldest, equal times keep the first")
            << oldest << QStringList({ "a=0", "b=0" }) << QStringList({ "b" });
        // The latest time is 10, shared by b and c. The first of them, b, is kept, so a goes as
        // older and c as the later of two equals.
        QTest::newRow("oldest, t1 < t2 = t2")
            << oldest << QStringList({ "a=0", "b=10", "c=10" }) << QStringList({ "a", "c" });
        QTest::newRow("newest, t2 = t2 > t1")
            << newest << QStringList({ "b=10", "c=10", "a=0" }) << QStringList({ "b", "c" });
        // A time that cannot be read orders before every real one.
        QTest::newRow("oldest, missing file counts oldest")
            << oldest << QStringList({ "a=5", "gone=missing", "b=5" }) << QStringList({ "gone", "b" });
        // Keeping the missing file would select every copy still on disk: the choice falls to those.
        QTest::newRow("newest, the last copy on disk is not selected")
            << newest << QStringList({ "gone=missing", "a=5" }) << QStringList();
        // gone orders as the oldest but is no copy to keep. Between a at 5 and b at 0 the older b
        // stays and a is selected; gone itself is not selected either.
        QTest::newRow("newest, kept among the copies on disk")
            << newest << QStringList({ "gone=missing", "a=5", "b=0" }) << QStringList({ "a" });

        // Resolution rules compare width times height, and here too the rule selects what it is
        // named after. The large pair needs a 64-bit product: 70000 x 70000 is 4,900,000,000,
        // which wraps to 605,032,704 in 32 bits and would fall below the 3,600,000,000 of the
        // other image.
        const Rule high = GroupItemAutoSelector::SelectHighResolution;
        const Rule low = GroupItemAutoSelector::SelectLowResolution;
        QTest::newRow("high res, single entry") << high << QStringList({ "a.png=10x10" }) << QStringList();
        QTest::newRow("high res keeps fewest pixels")
            << high << QStringList({ "a.png=50x40", "b.png=100x100" }) << QStringList({ "b.png" });
        QTest::newRow("low res keeps most pixels")
            << low << QStringList({ "a.png=50x40", "b.png=100x100" }) << QStringList({ "a.png" });
        // Pixel counts past 32 bits must not wrap.
        QTest::newRow("low res, counts above 2^32")
            << low << QStringList({ "a.png=60000x60000", "b.png=70000x70000" }) << QStringList({ "a.png" });
        // One pixel is fewer than four, so the unreadable file is kept and a.png goes. Had both
        // counted as equal, the last would be kept and b.jpg selected.
        QTest::newRow("high res, unreadable counts one pixel")
            << high << QStringList({ "b.jpg=bad", "a.png=2x2" }) << QStringList({ "a.png" });
        // Both have 64 pixels in different shapes, so the comparison is a tie only if the product
        // decides and not a single side.
        QTest::newRow("low res, equal keep the first")
            << low << QStringList({ "a.png=8x8", "b.png=4x16" }) << QStringList({ "b.png" });
        QTest::newRow("high res, equal keep the last")
            << high << QStringList({ "a.png=8x8", "b.png=4x16" }) << QStringList({ "a.png" });

        const Rule large = GroupItemAutoSelector::SelectHighQuality;
        const Rule small = GroupItemAutoSelector::SelectLowQuality;
        // 10 bytes is the least, so b stays although it is neither first nor last.
        QTest::newRow("high quality keeps the smallest")
            << large << QStringList({ "a=20", "b=10", "c=30" }) << QStringList({ "a", "c" });
        QTest::newRow("low quality keeps the first largest")
            << small << QStringList({ "a=10", "b=20", "c=20" }) << QStringList({ "a", "c" });
        // gone counts 0 bytes and is selected along with b, because the kept a is on disk. Of the
        // two equal sizes the first stays.
        QTest::newRow("low quality, missing file is 0 bytes")
            << small << QStringList({ "gone=missing", "a=10", "b=10" }) << QStringList({ "gone", "b" });
        // With 0 bytes gone would be the smallest and be kept, which would take both real files.
        // The choice is made between 10 and 20 instead: a stays, b goes.
        QTest::newRow("high quality, kept among the copies on disk")
            << large << QStringList({ "gone=missing", "a=10", "b=20" }) << QStringList({ "b" });
        QTest::newRow("low quality, equal keep the first")
            << small << QStringList({ "a=5", "b=5", "c=5" }) << QStringList({ "b", "c" });

        // A copy the walk found beyond a single lookup's reach is judged by its own time, size and pixels: each row
        // gives another answer where it reads as missing (oldest, no bytes, one pixel).
        QTest::newRow("newest, the deep one newer")
            << newest << QStringList({ "a=0", "deep:b=10" }) << QStringList({ "b" });
        // Read as missing, b would order oldest and be selected itself, leaving a as the kept
        // copy.
        QTest::newRow("oldest, the deep one newer")
            << oldest << QStringList({ "a=0", "deep:b=10" }) << QStringList({ "a" });
        QTest::newRow("high quality, the deep one larger")
            << large << QStringList({ "a=10", "deep:b=20" }) << QStringList({ "b" });
        QTest::newRow("low quality, the deep one larger")
            << small << QStringList({ "a=10", "deep:b=20" }) << QStringList({ "a" });
        QTest::newRow("high res, the deep one larger")
            << high << QStringList({ "a.png=4x4", "deep:b.png=8x8" }) << QStringList({ "b.png" });
        // 16 pixels against 64 keeps b.png. Were neither readable, both would count one pixel, the
        // tie would keep the first, and b.png would be selected.
        QTest::newRow("low res, both deep")
            << low << QStringList({ "deep:a.png=4x4", "deep:b.png=8x8" }) << QStringList({ "a.png" });
    }
    void keyedRules()
    {
        QFETCH(Rule, rule);
        QFETCH(QStringList, group);
        QFETCH(QStringList, selected);
        // The rule is passed on because it decides what the values mean: seconds, image sizes or
        // bytes.
        const QStringList paths = makeGroup(group, rule);
        // The order counts as well: selected copies must come back in the order of the group.
        QCOMPARE(namesOf(GroupItemAutoSelector::autoSelect(paths, rule)), selected);
    }

    void similarEntriesComeBackAsRealPaths()
    {
        const QStringList paths = makeGroup({ "a=20", "b=10" }, GroupItemAutoSelector::SelectHighQuality);
        // The suffix exists only in this list; the file on disk has the plain name. The size must
        // therefore be read from the stripped path.
        const QStringList group { paths[0] + "_simlar_91", paths[1] };
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectHighQuality),
            QStringList({ paths[0] }));
        // Compared with paths and not with group: even a rule that judges nothing must return
        // names that can be found on disk.
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectAll), paths);
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectNone), QStringList());
        // The priority rule needs the map; through autoSelect it selects nothing.
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectByPriority), QStringList());
        // A bare number cast to Rule must give an empty selection too, so that a stray value marks
        // no file.
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, Rule(42)), QStringList());
    }

    void fileNameScore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("score");
        QTest::newRow("plain") << "/photos/a.jpg" << 100;
        QTest::newRow("numbered in parentheses") << "/photos/a (1).jpg" << 50;
        QTest::newRow("folder marker") << "/Downloads/a.jpg" << 70;
        // The name contains both copy and copy of. These are two markers at 50 each, so 100 falls
        // to 0.
        QTest::newRow("copy and copy of both count") << "/photos/Copy of a.jpg" << 0;
        QTest::newRow("new inside a word") << "/photos/news.jpg" << 80;
        // The word new costs 20 in the folder as it does in the name, less than other folder
        // markers at 30.
        QTest::newRow("new in the folder") << "/New Folder/a.jpg" << 80;
        // The matches are _202, -05 and -01; the 4 has no separator in front. 100 less three times
        // 50 is -50.
        QTest::newRow("three numbered matches in a date") << "/photos/IMG_2024-05-01.jpg" << -50;
        QTest::newRow("four digits after underscore match once") << "/photos/IMG_1234.jpg" << 50;
        QTest::newRow("each word once, however often") << "/x/a_bak.bak" << 50;
        QTest::newRow("two markers in one name") << "/x/backup copy.txt" << 0;
        // Lower-casing must reach beyond ASCII, or the capitals would not match the marker.
        QTest::newRow("Cyrillic, upper case") << QString::fromUtf8("/x/КОПИЯ.jpg") << 50;
        QTest::newRow("Chinese marker") << QString::fromUtf8("/x/写真 副本.jpg") << 50;
        // 30 for the folder tmp, 50 for copy and 50 for (2) take 100 down to -30.
        QTest::newRow("name and folder markers add up") << "/tmp/copy (2).jpg" << -30;
    }
    void fileNameScore()
    {
        QFETCH(QString, path);
        QFETCH(int, score);
        QCOMPARE(GroupItemAutoSelector::fileNameScore(path), score);
    }

    // Every marker word (as written and in upper case, in the name and in the folder) and every numbering
    // form, in clean absolute paths and in paths that must be made absolute and clean first.
    void fileNameScoreAsBefore_data()
    {
        QTest::addColumn<QString>("path");
        QStringList names;
        for (const QString &word : GroupItemAutoSelector::fileNameMarkers()) {
            // Three names for each marker: in the middle of a name, in capitals at its start, and
            // doubled with a number attached. The last shows that repeats are charged once and
            // that a marker touching a number hides neither.
            names << QStringLiteral("a %1 b.jpg").arg(word) << word.toUpper() + QStringLiteral(".JPG")
                  << word + word + QStringLiteral("_2");
        }
        // The forms sit at the edges of the pattern: (1234) has too many digits before the bracket
        // closes, (1 never closes, --1 and __2 match from the second separator, and _12345 matches
        // once with its first three digits.
        for (const char *form : { "(1)", "(12)", "(123)", "(1234)", "()", "(x)", "(1", "((7))", "_(3)", "_1", "_12",
                 "_123", "_12345", "-1", "-9999", "--1", "__2", "_", "-", "a-b", "a_b", "x(5)y_6z-7", "(0)(1)(2)",
                 "IMG_2024-05-01", "_-_1", "(1)-1_1" }) {
            names << QStringLiteral("photo %1.jpg").arg(QLatin1String(form)) << QLatin1String(form);
        }
        // Digits of other scripts are no numbering.
        names << QString::fromUtf8("a_\u0663.jpg") << QString::fromUtf8("a (\uff11).jpg")
              << QString::fromUtf8("a-\U0001D7CF");
        names << QString::fromUtf8("\u0130MG_1 KOP\u0130E.jpg") << QString::fromUtf8("\U0001F600 copy (2).png")
              << QString();
        const QStringList folders { "/photos", "/", "/Users/x/Downloads/New Folder", QString::fromUtf8("/x/КОПИЯ/副本"),
            "relative/tmp", "/x//Backup", "/x/./y/../Desktop", "/trash/" };
        int row = 0;
        for (const QString &folder : folders) {
            for (const QString &name : names) {
                const QString path = folder.endsWith('/') ? folder + name : folder + '/' + name;
                // The running number keeps the row names distinct. The path is passed as an
                // argument and not as the format, so a percent sign in it would do no harm.
                QTest::addRow("%d %s", row++, qPrintable(path)) << path;
            }
        }
        QTest::addRow("bare name") << "copy (1).jpg";
        QTest::addRow("folder only") << "/x/backup/";
        QTest::addRow("root") << "/";
        QTest::addRow("empty") << "";
    }
    void fileNameScoreAsBefore()
    {
        QFETCH(QString, path);
        // The rows carry no expected score; the reference works it out from the same path.
        QCOMPARE(GroupItemAutoSelector::fileNameScore(path), referenceNameScore(path));
    }

    // The rows name files that are not created, so no entry gains from being on disk and the
    // scores decide alone. The copy with the highest score is kept.
    void fileNameRule_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("single") << QStringList({ "/photos/a.jpg" }) << QStringList();
        QTest::newRow("numbered copy goes")
            << QStringList({ "/photos/a.jpg", "/photos/a (1).jpg" }) << QStringList({ "/photos/a (1).jpg" });
        // The same pair the other way round: the score decides, not the place in the group.
        QTest::newRow("numbered copy first in group")
            << QStringList({ "/photos/a (1).jpg", "/photos/a.jpg" }) << QStringList({ "/photos/a (1).jpg" });
        QTest::newRow("copy in Downloads goes")
            << QStringList({ "/Downloads/a.jpg", "/photos/a.jpg" }) << QStringList({ "/Downloads/a.jpg" });
        QTest::newRow("equal scores keep the first")
            << QStringList({ "/p/b.jpg", "/p/a.jpg", "/q/c.jpg" }) << QStringList({ "/p/a.jpg", "/q/c.jpg" });
        // The suffix is removed before scoring and from the result. The remaining name still has
        // its (2) and scores 50 against 100.
        QTest::newRow("similar entries stripped")
            << QStringList({ "/p/a (2).jpg_simlar_80", "/p/a.jpg" }) << QStringList({ "/p/a (2).jpg" });
    }
    void fileNameRule()
    {
        QFETCH(QStringList, group);
        QFETCH(QStringList, selected);
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectByFileName), selected);
    }

    // The map gives folders a number. Copies under the lowest number are kept and higher ones go,
    // while a negative number protects its folder. Where the numbers do not tell the copies apart,
    // the file name decides.
    void priorityRule_data()
    {
        QTest::addColumn<PriorityMap>("map");
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("selected");

        QTest::newRow("empty group") << PriorityMap({ { "/d", 1 } }) << QStringList() << QStringList();
        QTest::newRow("empty map is the file-name rule")
            << PriorityMap() << QStringList({ "/p/a (1).jpg", "/p/a.jpg" }) << QStringList({ "/p/a (1).jpg" });
        QTest::newRow("higher priority goes") << PriorityMap({ { "/keep", 1 }, { "/dup", 2 } })
                                              << QStringList({ "/dup/a", "/keep/a" }) << QStringList({ "/dup/a" });
        // /x/a lies in no listed folder and ranks below 1. It becomes the lowest of the group, so
        // even the copy under /keep is selected.
        QTest::newRow("outside every folder is kept")
            << PriorityMap({ { "/keep", 1 }, { "/dup", 2 } }) << QStringList({ "/keep/a", "/dup/a", "/x/a" })
            << QStringList({ "/keep/a", "/dup/a" });
        // The two copies at priority 1 both stay. A tie at the lowest number is not broken as long
        // as some other copy ranks higher.
        QTest::newRow("all at the lowest priority are kept")
            << PriorityMap({ { "/a", 1 }, { "/b", 1 }, { "/c", 2 } }) << QStringList({ "/a/x", "/b/x", "/c/x" })
            << QStringList({ "/c/x" });
        QTest::newRow("longest folder wins") << PriorityMap({ { "/p", 1 }, { "/p/sub", 5 } })
                                             << QStringList({ "/p/sub/a", "/p/a" }) << QStringList({ "/p/sub/a" });
        // With the numbers swapped, the longer folder must still win for /p/sub/a and give it 1.
        // Taking the highest number of all matching folders would give both copies 5.
        QTest::newRow("nested folder with a lower priority")
            << PriorityMap({ { "/p", 5 }, { "/p/sub", 1 } }) << QStringList({ "/p/sub/a", "/p/a" })
            << QStringList({ "/p/a" });
        QTest::newRow("plain text prefix, no separator check")
            << PriorityMap({ { "/ph", 2 } }) << QStringList({ "/x/a", "/photos/a" }) << QStringList({ "/photos/a" });
        QTest::newRow("case-sensitive prefix")
            << PriorityMap({ { "/Dup", 2 } }) << QStringList({ "/k/a", "/dup/a" }) << QStringList({ "/dup/a" });
        // Once a protected copy is in the group, everything not protected goes, including /x/a,
        // which no folder covers and which would be kept without the negative number.
        QTest::newRow("negative keeps, everything else goes")
            << PriorityMap({ { "/safe", -1 }, { "/dup", 3 } }) << QStringList({ "/dup/a", "/safe/a", "/x/a" })
            << QStringList({ "/dup/a", "/x/a" });
        // With nothing but protected copies there is no one left to select, and the file name is
        // not consulted.
        QTest::newRow("all negative selects nothing") << PriorityMap({ { "/safe", -1 }, { "/safer", -7 } })
                                                      << QStringList({ "/safe/a", "/safer/a" }) << QStringList();
        // Both copies have priority 2, so the scores of 50 and 100 decide and the numbered one
        // goes.
        QTest::newRow("equal priorities fall back to the file name")
            << PriorityMap({ { "/p", 2 } }) << QStringList({ "/p/a (1).jpg", "/p/a.jpg" })
            << QStringList({ "/p/a (1).jpg" });
        // The repeated path appears once in the result, so it is not handed on twice.
        QTest::newRow("a path twice counts once") << PriorityMap({ { "/k", 1 }, { "/d", 2 } })
                                                  << QStringList({ "/d/x", "/d/x", "/k/x" }) << QStringList({ "/d/x" });
        // The lower priority under /k keeps its copy; the selected entry comes back without its
        // suffix, under the name the file has on disk.
        QTest::newRow("similar entries stripped")
            << PriorityMap({ { "/k", 1 }, { "/d", 2 } }) << QStringList({ "/d/x.jpg_simlar_90", "/k/x.jpg" })
            << QStringList({ "/d/x.jpg" });
    }
    void priorityRule()
    {
        QFETCH(PriorityMap, map);
        QFETCH(QStringList, group);
        QFETCH(QStringList, selected);
        QCOMPARE(GroupItemAutoSelector::selectByPriority(group, map), selected);
    }

    // Rules that need no file contents: what is kept must still be a copy on disk.
    void keptCopyStaysOnDisk_data()
    {
        QTest::addColumn<PriorityMap>("map"); // empty: the file-name rule
        QTest::addColumn<QStringList>("group"); // "-" in front: missing
        QTest::addColumn<QStringList>("selected");
        // a.jpg has the best score but is gone. The other two are level, each with one number in
        // the name, so the first of them stays. The missing entry is not selected.
        QTest::newRow("file name, the best name is gone")
            << PriorityMap() << QStringList({ "-a.jpg", "a (1).jpg", "a (2).jpg" }) << QStringList({ "a (2).jpg" });
        // Without the check on disk the protected entry would count as the kept copy and a.jpg,
        // the only real file, would be selected.
        QTest::newRow("priority, the protected copy is gone")
            << PriorityMap({ { "safe", -1 } }) << QStringList({ "-safe/a.jpg", "a.jpg" }) << QStringList();
        // With the copy at 1 gone, the lowest number still on disk is 2. That copy stays and only
        // the one at 3 goes.
        QTest::newRow("priority, the lowest priority copy is gone")
            << PriorityMap({ { "keep", 1 }, { "dup", 2 }, { "dup2", 3 } })
            << QStringList({ "-keep/a.jpg", "dup/a.jpg", "dup2/a.jpg" }) << QStringList({ "dup2/a.jpg" });
    }
    void keptCopyStaysOnDisk()
    {
        QFETCH(PriorityMap, map);
        QFETCH(QStringList, group);
        QFETCH(QStringList, selected);
        const QString folder = m_dir.filePath(QString::number(++m_fixture)) + '/';
        QStringList paths;
        for (const QString &entry : group) {
            // Only a dash at the very start is a mark and is removed; one later in a name would
            // stay.
            const QString path = folder + QString(entry).remove(QRegularExpression("^-"));
            paths << path;
            // The folder is created for missing entries too, so what is absent is the file alone.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            if (!entry.startsWith('-'))
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        // The rows use short folder names, which are put under this row's folder here. Since
        // folders match as a text prefix, the closing slash keeps dup from matching dup2 as well.
        PriorityMap rooted;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            rooted.insert(folder + it.key() + '/', it.value());
        const QStringList result = map.isEmpty()
            ? GroupItemAutoSelector::autoSelect(paths, GroupItemAutoSelector::SelectByFileName)
            : GroupItemAutoSelector::selectByPriority(paths, rooted);
        // replaceInStrings changes the list it is called on, so it works on a copy of the constant
        // result. Removing the folder leaves the short names of the rows.
        QCOMPARE(QStringList(result).replaceInStrings(folder, QString()), selected);
    }

    // A file really named like a similar-image entry is no entry of another file: the selection names it.
    void fileNamedLikeAnEntryStaysItself()
    {
        const QStringList paths = makeGroup({ "x.jpg=10", "x.jpg_simlar_5=30", "y.jpg=20" }, Rule::SelectHighQuality);
        // Leaves out x.jpg, which stays on disk as a trap. It has 10 bytes: if the entry were
        // stripped to that name it would be the smallest and be kept, and y.jpg would be selected.
        // By its own 30 bytes it is larger than y.jpg and goes.
        const QStringList group = paths.mid(1);
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectHighQuality),
            QStringList({ paths[1] }));
        QCOMPARE(GroupItemAutoSelector::autoSelect(group, GroupItemAutoSelector::SelectAll), group);
        // The key is the full name of the file. Stripped to x.jpg, the path would be shorter than
        // the key and match no folder.
        QCOMPARE(GroupItemAutoSelector::selectByPriority(group, { { paths[1], 2 } }), QStringList({ paths[1] }));
    }

    // Opening a fifo for its header waits for a writer: the pool thread, and the window blocked on the
    // whole map, would never return.
    void resolutionRuleDoesNotOpenFifo()
    {
        const QStringList paths = makeGroup({ "a.png=2x2", "b.png=4x4" }, Rule::SelectLowResolution);
        const QByteArray fifo = QFile::encodeName(paths[0]);
        // The image made by makeGroup has to go first, because mkfifo fails on a name that exists.
        QVERIFY(QFile::remove(paths[0]));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QStringList selected;
        // The rule runs on a thread of its own so that a blocked open stops that thread and not
        // the test. The lambda writes to selected by reference, which is read only after the join.
        std::unique_ptr<HandOverThread> thread = HandOverThread::create(
            [&] { selected = GroupItemAutoSelector::autoSelect(paths, GroupItemAutoSelector::SelectLowResolution); });
        thread->start();
        if (!thread->join(10000)) {
            ::close(::open(fifo.constData(), O_WRONLY)); // lets the reader go, so the test can end
            // This join has no limit and must come before QFAIL, which returns from the function:
            // the thread still uses paths and selected, which live on this stack.
            thread->join();
            QFAIL("the rule waited on the fifo");
        }
        // The low-resolution rule keeps the most pixels. b.png has 16 and the fifo offers no
        // header to read, so the fifo is the one selected.
        QCOMPARE(selected, QStringList({ paths[0] }));
    }

    // A link to a copy, or a FIFO, is no copy: a rule that keeps only such an entry would take the one
    // regular file of the group. "name>target" is a link, "name|" a FIFO, anything else a file.
    void keptCopyIsARegularFile_data()
    {
        QTest::addColumn<int>("rule"); // 3: the priority rule with an empty map
        QTest::addColumn<QStringList>("group");
        // The regular file comes first in one group and last in the other. Rules that keep the
        // first of equals and rules that keep the last therefore both meet a case where their
        // usual choice would be the link or the fifo.
        const QStringList linked { "real.dat", "link.dat>real.dat" };
        const QStringList piped { "pipe.dat|", "mid.dat" };
        // Steps through the enum by number, so it relies on the values from SelectNewest to
        // SelectLowQuality following one another without gaps.
        for (int rule = GroupItemAutoSelector::SelectNewest; rule <= GroupItemAutoSelector::SelectLowQuality; ++rule) {
            QTest::addRow("rule %d, a link to the file", rule) << rule << linked;
            QTest::addRow("rule %d, a fifo beside the file", rule) << rule << piped;
        }
    }
    void keptCopyIsARegularFile()
    {
        QFETCH(int, rule);
        QFETCH(QStringList, group);
        const QString folder = m_dir.filePath(QString::number(++m_fixture));
        QVERIFY(QDir().mkpath(folder));
        QStringList paths;
        QString regular;
        for (const QString &entry : group) {
            // Cuts the entry at the first > or |, so link.dat>real.dat gives the name link.dat.
            const QString name = entry.section(QRegularExpression("[>|]"), 0, 0);
            const QString path = folder + '/' + name;
            paths << path;
            if (entry.contains('>')) {
                // The target is a bare name, which the system resolves from the folder of the
                // link; it points at real.dat beside it.
                QVERIFY(QFile::link(entry.section('>', 1), path));
            } else if (entry.endsWith('|')) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("same bytes");
                // Each group has exactly one such file, the copy that must not be selected.
                regular = path;
            }
        }
        // Through autoSelect the priority rule selects nothing, so the check below would pass
        // without testing it. Called directly with an empty map, it has a choice to make.
        const QStringList selected = rule == GroupItemAutoSelector::SelectByPriority
            ? GroupItemAutoSelector::selectByPriority(paths, {})
            : GroupItemAutoSelector::autoSelect(paths, Rule(rule));
        // Only the regular file is checked. Whether the link or the fifo is selected is left open.
        QVERIFY2(!selected.contains(regular), qPrintable(selected.join(", ")));
        // This rule keeps nothing back, so links and fifos are returned with the rest.
        QCOMPARE(GroupItemAutoSelector::autoSelect(paths, GroupItemAutoSelector::SelectAll), paths);
    }

    // Runs four rules in turn over the same groups. Each call must replace what the one before
    // left in the store, so the order of the calls is part of the test.
    void autoSelectAllExWritesTheStore()
    {
        TFileData &store = *TFileData::instance();
        // The store is one shared object, so groups already in it are removed first.
        store.clear();
        QList<std::pair<QString, QList<QString>>> groups;
        for (int i = 0; i < 300; ++i) {
            // Key and paths carry the same number, so a result written to the wrong group would
            // show.
            const QString key = QStringLiteral("K%1").arg(i);
            const QStringList files { QStringLiteral("/keep/%1.jpg").arg(i), QStringLiteral("/dup/%1.jpg").arg(i),
                QStringLiteral("/dup/%1 (1).jpg_simlar_88").arg(i) };
            groups.append({ key, files });
            store.addSimilarGroup(key, files);
            // Every group starts with a selection that no rule would give. If it were added to
            // instead of replaced, /stale would appear in the lists below.
            store.setSelectedFiles(key, { "/stale" });
        }
        // A copy to compare with at the end: the call must not change the list it is given.
        const auto before = groups;

        GroupItemAutoSelector::autoSelectAllEx(groups, GroupItemAutoSelector::SelectAll);
        QCOMPARE(store.selectedFiles("K7"), QStringList({ "/keep/7.jpg", "/dup/7.jpg", "/dup/7 (1).jpg" }));

        // After the previous call every group has three files selected. A run that skipped groups
        // with an empty result would leave them so.
        GroupItemAutoSelector::autoSelectAllEx(groups, GroupItemAutoSelector::SelectNone);
        QVERIFY2(selectedGroups(groups) == 0, "an empty result clears the group's selection");

        GroupItemAutoSelector::autoSelectAllEx(groups, GroupItemAutoSelector::SelectByFileName);
        QCOMPARE(selectedGroups(groups), 300);
        // The first entry is kept and the other two go; the numbered one is stored without its
        // suffix.
        QCOMPARE(store.selectedFiles("K3"), QStringList({ "/dup/3.jpg", "/dup/3 (1).jpg" }));

        // The priority map comes from the preferences; here it protects /dup over /keep.
        PxPreferences::instance()->selectionPreferences->mapPriority = { { "/keep", 2 }, { "/dup", 1 } };
        // Both copies under /dup share the lowest number and stay, although one of them has a
        // numbered name. Only the copy under /keep is selected.
        GroupItemAutoSelector::autoSelectAllEx(groups, GroupItemAutoSelector::SelectByPriority);
        QCOMPARE(selectedGroups(groups), 300);
        QCOMPARE(store.selectedFiles("K299"), QStringList({ "/keep/299.jpg" }));

        QCOMPARE(groups, before);
        // The store's own file list still has the entry with its suffix: stripping applies to the
        // selection and not to the group.
        QCOMPARE(store.groupFiles("K3"), before[3].second);
    }
};

QTEST_GUILESS_MAIN(tst_GroupItemAutoSelector)
#include "tst_GroupItemAutoSelector.moc"
