/*
 * Checks the record kept for one picture: its size, suffix, group key, a 64-bit hash or a
 * histogram, and the ORB descriptors computed from it. A test writes a picture into the shared
 * temporary directory, builds an ImageData on its path and calls load, whose argument picks the
 * hash (true) or the histogram (false); the feature then comes back through cachedFeature from the
 * one ImageCacheManager. That cache is shared state, so init empties it and resets its limits
 * before each test. The size helpers, resizeForHash and computeHistogram are tested without a
 * file.
 */
#include "ImageCacheManager.h"
#include "ImageData.h"
#include "ImageFixtures.h"
#include "SharedHelpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

class tst_ImageData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void excludedOrUnreadableFilesFail_data();
    void excludedOrUnreadableFilesFail();
    void hashIsStableAndSeparates();
    void hashInputSize_data();
    void hashInputSize();
    void histogramShapes_data();
    void histogramShapes();
    void greyAndColourHistogramsCompare();
    void histogramGoesToCache();
    void failedCacheInsertLeavesNoFeature();
    void fitInto_data();
    void fitInto();
    void orbWorkingSize_data();
    void orbWorkingSize();
    void orbDescriptors();
    void plainPictureHasNoFeaturePoints();

private:
    QString file(const QString &name) const { return dir.filePath(name); }
    QString writePicture(const QString &name, const cv::Mat &image)
    {
        const QString path = file(name);
        return fixtures::writeImage(path, image) ? path : QString();
    }
    QTemporaryDir dir;
};

namespace
{
// With rising set, column x holds x * 255 / (width - 1): at width 120, x = 0 gives 0, x = 60 gives
// 128 and x = 119 gives 255. This form needs a width of at least 2, or it divides by zero.
// Otherwise the tones stay within 60 to 99, so the two forms fill very different histograms.
cv::Mat greyGradient(int width, int height, bool rising)
{
    cv::Mat grey(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.at<uchar>(y, x) = uchar(rising ? x * 255 / (width - 1) : 60 + (x * 7 + y * 3) % 40);
    return grey;
}

double minOf(const cv::Mat &m)
{
    double lo = 0;
    cv::minMaxLoc(m, &lo);
    return lo;
}

double maxOf(const cv::Mat &m)
{
    double hi = 0;
    cv::minMaxLoc(m, nullptr, &hi);
    return hi;
}
} // namespace

void tst_ImageData::initTestCase()
{
    QVERIFY(dir.isValid());
    // This call hands over the cache folder, which lies inside dir; the later calls name none. Qt
    // Test runs initTestCase before the first init, so the folder is set before anything is
    // cleared or stored.
    QVERIFY(!ImageCacheManager::instance(dir.filePath("cache"))->cacheDirectory().isEmpty());
}

void tst_ImageData::init()
{
    ImageCacheManager::instance()->clear();
    // Both limits become 1,048,576 again, which undoes the zero limits that
    // failedCacheInsertLeavesNoFeature leaves behind. Qt Test calls init before each data row too,
    // so no row finds another's entries.
    ImageCacheManager::instance()->setLimits(1 << 20, 1 << 20);
}

void tst_ImageData::cleanupTestCase()
{
    ImageCacheManager::instance()->clear();
}

void tst_ImageData::excludedOrUnreadableFilesFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A readable GIF: its size staying 0 shows it was never read.
    const QByteArray gif = fixtures::gif(2, 2, { 0, 1, 2, 3 }, { 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9 });
    QTest::newRow("gif") << "a.gif" << gif;
    QTest::newRow("GIF upper case") << "b.GIF" << gif;
    QTest::newRow("unreadable jpeg") << "c.jpg" << QByteArray("not a picture");
    QTest::newRow("empty png") << "d.png" << QByteArray();
}

void tst_ImageData::excludedOrUnreadableFilesFail()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(fixtures::writeBytes(file(name), bytes));
    for (bool usePHash : { true, false }) {
        ImageData record(file(name), true);
        QVERIFY(!record.load(usePHash));
        QVERIFY(record.loaded);
        QVERIFY(record.failed);
        QVERIFY(!record.cached);
        QCOMPARE(record.width, 0);
        QCOMPARE(record.height, 0);
        // The key is derived from the path and the suffix from the name, so both are there
        // although no picture was read; b.GIF gives gif.
        QCOMPARE(record.groupKey, md5HexUpper(file(name)));
        QCOMPARE(record.suffix, QFileInfo(name).suffix().toLower());
        QVERIFY(record.cachedFeature().empty());
        QVERIFY(record.computeOrbDescriptors().empty());
        // The first call returned false and this one returns true, so a caller learns from failed,
        // not from a repeated load, whether there is a picture.
        QVERIFY(record.load(usePHash)); // loaded once: a second call returns at once
    }
}

