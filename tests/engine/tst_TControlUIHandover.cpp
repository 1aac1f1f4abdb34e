/*
 * Drives the controller singleton through whole scans of a small photo folder and through saving
 * and opening a project, and reads the outcome from signal spies and from the TFileData store. The
 * first slot redirects the environment, sets the preferences and writes the photos; the later
 * slots rescan that folder through scan(). Controller, store and preferences are process-wide, so
 * what one slot leaves behind is seen by the next, and a slot that changes a preference has to put
 * it back.
 */
#include "PhotoFixture.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <opencv2/imgcodecs.hpp>

// The controller's third stage and its project relay, driven as the shell drives them.
class tst_TControlUIHandover : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir sandbox;
    QString tree;
    TControlUI *ctl = nullptr;
    // Returns a reference into the shared preferences, so a change made through it lasts beyond
    // the slot that makes it.
    PxGenernalPreferences &similar() { return *PxPreferences::instance()->generalPreferences; }
    QString path(const QString &name) const { return tree + "/" + name; }
    qint64 size(const QString &name) const { return QFileInfo(path(name)).size(); }

    // The caller creates the spy before the start, so it can still count completions after this
    // returns. Store and project path are emptied first because both outlive a slot. False means
    // that no completion came within two minutes.
    bool scan(QSignalSpy &done)
    {
        TFileData::instance()->clear();
        ctl->projectPath.clear();
        ctl->startScan({ tree });
        return done.wait(120000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        // Set before the first call of PxPreferences::instance(), so that paths taken from these
        // variables fall inside the temporary folder and not in the user's own.
        qputenv("HOME", QFile::encodeName(sandbox.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.filePath("cache")));
        TLogger::instance().init(sandbox.filePath("data"));
        PxPreferences *preferences = PxPreferences::instance();
        preferences->selectionPreferences->scanDupDirectory = false;
        preferences->selectionPreferences->scanMethod = PxSelectionPreferences::scanContent;
        preferences->selectionPreferences->selectDuplicate = PxSelectionPreferences::autoSelect;
        similar().hasSimilar = true;
        similar().algorithmHint = PxSelectionPreferences::rbPhash;
        similar().isAddFeatures = true;
        similar().selectedSimilar = true;
        similar().selectionHint = PxSelectionPreferences::selectLowQuality; // keep the largest
        ctl = TControlUI::instance();

        tree = sandbox.filePath("tree");
        QDir().mkpath(tree);
        const cv::Mat photo = makePhoto(1, 10, 800, 600);
        cv::Mat half;
        // 800x600 becomes 400x300. The smaller picture has other bytes than its source, so
        // comparing contents cannot pair the two; it can join the group only through the
        // similar-image stage.
        cv::resize(photo, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        QVERIFY(cv::imwrite(path("photo.jpg").toStdString(), photo));
        // A byte-for-byte copy gives the content stage its one duplicate pair.
        QVERIFY(QFile::copy(path("photo.jpg"), path("photo copy.jpg")));
        QVERIFY(cv::imwrite(path("half.jpg").toStdString(), half, { cv::IMWRITE_JPEG_QUALITY, 70 }));
        QVERIFY(cv::imwrite(path("other.jpg").toStdString(), makePhoto(2, 110, 800, 600)));
    }

    // The resized copy joins the duplicate group of its original; the totals add both stages.
    void scanWithSimilarImages()
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QSignalSpy found(ctl, &TControlUI::onDuplicateItemFound);
        QSignalSpy progress(ctl, &TControlUI::processChange);
        QVERIFY(scan(done));
        QCOMPARE(done.size(), 1);
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        QCOMPARE(ctl->currentStage(), int(TControlUI::SimilarFile));

        TFileData *store = TFileData::instance();
        QCOMPARE(store->fileGroupCount(), 1);
        const QString key = store->keys().constFirst();
        const QStringList entries = store->groupFiles(key);
        QCOMPARE(entries.size(), 3);
        QVERIFY(entries.contains(path("photo.jpg")) && entries.contains(path("photo copy.jpg")));
        // The similar stage appends its match after the duplicates, written as the path plus a
        // suffix that holds the percentage.
        QCOMPARE(entries.constLast(), path("half.jpg") + "_simlar_99");
        // The selection names the plain path, without the suffix that the group entry carries.
        QCOMPARE(store->selectedFiles(key), QStringList { path("half.jpg") });

        QVERIFY(found.size() >= 2);
        // The last two reports are compared: the similar stage adds one file to the count and the
        // size of half.jpg to the bytes.
        const QList<QVariant> beforeSimilar = found.at(found.size() - 2);
        QCOMPARE(found.constLast().at(0).toInt(), beforeSimilar.at(0).toInt() + 1);
        QCOMPARE(found.constLast().at(1).toLongLong(), beforeSimilar.at(1).toLongLong() + size("half.jpg"));
        QCOMPARE(progress.constLast().constFirst().toDouble(), 100.0);
    }

    void scanWithoutSimilarImages()
    {
        similar().hasSimilar = false;
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        const bool ended = scan(done);
        // Restored before the check, because a failing QVERIFY leaves the slot at once and the
        // later slots would then scan without similar images.
        similar().hasSimilar = true;
        QVERIFY(ended);
        QCOMPARE(ctl->currentStage(), int(TControlUI::DuplicateFile));
        QCOMPARE(TFileData::instance()->fileGroupCount(), 1);
        QCOMPARE(TFileData::instance()->groupFiles(TFileData::instance()->keys().constFirst()).size(), 2);
    }

    // However late the stop lands, the stage's totals are still reported, then the scan ends once.
    void stopDuringSimilarImages()
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QSignalSpy found(ctl, &TControlUI::onDuplicateItemFound);
        bool stopped = false;
        // Asks for the stop at the first progress signal seen in the similar stage, and asks again
        // on later signals until stop() returns true.
        const auto stopper = connect(ctl, &TControlUI::processChange, this, [&] {
            if (!stopped && ctl->currentStage() == TControlUI::SimilarFile)
                stopped = ctl->stop();
        });
        QVERIFY(scan(done));
        // The lambda refers to locals of this slot, so it must not stay connected after the slot
        // returns.
        disconnect(stopper);
        // Leaves time for a second completion to arrive, which the count below would then show.
        QTest::qWait(100);
        QVERIFY(stopped);
        QCOMPARE(done.size(), 1);
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        QVERIFY(found.size() >= 2);
    }

    void projectsThroughTheController()
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        QVERIFY(scan(done));
        const QStringList groupsBefore = TFileData::instance()->groupFiles(TFileData::instance()->keys()[0]);

        QSignalSpy saved(ctl, &TControlUI::onSaveProjectComplated);
        // The folder does not exist, so the file cannot be written and the completion carries 0.
        ctl->saveProject(sandbox.filePath("no/such/folder/p.dupproj"));
        QVERIFY(saved.wait(30000));
        QCOMPARE(saved.constLast().constFirst().toInt(), 0);
        QVERIFY2(ctl->projectPath.isEmpty(), "a failed save leaves the results unsaved");

        const QString project = sandbox.filePath("scan.dupproj");
        ctl->saveProject(project);
        ctl->openSaveThread.join(); // as the shell does
        // A spy's wait() succeeds only on a signal that arrives after it begins, so the completion
        // has to be delivered through the event loop after the join.
        QVERIFY(saved.wait(30000));
        QCOMPARE(saved.constLast().constFirst().toInt(), 1);
        QCOMPARE(ctl->projectPath, project);
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);

        // As the shell opens one: clear the store, call the member, mark the controller busy.
        QSignalSpy opened(ctl, &TControlUI::onOpenProjectComplated);
        QSignalSpy openProgress(ctl, &TControlUI::onOpenProjectProcess);
        ctl->projectPath.clear();
        TFileData::instance()->clear();
        QVERIFY(ctl->openSaveThread.openProject(project));
        ctl->threadStatus = TControlUI::Starting;
        QVERIFY(opened.wait(30000));
        QCOMPARE(ctl->threadStatus, TControlUI::Stoped);
        const QList<QVariant> args = opened.constLast();
        QCOMPARE(args.at(0).toInt(), 1);
        QCOMPARE(args.at(1).toInt(), 3);
        // photo.jpg and its copy have the same size, hence twice that size plus the resized
        // picture.
        QCOMPARE(args.at(2).toLongLong(), 2 * size("photo.jpg") + size("half.jpg"));
        QCOMPARE(args.at(3).toLongLong(), qlonglong(ctl->scannedFileCount()));
        QVERIFY(QTime::fromString(args.at(4).toString(), "hh:mm:ss").isValid());
        QCOMPARE(openProgress.size(), 1);
        // The path was cleared before opening, so it is the successful opening that sets it again.
        QCOMPARE(ctl->projectPath, project);
        QCOMPARE(TFileData::instance()->groupFiles(TFileData::instance()->keys()[0]), groupsBefore);

        const QString broken = sandbox.filePath("broken.dupproj");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The elements are never closed, so this is not well-formed XML and the opening must fail.
        file.write("<QuorixLokvista><groups>");
        file.close();
        TFileData::instance()->clear();
        QVERIFY(ctl->openSaveThread.openProject(broken));
        QVERIFY(opened.wait(30000));
        QCOMPARE(opened.constLast(), (QList<QVariant> { 0, 0, qlonglong(0), qlonglong(0), QString("00:00:00") }));
        // A failed opening leaves the path of the project opened before.
        QCOMPARE(ctl->projectPath, project);
        QVERIFY(!TFileData::instance()->hasResults());
    }
};

// Runs with a QCoreApplication: the spies get their event loop and no display is needed.
QTEST_GUILESS_MAIN(tst_TControlUIHandover)
#include "tst_TControlUIHandover.moc"
