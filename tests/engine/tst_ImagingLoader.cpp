/*
 * Takes the picture module's loader through its outcomes (no file, a file that is no library, a
 * library cut short, the built one) and compares the module's pictures with those read through Qt.
 * A new loader has tried nothing; the first request makes the one attempt, and its result is then
 * read from the returned pointer, the state calls, the signals and the log. Most tests make a
 * loader of their own so that they start untried, while the picture comparison uses the shared
 * instance. Files with distinct names go into one temporary folder.
 */
#include "ImageFixtures.h"
#include "LogLines.h"
#include "module/ImagingLoader.h"
#include "module/PictureReader.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

#include <sys/stat.h>

// The loader of the picture module, and the pictures the program draws before the module is loaded.
class tst_ImagingLoader : public QObject
{
    Q_OBJECT

private slots:
    void missingModuleIsReported_data();
    void missingModuleIsReported();
    void loadsTheBuiltModule();
    void oneAttemptForManyThreads_data();
    void oneAttemptForManyThreads();
    void moduleCutShortIsRefused_data();
    void moduleCutShortIsRefused();
    void qtReaderLooksLikeTheModule_data();
    void qtReaderLooksLikeTheModule();
    void fifoNeverBlocks();

private:
    // Builds a path and creates nothing, which loadsTheBuiltModule relies on: its folder "empty"
    // does not exist.
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void tst_ImagingLoader::missingModuleIsReported_data()
{
    QTest::addColumn<QByteArray>("content"); // of a file with the module's name; empty: no such file
    QTest::addColumn<QString>("reason");
    QTest::newRow("no module") << QByteArray() << QStringLiteral("was not found in");
    QTest::newRow("not a library") << QByteArray("not an ELF file") << QStringLiteral("could not be loaded");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "E"
    // of "ELF" is one. The content is 1 + 3 + 2 = 6 bytes, the number named in the message.
    QTest::newRow("cut inside the ELF identification") << QByteArray("\x7f"
                                                                     "ELF\x02\x01")
                                                       << QStringLiteral("is cut short: it holds 6 bytes");
}

void tst_ImagingLoader::missingModuleIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    if (!content.isEmpty())
        QVERIFY(fixtures::writeBytes(QDir(folder.path()).filePath(ImagingLoader::fileName()), content));

    ImagingLoader loader({ folder.path() });
    QSignalSpy unavailable(&loader, &ImagingLoader::unavailable);
    // Neither state call starts an attempt: the loader is still untried here, and the module()
    // call below is what turns failed() to true.
    QVERIFY(!loader.loaded());
    QVERIFY(!loader.failed());
    QVERIFY(!loader.module());
    QVERIFY(loader.failed());
    QVERIFY2(loader.errorString().contains(reason), qPrintable(loader.errorString()));
    QVERIFY(loader.errorString().contains(ImagingLoader::fileName()));
    QCOMPARE(unavailable.size(), 1);
    // The signal carries the same text that errorString() returns.
    QCOMPARE(unavailable.at(0).at(0).toString(), loader.errorString());

    // Tried once: later requests neither search again nor report again; the background one answers at once.
    QSignalSpy ready(&loader, &ImagingLoader::ready);
    QVERIFY(!loader.module());
    loader.loadInBackground();
    // No event loop runs between the call and this check, so ready must have been emitted before
    // loadInBackground() returned.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), false);
    QCOMPARE(unavailable.size(), 1);
}

void tst_ImagingLoader::loadsTheBuiltModule()
{
    // The first folder is missing, so the search has to go on to the second instead of giving up.
    ImagingLoader loader({ file("empty"), QStringLiteral(LV_IMAGING_DIR) });
    QSignalSpy ready(&loader, &ImagingLoader::ready);
    loader.loadInBackground();
    // Unlike after a failed attempt, the answer arrives later here; wait() runs the event loop
    // until it does, for at most 30 seconds.
    QVERIFY(ready.wait(30000));
    QCOMPARE(ready.at(0).at(0).toBool(), true);
    ImagingModule *module = loader.loaded();
    QVERIFY2(module, qPrintable(loader.errorString()));
    QCOMPARE(loader.module(), module);

    QVERIFY(fixtures::writeImage(file("wide.png"), fixtures::pattern(300, 100)));
    // The box limits the longer side: 300 shrinks to 150, a factor of one half, so 100 becomes 50.
    const QImage image = module->readPicture(file("wide.png"), 150);
    QCOMPARE(image.size(), QSize(150, 50));
}