void tst_ImageData::hashIsStableAndSeparates()
{
    const cv::Mat picture = fixtures::pattern(800, 600, 1);
    const QString a = writePicture("same1.png", picture);
    const QString b = writePicture("same2.png", picture);
    const QString c = writePicture("other.png", fixtures::pattern(800, 600, 2));
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
    QVERIFY(
        fixtures::writeBytes(file("same3.jpg"), fixtures::encode(picture, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 60 })));

    QList<ImageData> records { ImageData(a, false), ImageData(b, false), ImageData(c, false),
        ImageData(file("same3.jpg"), false) };
    for (ImageData &record : records) {
        QVERIFY(record.load(true));
        QVERIFY(record.cached);
        QVERIFY(!record.failed);
        QCOMPARE(QSize(record.width, record.height), QSize(800, 600));
    }
    const cv::Mat hashA = records[0].cachedFeature();
    // The hash is one row of eight bytes, 64 bits. NORM_HAMMING counts the bits that differ, so
    // the distances below run from 0 to 64: at most 6 for the JPEG copy, at least 16 for the other
    // pattern.
    QCOMPARE(hashA.type(), CV_8UC1);
    QCOMPARE(hashA.size(), cv::Size(8, 1));
    QCOMPARE(cv::norm(hashA, records[1].cachedFeature(), cv::NORM_HAMMING), 0.0);
    QVERIFY(cv::norm(hashA, records[3].cachedFeature(), cv::NORM_HAMMING) <= 6); // re-encoded: close
    QVERIFY(cv::norm(hashA, records[2].cachedFeature(), cv::NORM_HAMMING) >= 16); // another picture: far
}

// The target is 64 x 64. A single side below 64 is enough for linear interpolation: 100 x 63 has
// one, while 100 x 100 has none and is averaged by area.
void tst_ImageData::hashInputSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("interpolation");
    QTest::newRow("small is enlarged, linear") << QSize(40, 30) << int(cv::INTER_LINEAR);
    QTest::newRow("one side small, linear") << QSize(100, 63) << int(cv::INTER_LINEAR);
    QTest::newRow("large is shrunk, area") << QSize(100, 100) << int(cv::INTER_AREA);
}

void tst_ImageData::hashInputSize()
{
    QFETCH(QSize, size);
    QFETCH(int, interpolation);
    const cv::Mat image = fixtures::pattern(size.width(), size.height(), 3);
    cv::Mat expected;
    cv::resize(image, expected, cv::Size(64, 64), 0, 0, interpolation);
    const cv::Mat small = ImageData("x.png", false).resizeForHash(image);
    QCOMPARE(small.size(), cv::Size(64, 64));
    // NORM_INF gives the largest difference of a single value, so 0 means equal pixels. The size
    // is compared first because cv::norm throws on two matrices of different size.
    QCOMPARE(cv::norm(small, expected, cv::NORM_INF), 0.0);
    QVERIFY(ImageData("x.png", false).resizeForHash(cv::Mat()).empty());
}

void tst_ImageData::histogramShapes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("colour: hue x saturation") << 0 << 50 << 60;
    // Grey pictures get the same kind, so that any two pictures can be compared.
    QTest::newRow("one channel") << 1 << 50 << 60;
    QTest::newRow("three equal channels") << 2 << 50 << 60;
}

