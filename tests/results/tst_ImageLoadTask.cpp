#include "ImageFixtures.h"
#include "ImageLoadTask.h"
#include "ResultsFixtures.h"
#include "TImageModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>

#include <sys/stat.h>

namespace
{
// How long a real decode may take to come back: a 12-megapixel JPEG under ThreadSanitizer on a loaded machine
// took 6.5 s. Only that it comes back, and what, is tested here.
constexpr int decodeWait = 60000;

// Counts every read and, when asked, holds each one until the test lets it go.
class FakeReader final : public IThumbnailReader
{
public:
    QImage readScaled(const QSize &box, const QString &) const override
    {
        ++scaled;
        hold();
        return scaledFails ? QImage() : filled(QSize(1024, 768).scaled(box, Qt::KeepAspectRatio));
    }
    QImage readFull(const QSize &, const QString &) const override
    {
        ++full;
        hold();
        return fullFails ? QImage() : filled(QSize(1024, 768));
    }
    QImage fileIcon(const QString &) const override
    {
        ++icons;
        return filled(QSize(256, 256));
    }

    void hold() const
    {
        if (!blocking)
            return;
        entered.release();
        gate.acquire();
    }
    static QImage filled(const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }

    mutable std::atomic_int scaled { 0 };
    mutable std::atomic_int full { 0 };
    mutable std::atomic_int icons { 0 };
    mutable QSemaphore entered;
    mutable QSemaphore gate;
    std::atomic_bool blocking { false };
    bool scaledFails = false;
    bool fullFails = false;
};

int thumbnailSignals(const QSignalSpy &spy)
{
    int n = 0;
    for (const QList<QVariant> &args : spy) {
        if (args.at(2).value<QList<int>>().contains(TImageModel::ThumbnailRole))
            ++n;
    }
    return n;
}

// Lets every started task finish and its queued hand-back arrive.
void drainPool()
{
    resultsfixtures::waitForPools();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

class tst_ImageLoadTask : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { drainPool(); }

    void oneTaskPerRow()
    {
        auto reader = std::make_shared<FakeReader>();
        reader->blocking = true;
        TImageModel model(TImageModel::IconView, 300);
        model.setThumbnailReader(reader);
        model.setImages({ resultsfixtures::fileRow("/p/a.jpg"), resultsfixtures::fileRow("/p/b.jpg") });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.requestThumbnail(0);
        model.requestThumbnail(0);
        QVERIFY(reader->entered.tryAcquire(1, 10000));
        QCOMPARE(model.pendingThumbnailCount(), 1);
        reader->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(thumbnailSignals(changed), 1, decodeWait);
        QCOMPARE(reader->full.load(), 1);
        QCOMPARE(model.pendingThumbnailCount(), 0);
        QVERIFY(model.hasThumbnail("/p/a.jpg"));
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 0);
        // Cached by path: a row showing it again, after a reset, reads nothing.
        reader->blocking = false;
        model.setImages({ resultsfixtures::fileRow("/p/b.jpg"), resultsfixtures::fileRow("/p/a.jpg") });
        const QPixmap shown = model.index(1, 0).data(TImageModel::ThumbnailRole).value<QPixmap>();
        QCOMPARE(shown.size(), QSize(500, 375));
        drainPool();
        QCOMPARE(reader->full.load(), 1);
    }

    void cancelledBeforeItRuns()
    {
        auto reader = std::make_shared<FakeReader>();
        reader->blocking = true;
        QThreadPool *pool = windowWorkPool();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        TImageModel model(TImageModel::IconView, 300);
        model.setThumbnailReader(reader);
        model.setImages({ resultsfixtures::fileRow("/p/a.jpg"), resultsfixtures::fileRow("/p/b.jpg") });

        model.requestThumbnail(0);
        QVERIFY(reader->entered.tryAcquire(1, 10000));
        model.requestThumbnail(1); // waits behind row 0 on the only thread
        model.cancelLoadTasksOutside({ 0, 0 });
        QCOMPARE(model.pendingThumbnailCount(), 1);
        reader->gate.release();
        drainPool();
        pool->setMaxThreadCount(threads);

        QCOMPARE(reader->full.load() + reader->scaled.load() + reader->icons.load(), 1);
        QVERIFY(model.hasThumbnail("/p/a.jpg"));
        QVERIFY(!model.hasThumbnail("/p/b.jpg"));
        QCOMPARE(model.pendingThumbnailCount(), 0);
    }

