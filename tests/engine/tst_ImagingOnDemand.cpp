#include "LogSink.h"
#include "PhotoFixture.h"
#include "TestTree.h"
#include "control/TControlUI.h"
#include "module/ImagingLoader.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTest>

#include <utility>

// Scans with the similar-image stage and the picture module the program loads (not the linked code): the
// module is loaded only once a scan meets a picture.
class tst_ImagingOnDemand : public QObject
{
    Q_OBJECT

private:
    TestTree sandbox;
    TControlUI *ctl = nullptr;
    // The program's log lines, the loaded module's included (they reach the program through its host).
    struct Log : ILogSink {
        void write(const QString &line) override
        {
            const QMutexLocker locker(&mutex);
            lines.append(line);
        }
        QString take()
        {
            const QMutexLocker locker(&mutex);
            return std::exchange(lines, {}).join(QLatin1Char('\n'));
        }
        QMutex mutex;
        QStringList lines;
    };
    ReleasedSink<Log> log;

    // Whether the module's library is mapped into this process: what a user's memory pays for.
    static bool moduleMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(ImagingLoader::fileName().toUtf8());
    }
    bool scan(const QString &folder)
    {
        QSignalSpy done(ctl, &TControlUI::onAllComplate);
        log.take();
        ctl->startScan({ folder });
        return done.wait(120000);
    }

private slots:
    void cleanupTestCase() { setLogSink(nullptr); }
    void initTestCase()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("the program loads its module from LV_IMAGING_DIR only in a test build (LV_TEST_HOOKS)");
#endif
        QVERIFY(sandbox.isValid());
        sandbox.becomeHome();
        // Before anything makes the loader: the built library, as the program finds it.
        qputenv(ImagingLoader::folderVariable, QByteArrayLiteral(LV_IMAGING_DIR));
        setLogSink(&log);
        ctl = TControlUI::instance();
        QVERIFY(PxPreferences::instance()->generalPreferences->hasSimilar); // the default
    }

    // Must run first: once loaded, the module stays for the life of the process.
    void pictureModuleOnlyForPictures()
    {
        const QString folder = sandbox.path("documents");
        writeFile(folder + "/report.pdf", QByteArray(6000, 'r'));
        writeFile(folder + "/notes.txt", QByteArray(3000, 'n'));
        writeFile(folder + "/old/notes.txt", QByteArray(3000, 'n'));
        // Named like a picture only inside its folder's name.
        writeFile(folder + "/shots.jpg/readme", QByteArray(100, 'x'));
        QSignalSpy unavailable(ctl, &TControlUI::similarUnavailable);
        QSignalSpy progress(ctl, &TControlUI::processChange);
        QSignalSpy found(ctl, &TControlUI::onDuplicateItemFound);
        QVERIFY(scan(folder));
        QVERIFY(!moduleMapped());
        QVERIFY(!ImagingLoader::instance().loaded() && !ImagingLoader::instance().failed());
        QCOMPARE(unavailable.size(), 0);
        QCOMPARE(progress.constLast().constFirst().toDouble(), 100.0);
        QCOMPARE(found.constLast(), (QList<QVariant> { 2, qint64(6000) }));
        QString lines = log.take();
        QVERIFY2(
            lines.contains("[TControlUI]: The process of matching similar images ends normally."), qPrintable(lines));
        QVERIFY2(!lines.contains("[TImageCompareThread]"), qPrintable(lines));

        QVERIFY(writePhotoPairs(folder.toStdString()));
        QVERIFY(scan(folder));
        QVERIFY(moduleMapped());
        QCOMPARE(unavailable.size(), 0);
        QCOMPARE(progress.constLast().constFirst().toDouble(), 100.0);
        lines = log.take();
        QVERIFY2(lines.contains("[TImageCompareThread]: Start loading image data, number of images [4]..."),
            qPrintable(lines));
        QVERIFY2(
            lines.contains("[TControlUI]: The process of matching similar images ends normally."), qPrintable(lines));
    }
};

QTEST_GUILESS_MAIN(tst_ImagingOnDemand)
#include "tst_ImagingOnDemand.moc"