void tst_ImageData::histogramShapes()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(int, cols);
    cv::Mat image;
    if (kind == 0)
        image = fixtures::pattern(120, 90, 4);
    else if (kind == 1)
        image = greyGradient(120, 90, true);
    else
        cv::cvtColor(greyGradient(120, 90, true), image, cv::COLOR_GRAY2BGR);
    cv::Mat hist;
    ImageData record("x.png", false);
    record.computeHistogram(image, hist);
    QCOMPARE(hist.type(), CV_32FC1);
    QCOMPARE(hist.size(), cv::Size(cols, rows));
    QCOMPARE(minOf(hist), 0.0);
    QCOMPARE(maxOf(hist), 1.0);
    cv::Mat again;
    record.computeHistogram(image, again);
    QCOMPARE(cv::norm(hist, again, cv::NORM_INF), 0.0);

    // hist still holds the earlier result here, so an empty matrix afterwards shows that an empty
    // picture clears the output instead of leaving old data in it.
    record.computeHistogram(cv::Mat(), hist);
    QVERIFY(hist.empty());
}

// A grey picture stored as a colour JPEG, a colour one and a one-channel one: one kind of histogram, which
// compareHist takes for any pair of them.
void tst_ImageData::greyAndColourHistogramsCompare()
{
    cv::Mat grey;
    cv::cvtColor(greyGradient(200, 100, true), grey, cv::COLOR_GRAY2BGR);
    QVERIFY(fixtures::writeBytes(file("grey.jpg"), fixtures::encode(grey, ".jpg")));
    ImageData stored(file("grey.jpg"), false);
    QVERIFY(stored.load(false));
    const cv::Mat greyHist = stored.cachedFeature();
    QCOMPARE(greyHist.size(), cv::Size(60, 50));

    ImageData record("x.png", false);
    cv::Mat colourHist;
    cv::Mat oneChannelHist;
    record.computeHistogram(fixtures::pattern(120, 90, 4), colourHist);
    record.computeHistogram(greyGradient(120, 90, false), oneChannelHist);
    QCOMPARE(colourHist.size(), greyHist.size());
    QCOMPARE(oneChannelHist.size(), greyHist.size());
    // This distance is 0 for equal histograms and 1 for histograms that share no filled bin, which
    // is what black and white reach at the end.
    QVERIFY(cv::compareHist(greyHist, colourHist, cv::HISTCMP_BHATTACHARYYA) > 0.5);
    // Grey pictures have no hue, yet are not all alike: their tones tell them apart, and the same tones
    // read back from a JPEG stay close.
    cv::Mat sameTones;
    record.computeHistogram(greyGradient(200, 100, true), sameTones);
    QVERIFY(cv::compareHist(greyHist, sameTones, cv::HISTCMP_BHATTACHARYYA) < 0.2);
    QVERIFY(cv::compareHist(greyHist, oneChannelHist, cv::HISTCMP_BHATTACHARYYA) > 0.5);
    cv::Mat black;
    cv::Mat white;
    record.computeHistogram(cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(0)), black);
    record.computeHistogram(cv::Mat(20, 20, CV_8UC3, cv::Scalar::all(255)), white);
    QCOMPARE(cv::compareHist(black, white, cv::HISTCMP_BHATTACHARYYA), 1.0);
}

void tst_ImageData::histogramGoesToCache()
{
    const QString path = writePicture("hist.png", fixtures::pattern(2048, 1024, 5));
    ImageData record(path, true);
    QVERIFY(record.load(false));
    QVERIFY(record.cached);
    QCOMPARE(QSize(record.width, record.height), QSize(2048, 1024));
    QCOMPARE(record.suffix, QString("png"));
    const cv::Mat hist = record.cachedFeature();
    QCOMPARE(hist.size(), cv::Size(60, 50));
    QCOMPARE(maxOf(hist), 1.0);
    QVERIFY(record.orbDescriptors.empty()); // only the similar-group pass computes them

    // Copies share the cache entry; after the cache is emptied there is nothing to fetch.
    const ImageData copy = record;
    QCOMPARE(cv::norm(copy.cachedFeature(), hist, cv::NORM_INF), 0.0);
    ImageCacheManager::instance()->clear();
    QVERIFY(record.cachedFeature().empty());
}

void tst_ImageData::failedCacheInsertLeavesNoFeature()
{
    ImageCacheManager::instance()->setLimits(0, 0);
    const QString path = writePicture("nocache.png", fixtures::pattern(64, 64, 6));
    ImageData record(path, false);
    // With limits of 0 nothing can be stored, yet load succeeds: the picture was read, and cached
    // alone tells that its feature was not kept. cachedFeature then has nothing to return.
    QVERIFY(record.load(true));
    QVERIFY(record.loaded);
    QVERIFY(!record.failed);
    QVERIFY(!record.cached);
    QVERIFY(record.cachedFeature().empty());
    QVERIFY(ImageCacheManager::instance()->isDiskCacheFull());
}