    void cancelledWhileReading()
    {
        auto reader = std::make_shared<FakeReader>();
        reader->blocking = true;
        TImageModel model(TImageModel::IconView, 300);
        model.setThumbnailReader(reader);
        model.setImages({ resultsfixtures::fileRow("/p/a.jpg") });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.requestThumbnail(0);
        QVERIFY(reader->entered.tryAcquire(1, 10000));
        model.cancelLoadTasksOutside({ 5, 9 });
        QCOMPARE(model.pendingThumbnailCount(), 0);
        reader->gate.release();
        drainPool();
        QCOMPARE(reader->full.load(), 1);
        QVERIFY(!model.hasThumbnail("/p/a.jpg"));
        QCOMPARE(thumbnailSignals(changed), 0);
    }

    // A model going away while its tasks still read: the tasks own what they use.
    void modelGoneWhileReading()
    {
        auto reader = std::make_shared<FakeReader>();
        reader->blocking = true;
        {
            TImageModel model(TImageModel::IconView, 300);
            model.setThumbnailReader(reader);
            model.setImages({ resultsfixtures::fileRow("/p/a.jpg"), resultsfixtures::fileRow("/p/b.jpg") });
            model.requestThumbnail(0);
            model.requestThumbnail(1);
            QVERIFY(reader->entered.tryAcquire(1, 10000));
        }
        reader->gate.release(2);
        drainPool();
        QVERIFY(reader->full.load() >= 1);
    }

