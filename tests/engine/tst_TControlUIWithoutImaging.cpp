/*
 * Scans a folder while the imaging module's search path points to an empty folder, and checks what
 * still works without the module. The first slot must set the environment before anything creates
 * the loader, then writes a picture pair, a data pair and a file with a raw-photo suffix. The
 * second slot scans twice and counts the notices, and the third reads pictures directly.
 */
#include "ImageFixtures.h"
#include "TestTree.h"
#include "control/TControlUI.h"
#include "module/ImagingLoader.h"
#include "module/PictureReader.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A program whose picture module cannot be loaded: a scan with the similar-image stage says so once per
// scan and still finds its duplicates; pictures Qt reads are still drawn.
class tst_TControlUIWithoutImaging : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sandbox;
    QString tree;

private slots:
    void initTestCase()
    {
#ifndef LV_TEST_HOOKS
        // A skip in initTestCase skips the remaining slots too, so without the hook nothing here
        // runs against a module found elsewhere.
        QSKIP("the module's folder comes from LV_IMAGING_DIR only in a test build (LV_TEST_HOOKS)");
#endif
        QVERIFY(sandbox.isValid());
        for (const char *name : { "home", "config", "cache", "nomodule", "tree" })
            QDir().mkpath(sandbox.filePath(name));
        qputenv("HOME", QFile::encodeName(sandbox.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.filePath("cache")));
        // Before the controller makes the loader: it looks in this empty folder only.
        qputenv(ImagingLoader::folderVariable, QFile::encodeName(sandbox.filePath("nomodule")));
        PxPreferences *preferences = PxPreferences::instance();
        preferences->selectionPreferences->scanDupDirectory = false;
        preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
        preferences->generalPreferences->hasSimilar = true;
        tree = sandbox.filePath("tree");
        QVERIFY(fixtures::writeImage(tree + "/photo.png", fixtures::pattern(300, 200)));
        QVERIFY(QFile::copy(tree + "/photo.png", tree + "/photo copy.png"));
        writeFile(tree + "/a.dat", QByteArray(5000, 'x'));
        writeFile(tree + "/b.dat", QByteArray(5000, 'x'));
        // Same size as the two .dat files but other content, so it passes a size comparison and
        // must fail the content comparison.
        writeFile(tree + "/shot.cr2", QByteArray(5000, 'r'));
    }

    void similarScanSaysSoAndFindsDuplicates()
    {
        TControlUI *ctl = TControlUI::instance();
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        // Both spies live across the two scans, so their sizes are running totals: 1 after the
        // first scan and 2 after the second. A notice given once per process would fail in the
        // second round.
        QSignalSpy unavailable(ctl, &TControlUI::similarUnavailable);
        for (int scan = 1; scan <= 2; ++scan) {
            TFileData::instance()->clear();
            ctl->startScan({ tree });
            QVERIFY(done.wait(60000));
            QCOMPARE(done.size(), scan);
            QCOMPARE(unavailable.size(), scan);
            QVERIFY2(unavailable.constLast().constFirst().toString().contains(ImagingLoader::fileName()),
                qPrintable(unavailable.constLast().constFirst().toString()));
            // The .dat pair is a duplicate group as well, but imageGroups() leaves it out, so the
            // PNG pair alone is counted.
            QCOMPARE(TFileData::instance()->imageGroups().size(), 1);
        }
        QVERIFY(ImagingLoader::instance().failed());
        QVERIFY(!ImagingLoader::instance().loaded());
    }

    void picturesQtReadsAreStillDrawn()
    {
        const QImage photo = picture::read(tree + "/photo.png", 100);
        // The 300x200 picture is fitted to 100 with its proportions kept: 200 x 100 / 300 = 66.7,
        // rounded to 67.
        QCOMPARE(photo.size(), QSize(100, 67));
        // The file holds 5000 equal bytes and no picture, so the read has to end in a null image.
        QVERIFY(picture::read(tree + "/shot.cr2", 100).isNull());
    }
};

QTEST_GUILESS_MAIN(tst_TControlUIWithoutImaging)
#include "tst_TControlUIWithoutImaging.moc"