// The side that overshoots sets the scale and the other is truncated: 1000 x 3001 gives 1000 *
// 1024 / 3001 = 341.2, so 341. A side that would drop to 0 becomes 1, as 2 * 512 / 5000 does,
// while a side that is 0 from the start makes the result 0 x 0.
void tst_ImageData::fitInto_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("largest");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("fits") << QSize(1024, 700) << 1024 << QSize(1024, 700);
    QTest::newRow("wide") << QSize(2048, 1000) << 1024 << QSize(1024, 500);
    QTest::newRow("tall, truncated") << QSize(1000, 3001) << 1024 << QSize(341, 1024);
    QTest::newRow("thin keeps one pixel") << QSize(5000, 2) << 512 << QSize(512, 1);
    QTest::newRow("no width") << QSize(0, 50) << 512 << QSize(0, 0);
}

void tst_ImageData::fitInto()
{
    QFETCH(QSize, size);
    QFETCH(int, largest);
    QFETCH(QSize, fitted);
    // fitInto takes the height before the width, whereas orbWorkingSize below takes the width
    // first; mixing them up turns the picture on its side.
    const cv::Size result = ImageData::fitInto(size.height(), size.width(), largest, largest);
    QCOMPARE(QSize(result.width, result.height), fitted);
}

// Very thin pictures are enlarged five times and not fitted afterwards: 600 x 4 becomes 3000 x 20.
// The picture 1000 wide is brought down to 512, its height to 400 * 512 / 1000 = 204.8, cut to
// 204. At 1024 x 9 the height would fall to 4, and 0 x 0 says that there is no usable size.
void tst_ImageData::orbWorkingSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("working");
    QTest::newRow("3 wide: five times") << QSize(3, 40) << QSize(15, 200);
    QTest::newRow("4 high: five times") << QSize(600, 4) << QSize(3000, 20);
    QTest::newRow("400 x 1000 unchanged") << QSize(400, 1000) << QSize(400, 1000);
    QTest::newRow("1000 x 400 fitted") << QSize(1000, 400) << QSize(512, 204);
    QTest::newRow("too thin once fitted") << QSize(1024, 9) << QSize(0, 0);
}

void tst_ImageData::orbWorkingSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, working);
    const cv::Size result = ImageData::orbWorkingSize(size.width(), size.height());
    QCOMPARE(QSize(result.width, result.height), working);
}

void tst_ImageData::orbDescriptors()
{
    const QString path = writePicture("orb.png", fixtures::pattern(1000, 400, 7));
    ImageData record(path, false);
    QVERIFY(record.load(true));
    const cv::Mat descriptors = record.computeOrbDescriptors();
    QVERIFY(!record.failed);
    QVERIFY(descriptors.rows > 10);
    QCOMPARE(descriptors.cols, 32);
    QCOMPARE(descriptors.type(), CV_8UC1);
    // Equal data pointers show that the record and the caller share one buffer, so a change made
    // through one would be seen through the other.
    QCOMPARE(record.orbDescriptors.data, descriptors.data);
    QCOMPARE(QSize(record.width, record.height), QSize(1000, 400));

    // Computed once: a later call does not read the file again.
    QVERIFY(QFile::remove(path));
    QCOMPARE(record.computeOrbDescriptors().data, descriptors.data);
}

void tst_ImageData::plainPictureHasNoFeaturePoints()
{
    const QString path = writePicture("plain.png", cv::Mat(300, 300, CV_8UC3, cv::Scalar(40, 90, 200)));
    ImageData record(path, false);
    QVERIFY(record.load(false));
    QVERIFY(record.computeOrbDescriptors().empty());
    QVERIFY(record.failed);

    // A height of 9 ends at 0 x 0 in orbWorkingSize, and no load comes before this call:
    // computeOrbDescriptors works on a new record too.
    const QString thin = writePicture("thin.png", fixtures::pattern(1024, 9, 8));
    ImageData thinRecord(thin, false);
    QVERIFY(thinRecord.computeOrbDescriptors().empty());
    QVERIFY(thinRecord.failed);
}

QTEST_GUILESS_MAIN(tst_ImageData)
#include "tst_ImageData.moc"