void tst_ImagingLoader::oneAttemptForManyThreads_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("missing module") << false;
    QTest::newRow("built module") << true;
}

// Pool threads ask for the module while the background load runs and two threads wait for it: one attempt,
// one answer for all, at most one report of a failure, and the background load joined once.
void tst_ImagingLoader::oneAttemptForManyThreads()
{
    QFETCH(bool, present);
    QTemporaryDir empty;
    LogLines log;
    ImagingLoader loader({ present ? QStringLiteral(LV_IMAGING_DIR) : empty.path() });
    QSignalSpy ready(&loader, &ImagingLoader::ready);
    QSignalSpy unavailable(&loader, &ImagingLoader::unavailable);

    loader.loadInBackground();
    // Sized before any thread starts, since the threads hold references to the elements and growth
    // would move them. Each thread writes its own element, and the values are read after the
    // joins.
    std::vector<ImagingModule *> modules(8, nullptr);
    std::vector<std::thread> threads;
    for (ImagingModule *&module : modules)
        threads.emplace_back([&loader, &module] { module = loader.module(); });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&loader] { loader.waitForBackgroundLoad(); });
    for (std::thread &thread : threads)
        thread.join();
    // Waiting again after the other two waiters is allowed and must not bring a second ready.
    loader.waitForBackgroundLoad();

    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), present);
    QCOMPARE(loader.loaded() != nullptr, present);
    // With the module missing, loaded() is null, so this also checks that no thread was handed a
    // pointer.
    for (ImagingModule *module : modules)
        QCOMPARE(module, loader.loaded());
    QCOMPARE(loader.failed(), !present);
    // Reported by the pool thread that made the attempt, if one did rather than the background load.
    QVERIFY(unavailable.size() <= (present ? 0 : 1));
    // Both rows expect a single line, so a successful load is logged once just as a failure is.
    QCOMPARE(log.taken().filter(QStringLiteral("[ImagingLoader]")).size(), 1);
}

// A damaged install: the system's loader would map pages past the end of the file and die of SIGBUS.
void tst_ImagingLoader::moduleCutShortIsRefused_data()
{
    QTest::addColumn<qint64>("keep"); // bytes kept; -1: all but the last
    QTest::addColumn<QString>("part");
    // The ELF header of a 64-bit library takes 64 bytes, so 40 end inside it. The next row's 100
    // get past it and stop among the program headers.
    QTest::newRow("inside the ELF header") << qint64(40) << "ELF header";
    QTest::newRow("inside the program headers") << qint64(100) << "program headers";
    QTest::newRow("one page: inside the segments") << qint64(4096) << "loadable segments";
    // A single lost byte is enough to be refused, because the section headers reach to the end of
    // this file.
    QTest::newRow("all but the last byte") << qint64(-1) << "section headers";
}

void tst_ImagingLoader::moduleCutShortIsRefused()
{
    QFETCH(qint64, keep);
    QFETCH(QString, part);
    QTemporaryDir folder;
    const QString module = QDir(folder.path()).filePath(ImagingLoader::fileName());
    // The cut is made on a copy, so the built module stays whole for the other tests.
    QVERIFY(QFile::copy(QDir(LV_IMAGING_DIR).filePath(ImagingLoader::fileName()), module));
    QFile file(module);
    const qint64 whole = file.size();
    const qint64 kept = keep < 0 ? whole - 1 : keep;
    QVERIFY(file.resize(kept));

    LogLines log;
    ImagingLoader loader({ folder.path() });
    QSignalSpy unavailable(&loader, &ImagingLoader::unavailable);
    QVERIFY(!loader.module());
    QVERIFY(loader.failed());
    // For the first row this reads "... it holds 40 bytes, its ELF header end at byte ". The
    // offset that follows depends on the build, hence the comparison of the beginning alone.
    const QString expected
        = QStringLiteral("%1 is cut short: it holds %2 bytes, its %3 end at byte ").arg(module).arg(kept).arg(part);
    QVERIFY2(loader.errorString().startsWith(expected), qPrintable(loader.errorString()));
    QCOMPARE(unavailable.size(), 1);
    // One line, as for the other refusals, and nothing of the module ran.
    QCOMPARE(log.taken(), QStringList { QStringLiteral("[ImagingLoader]: ") + loader.errorString() });
}

