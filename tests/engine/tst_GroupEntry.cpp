/*
 * Checks how a group entry, a path that may end in _simlar_ and a percentage, is split, written
 * and looked up on disk. Each test slot takes its rows from the slot of the same name with _data,
 * which Qt Test runs first. Splitting and writing are tied together by a round trip: what make
 * writes, parse must take apart into the same path and percent. The lookup runs against files
 * created in a fresh temporary folder for each row, so no row sees what another left.
 */
#include "GroupEntry.h"
#include "TestTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// How a group's entry is read: from its text alone, and with the single look at the disk.
class tst_GroupEntry : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("similar");
        QTest::newRow("plain path") << "/p/a.jpg"
                                    << "/p/a.jpg" << 100 << false;
        QTest::newRow("similar entry") << "/p/a.jpg_simlar_87"
                                       << "/p/a.jpg" << 87 << true;
        QTest::newRow("only the last marker") << "/p/x_simlar_5.jpg_simlar_87"
                                              << "/p/x_simlar_5.jpg" << 87 << true;
        // Both markers have digits behind them, yet only the last one ends the text. A search that
        // stopped at the first would give /p/x.
        QTest::newRow("two markers, digits behind both") << "/p/x_simlar_5_simlar_7"
                                                         << "/p/x_simlar_5" << 7 << true;
        // Without digits the whole text is the path, with the same values a plain path has: 100
        // and not similar.
        QTest::newRow("marker without digits") << "/p/a.jpg_simlar_"
                                               << "/p/a.jpg_simlar_" << 100 << false;
        QTest::newRow("digits not at the end") << "/p/a_simlar_87.jpg"
                                               << "/p/a_simlar_87.jpg" << 100 << false;
        QTest::newRow("suffix without underscore") << "/p/a.jpg_simlar87"
                                                   << "/p/a.jpg_simlar87" << 100 << false;
        QTest::newRow("a sign is no digit") << "/p/a.jpg_simlar_-5"
                                            << "/p/a.jpg_simlar_-5" << 100 << false;
        // U+0665 is a digit to QChar::isDigit, but the percentage takes ASCII digits alone.
        QTest::newRow("non-ASCII digits")
            << QString("/p/a.jpg_simlar_\u0665") << QString("/p/a.jpg_simlar_\u0665") << 100 << false;
        // A regular expression's $ also matches in front of a final newline; the digits must reach
        // the very end.
        QTest::newRow("trailing newline") << "/p/a.jpg_simlar_5\n"
                                          << "/p/a.jpg_simlar_5\n"
                                          << 100 << false;
        // File names may hold a newline, which a plain dot in a pattern does not match.
        QTest::newRow("newline inside the path") << "/p/a\nb.jpg_simlar_5"
                                                 << "/p/a\nb.jpg" << 5 << true;
        QTest::newRow("percent 0") << "/p/a.jpg_simlar_0"
                                   << "/p/a.jpg" << 0 << true;
        QTest::newRow("leading zeros") << "/p/a.jpg_simlar_007"
                                       << "/p/a.jpg" << 7 << true;
        QTest::newRow("over 100") << "/p/a.jpg_simlar_250"
                                  << "/p/a.jpg" << 250 << true;
        // The suffix still counts and is cut off. Only the number fails to convert, and the
        // percent becomes 0.
        QTest::newRow("too large for an int") << "/p/a.jpg_simlar_99999999999"
                                              << "/p/a.jpg" << 0 << true;
        QTest::newRow("marker alone") << "_simlar_5" << QString("") << 5 << true;
        QTest::newRow("empty") << QString("") << QString("") << 100 << false;
    }
    void parse()
    {
        QFETCH(QString, entry);
        const GroupEntry::Parsed parsed = GroupEntry::parse(entry);
        QTEST(parsed.path, "path");
        QTEST(parsed.percent, "percent");
        QTEST(parsed.similar, "similar");
    }

    // The one writer of the form: the text project files hold, and what parse reads back, whatever the path.
    void make_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("entry");
        QTest::newRow("photo") << "/p/a.jpg" << 87 << "/p/a.jpg_simlar_87";
        // A plain path also parses to 100, so the similar flag, not the percent, tells the two
        // apart.
        QTest::newRow("a head at 100") << "/p/a.jpg" << 100 << "/p/a.jpg_simlar_100";
        QTest::newRow("a path that looks like an entry") << "/p/x_simlar_5.jpg" << 60 << "/p/x_simlar_5.jpg_simlar_60";
        // make appends without looking at the path, and parse removes one suffix, not two: back
        // come /p/x_simlar_5 and 0, not /p/x.
        QTest::newRow("a path ending like an entry") << "/p/x_simlar_5" << 0 << "/p/x_simlar_5_simlar_0";
        QTest::newRow("blanks and non-ASCII")
            << QString::fromUtf8("/p/a b/\xc3\xbc.png") << 55 << QString::fromUtf8("/p/a b/\xc3\xbc.png_simlar_55");
    }
    void make()
    {
        QFETCH(QString, path);
        QFETCH(int, percent);
        const QString entry = GroupEntry::make(path, percent);
        QTEST(entry, "entry");
        const GroupEntry::Parsed parsed = GroupEntry::parse(entry);
        QCOMPARE(parsed.path, path);
        QCOMPARE(parsed.percent, percent);
        QVERIFY(parsed.similar);
    }

    // Real files in a temporary folder: "real" names a file that exists under the entry's own name.
    void resolve_data()
    {
        QTest::addColumn<QString>("entry"); // relative to the folder
        QTest::addColumn<QString>("resolved"); // relative to the folder
        QTest::newRow("plain, there") << "a.jpg"
                                      << "a.jpg";
        QTest::newRow("plain, missing") << "gone.jpg"
                                        << "gone.jpg";
        QTest::newRow("similar entry of a file") << "a.jpg_simlar_90"
                                                 << "a.jpg";
        QTest::newRow("similar entry of a missing file") << "gone.jpg_simlar_90"
                                                         << "gone.jpg";
        // real.jpg exists as well, so cutting the suffix would also name a file, but the wrong
        // one. The full name is tried first.
        QTest::newRow("a file really so named") << "real.jpg_simlar_5"
                                                << "real.jpg_simlar_5";
        QTest::newRow("a folder so named") << "dir_simlar_3"
                                           << "dir_simlar_3";
        // The link's target does not exist. A check that follows links, as QFile::exists does,
        // would miss it and cut the suffix.
        QTest::newRow("a dangling link so named") << "link.jpg_simlar_7"
                                                  << "link.jpg_simlar_7";
        // The suffix on the folder must survive, since only the end of the whole path is looked
        // at.
        QTest::newRow("inside a folder whose name ends like an entry") << "dir_simlar_3/b.jpg_simlar_80"
                                                                       << "dir_simlar_3/b.jpg";
    }
    void resolve()
    {
        QFETCH(QString, entry);
        QFETCH(QString, resolved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(dir.filePath("a.jpg"), "a");
        writeFile(dir.filePath("real.jpg"), "other");
        writeFile(dir.filePath("real.jpg_simlar_5"), "real");
        // Also provides the folder that the dir_simlar_3 row looks up.
        writeFile(dir.filePath("dir_simlar_3/b.jpg"), "b");
        QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath("link.jpg_simlar_7")));
        QCOMPARE(GroupEntry::resolve(dir.filePath(entry)), dir.filePath(resolved));
    }
};

QTEST_GUILESS_MAIN(tst_GroupEntry)
#include "tst_GroupEntry.moc"