    void emptyPathGetsNothing()
    {
        auto reader = std::make_shared<FakeReader>();
        TImageModel model(TImageModel::IconView, 300);
        model.setThumbnailReader(reader);
        model.setImages({ resultsfixtures::fileRow(QString()) });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.index(0, 0).data(TImageModel::ThumbnailRole).value<QPixmap>().isNull());
        QCOMPARE(model.pendingThumbnailCount(), 0);
        model.onImageLoadTaskFinash(0, false, QString(), FakeReader::filled(QSize(8, 8)));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.hasThumbnail(QString()));
        drainPool();
        QCOMPARE(reader->icons.load() + reader->full.load() + reader->scaled.load(), 0);
    }

    void leastRecentlyUsedGoesFirst_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("capacity");
        QTest::newRow("group thumbnails") << int(TImageModel::ListView) << 50;
        QTest::newRow("file thumbnails") << int(TImageModel::IconView) << 300;
    }

    void leastRecentlyUsedGoesFirst()
    {
        QFETCH(int, mode);
        QFETCH(int, capacity);
        TImageModel model(TImageModel::DataModel(mode), capacity);
        const QImage picture = FakeReader::filled(QSize(4, 4));
        for (int i = 0; i < capacity; ++i)
            model.onImageLoadTaskFinash(-1, false, QString("/p/%1").arg(i), picture);
        QVERIFY(model.hasThumbnail("/p/0"));
        QVERIFY(!model.cachedThumbnail("/p/0").isNull()); // now the most recent
        QVERIFY(model.hasThumbnail("/p/1")); // asking does not make it recent
        model.onImageLoadTaskFinash(-1, false, "/p/new", picture);
        QVERIFY(model.hasThumbnail("/p/0"));
        QVERIFY(!model.hasThumbnail("/p/1"));
        QVERIFY(model.hasThumbnail("/p/2"));
        QVERIFY(model.hasThumbnail("/p/new"));
        QVERIFY(!model.hasThumbnail("/p/none"));
        QVERIFY(model.cachedThumbnail("/p/none").isNull());
    }

    // Which reader runs for which row, and every picture fitted into the row's box.
    void readersAndBoxes_data()
    {
        QTest::addColumn<bool>("small");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("scaledFails");
        QTest::addColumn<bool>("fullFails");
        QTest::addColumn<QList<int>>("calls"); // scaled, full, icon
        QTest::addColumn<QSize>("size");

        QTest::newRow("file row: the engine's reader, shrunk to 500")
            << false << 1 << false << false << QList<int> { 0, 1, 0 } << QSize(500, 375);
        QTest::newRow("file row: scaled read when the engine fails")
            << false << 1 << false << true << QList<int> { 1, 1, 0 } << QSize(500, 375);
        QTest::newRow("group row: scaled read")
            << true << 1 << false << false << QList<int> { 1, 0, 0 } << QSize(64, 48);
        QTest::newRow("group row: the engine's reader, shrunk to 64")
            << true << 1 << true << false << QList<int> { 1, 1, 0 } << QSize(64, 48);
        QTest::newRow("no reader: the icon") << true << 1 << true << true << QList<int> { 1, 1, 1 } << QSize(64, 64);
        QTest::newRow("document row: only the icon")
            << false << 2 << false << false << QList<int> { 0, 0, 1 } << QSize(256, 256);
        QTest::newRow("folder group: only the icon")
            << true << 6 << false << false << QList<int> { 0, 0, 1 } << QSize(64, 64);
    }

    void readersAndBoxes()
    {
        QFETCH(bool, small);
        QFETCH(int, type);
        QFETCH(bool, scaledFails);
        QFETCH(bool, fullFails);
        QFETCH(QList<int>, calls);
        QFETCH(QSize, size);

        auto reader = std::make_shared<FakeReader>();
        reader->scaledFails = scaledFails;
        reader->fullFails = fullFails;
        TImageModel model(small ? TImageModel::ListView : TImageModel::IconView, 50);
        model.setThumbnailReader(reader);
        if (small) {
            model.appendGroups({ resultsfixtures::groupRow("K", "/p/a", type) });
        } else {
            model.setImages({ resultsfixtures::fileRow("/p/a", "K", type) });
        }
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.requestThumbnail(0);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnailSignals(changed), 1, decodeWait);
        QCOMPARE((QList<int> { reader->scaled.load(), reader->full.load(), reader->icons.load() }), calls);
        QCOMPARE(model.cachedThumbnail("/p/a").size(), size);
    }

    void realReaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("small");
        QTest::addColumn<QSize>("size");
        QTest::newRow("32 x 20 enlarged into the 64 box") << "small.jpg" << true << QSize(64, 40);
        QTest::newRow("4000 x 3000 into the 500 box") << "large.jpg" << false << QSize(500, 375);
        QTest::newRow("turned JPEG comes upright") << "turned.jpg" << true << QSize(32, 64);
        QTest::newRow("a FIFO named like a picture") << "pipe.jpg" << true << QSize(64, 64);
    }

    void realReaders()
    {
        QFETCH(QString, name);
        QFETCH(bool, small);
        QFETCH(QSize, size);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path)) {
            if (name == "small.jpg")
                resultsfixtures::writePicture(path, 32, 20);
            else if (name == "large.jpg")
                resultsfixtures::writePicture(path, 4000, 3000);
            else if (name == "turned.jpg")
                QVERIFY(fixtures::writeBytes(path, fixtures::jpegWithOrientation(fixtures::pattern(40, 20), 6)));
            else
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        TImageModel model(small ? TImageModel::ListView : TImageModel::IconView, 50);
        if (small) {
            model.appendGroups({ resultsfixtures::groupRow("K", path) });
        } else {
            model.setImages({ resultsfixtures::fileRow(path) });
        }
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.requestThumbnail(0);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnailSignals(changed), 1, decodeWait);
        QCOMPARE(model.cachedThumbnail(path).size(), size);
    }

    // A transparent icon once came back as a black square in the grid; each row size keeps its alpha, so the
    // view's background shows through.
    void transparentPicturesKeepTheirAlpha_data()
    {
        QTest::addColumn<bool>("small");
        QTest::newRow("grid") << false;
        QTest::newRow("list") << true;
    }
    void transparentPicturesKeepTheirAlpha()
    {
        QFETCH(bool, small);
        const QString path = dir.filePath("transparent.png");
        cv::Mat icon(80, 100, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        icon(cv::Rect(50, 0, 50, 80)).setTo(cv::Scalar(0, 0, 255, 255));
        QVERIFY(cv::imwrite(path.toStdString(), icon));
        TImageModel model(small ? TImageModel::ListView : TImageModel::IconView, 50);
        if (small)
            model.appendGroups({ resultsfixtures::groupRow("K", path) });
        else
            model.setImages({ resultsfixtures::fileRow(path) });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.requestThumbnail(0);
        QTRY_COMPARE_WITH_TIMEOUT(thumbnailSignals(changed), 1, decodeWait);
        const QImage shown = model.cachedThumbnail(path).toImage();
        QVERIFY(shown.hasAlphaChannel());
        QCOMPARE(shown.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(shown.pixelColor(shown.width() - 2, 1), QColor(255, 0, 0));
    }

    void readScaledImageKeepsOrientationAndFails()
    {
        const QString turned = dir.filePath("turned500.jpg");
        QVERIFY(fixtures::writeBytes(turned, fixtures::jpegWithOrientation(fixtures::pattern(400, 200), 6)));
        QCOMPARE(readScaledImage(QSize(500, 500), turned).size(), QSize(250, 500));
        const QString text = dir.filePath("notes.jpg");
        resultsfixtures::writeBytes(text, "not a picture");
        QVERIFY(readScaledImage(QSize(64, 64), text).isNull());
        QVERIFY(readScaledImage(QSize(64, 64), dir.filePath("missing.jpg")).isNull());
    }

    // Without an icon theme (as here and on CI) every kind gets its bundled picture.
    void fileIconFallbacks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resource");
        QTest::newRow("folder") << "folder"
                                << "fileIcon_folder.png";
        QTest::newRow("image") << "a.JPG"
                               << "fileIcon_image.png";
        QTest::newRow("pdf") << "a.pdf"
                             << "fileIcon_document.png";
        QTest::newRow("text") << "a.txt"
                              << "fileIcon_document.png";
        QTest::newRow("audio") << "a.mp3"
                               << "fileIcon_audio.png";
        QTest::newRow("video") << "a.mkv"
                               << "fileIcon_video.png";
        QTest::newRow("unknown") << "a.qqq"
                                 << "fileIcon_other.png";
        QTest::newRow("no suffix, missing") << "nothing"
                                            << "fileIcon_other.png";
    }

    void fileIconFallbacks()
    {
        QFETCH(QString, name);
        QFETCH(QString, resource);
        QDir(dir.path()).mkpath("folder");
        const QImage expected(":/resource/" + resource);
        QVERIFY(!expected.isNull());
        const QImage icon = getFileIcon(dir.filePath(name));
        QCOMPARE(icon.size(), QSize(256, 256));
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    }

    void resourcesArePresent_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : { "hideFile.png", "openInFinder.png", "fileIcon_folder.png", "fileIcon_image.png",
                 "fileIcon_document.png", "fileIcon_audio.png", "fileIcon_video.png", "fileIcon_other.png" })
            QTest::newRow(name) << QString(name);
    }

    void resourcesArePresent()
    {
        QFETCH(QString, name);
        QVERIFY(!QImage(":/resource/" + name).isNull());
    }
};

QTEST_MAIN(tst_ImageLoadTask)
#include "tst_ImageLoadTask.moc"