void tst_ImagingLoader::qtReaderLooksLikeTheModule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("box");
    const cv::Mat photo = fixtures::pattern(400, 200);
    cv::Mat withAlpha;
    cv::cvtColor(fixtures::pattern(90, 60, 3), withAlpha, cv::COLOR_BGR2BGRA);
    // Columns 0 to 44 become fully transparent red and columns 45 to 54 half transparent blue; the
    // rest stays opaque. A reader that drops or blends the alpha differently shows up in the
    // comparison.
    withAlpha(cv::Rect(0, 0, 45, 60)).setTo(cv::Scalar(0, 0, 255, 0));
    withAlpha(cv::Rect(45, 0, 10, 60)).setTo(cv::Scalar(255, 0, 0, 128));
    cv::Mat grey;
    cv::cvtColor(fixtures::pattern(64, 48, 1), grey, cv::COLOR_BGR2GRAY);

    // Orientation 6 means a quarter turn, so the 400 by 200 photo stands upright as 200 by 400 and
    // fits the box as 50 by 100. A reader that ignored the tag would return 100 by 50.
    QTest::newRow("jpeg, turned by EXIF, shrunk") << "turned.jpg" << fixtures::jpegWithOrientation(photo, 6) << 100;
    // 127 * 100 / 333 is about 38.1, so both readers must also round the shorter side alike.
    QTest::newRow("jpeg, uneven fit") << "uneven.jpg" << fixtures::encode(fixtures::pattern(333, 127), ".jpg") << 100;
    QTest::newRow("png with alpha, kept") << "alpha.png" << fixtures::encode(withAlpha, ".png") << 256;
    QTest::newRow("grey png, never enlarged") << "grey.png" << fixtures::encode(grey, ".png") << 1024;
    QTest::newRow("bmp, shrunk") << "photo.bmp" << fixtures::encode(photo, ".bmp") << 64;
}

void tst_ImagingLoader::qtReaderLooksLikeTheModule()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, box);
    QVERIFY(fixtures::writeBytes(file(name), bytes));
    // The comparison makes sense for formats that the program reads without the module, so that is
    // checked first.
    QVERIFY(!picture::needsModule(file(name)));

    ImagingModule *module = ImagingLoader::instance().module();
    QVERIFY(module);
    const QImage expected = module->readPicture(file(name), box);
    const QImage got = picture::readWithQt(file(name), box);
    QVERIFY(!expected.isNull());
    // Size and format must agree before the loop below, which takes its bounds from one picture
    // and reads both with them. A failed comparison leaves the test here.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(got.format(), expected.format());
    // Scalers differ in their last bits; a turned, mirrored or recoloured picture differs by far more.
    double difference = 0;
    for (int y = 0; y < got.height(); ++y) {
        const uchar *a = got.constScanLine(y);
        const uchar *b = expected.constScanLine(y);
        for (qsizetype x = 0; x < got.bytesPerLine(); ++x)
            difference += std::abs(int(a[x]) - int(b[x]));
    }
    // The mean is per byte on a scale of 0 to 255. For 64 by 32 pixels of four bytes that is 8192
    // bytes, so the sum must stay below 49152.
    const double mean = difference / (double(got.bytesPerLine()) * got.height());
    QVERIFY2(mean < 6.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a reader
// that simply opened it would hang the test. The name ends in .jpg so that it looks like an
// ordinary picture.
void tst_ImagingLoader::fifoNeverBlocks()
{
    const QString fifo = file("pipe.jpg");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(picture::readWithQt(fifo, 100).isNull());
}

QTEST_GUILESS_MAIN(tst_ImagingLoader)
#include "tst_ImagingLoader.moc"
