#include "PhotoFixture.h"
#include "TestTree.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

// Whole scans with the similar-image stage: the same folder gives the same project every scan.
class tst_TControlUIImages : public QObject
{
    Q_OBJECT

private:
    TestTree sandbox;
    TControlUI *ctl = nullptr;
    bool scan(const QString &folder)
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        ctl->startScan({ folder });
        return done.wait(120000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        sandbox.becomeHome();
        ctl = TControlUI::instance();
        QVERIFY(PxPreferences::instance()->generalPreferences->hasSimilar); // the default
    }

    // Folders are walked, size groups matched and images compared on several threads: the groups, their
    // order, keys, percentages and selections, and so the saved project, must not depend on which ran first.
    void sameProjectEveryScan()
    {
        const QString folder = sandbox.path("photos");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writePhotoPairs(folder.toStdString()));
        // A similar group that merges into the duplicate group of its first picture.
        QVERIFY(QFile::copy(folder + "/p2.jpg", folder + "/p2 copy.jpg"));
        // Two folders of the same files, and copies spread over folders the walk lists at once.
        for (const char *name : { "album", "album again" }) {
            writeFile(folder + "/" + name + "/a.dat", QByteArray(4000, 'a'));
            writeFile(folder + "/" + name + "/b.dat", QByteArray(5000, 'b'));
        }
        for (int i = 0; i < 8; ++i)
            writeFile(folder + QString("/spread %1/c.dat").arg(i), QByteArray(7000, 'c'));
        PxGenernalPreferences *similar = PxPreferences::instance()->generalPreferences;
        PxSelectionPreferences *selection = PxPreferences::instance()->selectionPreferences;
        const bool wasSelected = similar->selectedSimilar;
        const bool wasFolders = selection->scanDupDirectory;
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threadsBefore = pool->maxThreadCount();
        const auto restore = qScopeGuard([&] {
            similar->selectedSimilar = wasSelected;
            selection->scanDupDirectory = wasFolders;
            pool->setMaxThreadCount(threadsBefore);
        });
        similar->selectedSimilar = true;
        selection->scanDupDirectory = true;

        QByteArray first;
        for (const int threads : { 1, 8 }) {
            pool->setMaxThreadCount(threads);
            for (int run = 0; run < 5; ++run) {
                TFileData::instance()->clear();
                QVERIFY(scan(folder));
                QSignalSpy saved(ctl, &TControlUI::onSaveProjectComplated);
                const QString project = sandbox.path(QString("scan-%1-%2.lvp").arg(threads).arg(run));
                ctl->saveProject(project);
                QVERIFY(saved.wait(60000));
                QCOMPARE(saved.constFirst().constFirst().toInt(), 1);
                // The scan's duration is the one thing allowed to differ.
                const QString text = QString::fromUtf8(readFile(project))
                                         .replace(QRegularExpression(QStringLiteral("scanTime=\"[^\"]*\"")), {});
                const QByteArray bytes = text.toUtf8();
                if (first.isEmpty()) {
                    first = bytes;
                    // The fixture shows what it is meant to: a merged group and a folder group.
                    QVERIFY2(text.contains("p2 copy.jpg") && text.contains("_simlar_"), qPrintable(text));
                    QVERIFY2(text.contains("album again<"), qPrintable(text));
                    continue;
                }
                QVERIFY2(bytes == first,
                    qPrintable(QString("%1 threads, scan %2:\n%3\nfirst:\n%4")
                                   .arg(threads)
                                   .arg(run + 1)
                                   .arg(text, QString::fromUtf8(first))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_TControlUIImages)
#include "tst_TControlUIImages.moc"
