#include "TLogger.h"
#include "TestTree.h"
#include "control/TControlUI.h"
#include "removal/TImageDeleteWorker.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// A user who scans with the default (sampled) keys and removes the proposed copies never loses bytes that
// exist nowhere else: a generated tree of copies and near-copies, scanned through the controller, removed by
// each method through the delete worker.
class tst_SafeRemoval : public QObject
{
    Q_OBJECT

private:
    TestTree sandbox;
    QString tree;

    static constexpr int fileSize = 30000; // sampled at [0, 4096), [12952, 17048) and [25904, 30000)

    static QByteArray original(int seed)
    {
        QByteArray bytes(fileSize, Qt::Uninitialized);
        QRandomGenerator random(quint32(seed) + 1);
        for (char &c : bytes)
            c = char(random.generate() & 0xff);
        return bytes;
    }
    static QByteArray changedAt(QByteArray bytes, int offset)
    {
        bytes[offset] = char(bytes[offset] ^ 0x01);
        return bytes;
    }
    static QByteArray digest(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    }

    // Every file below root: path -> digest of its bytes.
    static QHash<QString, QByteArray> contents(const QString &root)
    {
        QHash<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out.insert(path, digest(readFile(path)));
        }
        return out;
    }

    bool scan()
    {
        QSignalSpy done(TControlUI::instance(), &TControlUI::onAllComplate);
        TControlUI::instance()->startScan({ tree });
        return done.wait(120000);
    }

    // Removes the whole selection by method; checks that whatever left the tree has its bytes in a file
    // still there, and that what stayed behind is selected and reported with its reason.
    void removeAndCheck(int method, int expectedRefusals)
    {
        const QHash<QString, QByteArray> before = contents(tree);
        const GroupTables found = TFileData::instance()->snapshot();
        TImageDeleteWorker worker(found, method, sandbox.path("removed"));
        worker.doDelete();
        const QHash<QString, QByteArray> after = contents(tree);
        const QSet<QByteArray> left(after.cbegin(), after.cend());
        int gone = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.contains(it.key()))
                continue;
            ++gone;
            QVERIFY2(left.contains(it.value()), qPrintable(it.key() + " left no copy of its bytes"));
        }
        QVERIFY(gone > 0);
        const QList<DeleteResult> failures = worker.failures();
        QCOMPARE(failures.size(), expectedRefusals);
        const GroupTables result = worker.result();
        for (const DeleteResult &failure : failures) {
            QCOMPARE(failure.errorCode, int(RemovalCode::NotVerified));
            QVERIFY(!failure.message.isEmpty());
            QVERIFY2(QFileInfo::exists(failure.path), qPrintable(failure.path));
            bool stillSelected = false;
            for (const QStringList &selected : result.selection)
                stillSelected = stillSelected || selected.contains(failure.path);
            QVERIFY2(stillSelected, qPrintable(failure.path));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        sandbox.becomeHome();
        TLogger::instance().init(sandbox.path("data"));
        QCOMPARE(PxPreferences::instance()->selectionPreferences->scanMethod, PxSelectionPreferences::scanContent);
        QCOMPARE(PxPreferences::instance()->selectionPreferences->selectDuplicate, PxSelectionPreferences::autoSelect);
    }

    void init()
    {
        tree = sandbox.path("tree");
        QDir(tree).removeRecursively();
        QDir(sandbox.path("removed")).removeRecursively();
        TFileData::instance()->clear();
    }

    void nearCopiesOfFiles_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("trash") << 0;
        QTest::newRow("for good") << 1;
        QTest::newRow("into a folder") << 2;
    }
    // Per original: an exact copy, and copies with one byte changed between the samples, in the middle sample
    // and in the last byte. The copy changed between the samples shares the sampled key: for half of the
    // originals its name is the one the file-name rule keeps, so the original and its exact copy are
    // proposed against a copy that differs.
    void nearCopiesOfFiles()
    {
        QFETCH(int, method);
        const int originals = 12;
        for (int i = 0; i < originals; ++i) {
            const QByteArray bytes = original(i);
            const bool nearKept = i % 2 == 0;
            const QString name = QStringLiteral("%1.dat").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(tree + (nearKept ? "/backup/" : "/photos/") + name, bytes);
            writeFile(tree + "/copy/" + name, bytes);
            writeFile(tree + (nearKept ? "/photos/" : "/backup/") + name, changedAt(bytes, 8000));
            writeFile(tree + "/middle/" + name, changedAt(bytes, fileSize / 2));
            writeFile(tree + "/last/" + name, changedAt(bytes, fileSize - 1));
        }
        QVERIFY(scan());
        QCOMPARE(TFileData::instance()->snapshot().fileGroups.size(), originals);
        // Kept is the copy in "photos"; refused are the selected files whose bytes differ from it: the near
        // copy where the original is kept, the original and its exact copy where the near copy is kept.
        removeAndCheck(method, originals / 2 + 2 * (originals / 2));
    }

    // Two folders whose files differ only in the middle of one file share their sampled keys and become a
    // folder group; removing one of them would lose that file.
    void nearCopiesOfFolders()
    {
        PxPreferences::instance()->selectionPreferences->scanDupDirectory = true;
        const auto restore
            = qScopeGuard([] { PxPreferences::instance()->selectionPreferences->scanDupDirectory = false; });
        for (int method : { 0, 1, 2 }) {
            init();
            const QByteArray a = original(100);
            const QByteArray b = original(101);
            writeFile(tree + "/album/a.dat", a);
            writeFile(tree + "/album/b.dat", b);
            writeFile(tree + "/album copy/a.dat", changedAt(a, 8000));
            writeFile(tree + "/album copy/b.dat", b);
            const QByteArray c = original(102);
            const QByteArray d = original(103);
            writeFile(tree + "/same/c.dat", c);
            writeFile(tree + "/same/d.dat", d);
            writeFile(tree + "/same copy/c.dat", c);
            writeFile(tree + "/same copy/d.dat", d);
            QVERIFY(scan());
            const GroupTables found = TFileData::instance()->snapshot();
            QCOMPARE(found.dirGroups.size(), 2);
            // The folder pass leaves no selection on folder groups: the user picks one of each.
            GroupTables chosen = found;
            for (auto it = found.dirGroups.cbegin(); it != found.dirGroups.cend(); ++it) {
                const QString first = it->constFirst().path;
                chosen.selection[it.key()] = { first.endsWith(" copy") ? first : it->constLast().path };
            }
            TFileData::instance()->applyRemoval(chosen, chosen.dirGroups.keys());
            removeAndCheck(method, 1);
            QVERIFY(QFileInfo::exists(tree + "/album/a.dat") && QFileInfo::exists(tree + "/album copy/a.dat"));
            QVERIFY(!QFileInfo::exists(tree + "/same copy"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_SafeRemoval)
#include "tst_SafeRemoval.moc"
