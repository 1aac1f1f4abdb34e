/*
 * Checks the stage that finds similar pictures: it loads comparison data, pairs pictures by hash
 * or histogram, forms groups, can confirm them by feature points and writes them to the file
 * store. Some tests run the whole stage on its thread and read the groups from the store; others
 * call single steps with prepared data. The pictures are made once and shared by the tests, so a
 * test that adds files of its own must not disturb the others. The store is emptied before each
 * test, while the cache is process-wide: a full run drops its data itself, but a test that fills
 * the cache through a single step has to clear it.
 */
#include "GroupEntry.h"
#include "IMemoryInfo.h"
#include "ImageCacheManager.h"
#include "ImageCompareThread.h"
#include "LogSink.h"
#include "PhotoFixture.h"
#include "PictureModule.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "module/ImagingHost.h"
#include "module/ImagingLoader.h"
#include "store/TFileData.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

using Pairs = std::vector<std::pair<int, int>>;
// Lets the type be used as a test data column. The alias is needed because the macro would take
// the comma inside the pair's type for a separator between arguments.
Q_DECLARE_METATYPE(Pairs)

namespace
{

// Settings as the stage expects them. Algorithm 0 chooses by the number of pictures, 1 is the
// histogram and 2 the hash; selection hint 8 selects nothing by itself. imageMinSize is, despite
// its name, the factor by which two aspect ratios may differ.
QJsonObject config(int algorithm, int similarity = 55, bool features = false)
{
    return QJsonObject { { "SimilarityValue", similarity }, { "FeaturesValue", 50 }, { "selectedSimilar", false },
        { "selectionHint", 8 }, { "algorithmHint", algorithm }, { "isAddFeatures", features }, { "isImageType", true },
        { "isImageSize", true }, { "imageMinSize", 4 } };
}

// A generated set of comparison data with many near pairs: clusters of a few bits or bins apart, with the
// filters' cases mixed in (duplicate-group heads, another suffix, far aspect ratios, unreadable images)
// and, among histograms, one of another shape.
struct FeatureSet {
    // The two lists run in parallel: record i belongs to feature i, so both must grow together.
    QList<ImageData> records;
    std::vector<cv::Mat> features; // empty: the image had none
};

FeatureSet makeFeatureSet(bool hashes, int count)
{
    // A fixed seed makes the set the same in each run. The values depend on the order of the
    // draws, so adding or moving one changes the data that follows.
    cv::RNG rng(20261215);
    FeatureSet set;
    cv::Mat base;
    for (int i = 0; i < count; ++i) {
        ImageData record(QString("/generated/%1.%2").arg(i).arg(i % 17 == 5 ? "png" : "jpg"), i % 23 == 0);
        record.suffix = QFileInfo(record.path).suffix();
        // 1700 x 300 against 400 x 300 is 5.67 against 1.33, a factor of 4.25 and so just beyond
        // the limit of 4. A height of 0 has no aspect ratio, and such a record pairs with nothing
        // while that filter is on.
        record.width = i % 31 == 7 ? 1700 : 400;
        record.height = i % 41 == 9 ? 0 : 300;
        record.groupKey = QString("K%1").arg(i);
        cv::Mat feature;
        // Eight records in a row share one base, and near pairs come from within such a cluster.
        const bool newCluster = i % 8 == 0;
        if (hashes) {
            if (newCluster) {
                base = cv::Mat(1, 8, CV_8U);
                rng.fill(base, cv::RNG::UNIFORM, 0, 256);
            }
            feature = base.clone();
            // Flips up to 7 random bits, and a bit drawn twice returns to its old value. Two
            // members can thus lie anywhere from 0 to 14 bits apart, which puts pairs on both
            // sides of the thresholds tested.
            for (int flips = rng.uniform(0, 8); flips > 0; --flips)
                feature.at<uchar>(0, rng.uniform(0, 8)) ^= uchar(1 << rng.uniform(0, 8));
        } else if (i == count / 2) {
            // With 240 records this is number 120, which would have opened a cluster. No new base
            // is drawn, so 121 to 127 continue the cluster begun at 112.
            feature = cv::Mat(256, 1, CV_32F, cv::Scalar(0.5f)); // a histogram of another kind
        } else {
            if (newCluster) {
                base = cv::Mat::zeros(50, 60, CV_32F);
                for (int b = 0; b < 40; ++b)
                    base.at<float>(rng.uniform(0, 50), rng.uniform(0, 60)) = rng.uniform(0.1f, 1.0f);
            }
            feature = base.clone();
            // Redraws up to 29 bins of the copied base, so members differ by varying amounts. The
            // result is then stretched to the range 0 to 1.
            for (int b = rng.uniform(0, 30); b > 0; --b)
                feature.at<float>(rng.uniform(0, 50), rng.uniform(0, 60)) = rng.uniform(0.0f, 1.0f);
            cv::normalize(feature, feature, 0, 1, cv::NORM_MINMAX);
        }
        // The clone holds its own data, so releasing it leaves the base intact for the rest of the
        // cluster.
        if (i % 29 == 3)
            feature.release(); // unreadable
        // Agrees with the cache, into which the test puts only the features that are not empty.
        record.cached = !feature.empty();
        set.records.append(record);
        set.features.push_back(feature);
    }
    return set;
}

// Groups as (path, percent) lists, in the order the pass gives them.
using Grouped = QList<QList<QPair<QString, int>>>;
// Keeps just the path and percentage and leaves the order alone, so comparing two results also
// compares the order of groups and of members.
Grouped named(const QList<QList<ImageData>> &groups)
{
    Grouped out;
    for (const QList<ImageData> &group : groups) {
        QList<QPair<QString, int>> members;
        for (const ImageData &record : group)
            members.append({ record.path, record.similarity });
        out.append(members);
    }
    return out;
}

// The comparing pass as one plain loop over all pairs, row by row: the reference the pool's pass must
// equal.
Grouped sequentialReference(const ImageCompareThread &stage, const FeatureSet &set, bool hashes)
{
    // A copy, since the loop writes percentages into the records and the set is used again for the
    // pass under test.
    QList<ImageData> records = set.records;
    const int count = int(records.size());
    // The setting as a fraction: 55 becomes 0.55.
    const double threshold = double(stage.similarityThreshold);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count; ++i) {
        const ImageData &first = records.at(i);
        // 0 marks a picture without a usable height and cannot be mistaken for a real ratio.
        const double ratioI = first.height > 0 ? double(first.width) / double(first.height) : 0.0;
        for (int j = i + 1; j < count; ++j) {
            const ImageData &second = records.at(j);
            // Two duplicate groups are never joined with each other. A head may still pair with a
            // single picture.
            if (first.isGroupHead && second.isGroupHead)
                continue;
            if (stage.isImageType && first.suffix != second.suffix)
                continue;
            if (stage.isImageSize) {
                const double ratioJ = second.height > 0 ? double(second.width) / double(second.height) : 0.0;
                if (ratioI == 0.0 || ratioJ == 0.0 || stage.imageMinSize <= 0)
                    continue;
                const double ratio = ratioI / ratioJ;
                // The range is symmetric, so it does not matter which picture is the wider one:
                // with 4, ratios from 0.25 to 4 pass, both ends included.
                if (ratio < 1.0 / stage.imageMinSize || ratio > stage.imageMinSize)
                    continue;
            }
            const cv::Mat &a = set.features[size_t(i)];
            const cv::Mat &b = set.features[size_t(j)];
            double score = 0;
            if (!a.empty() && !b.empty()) {
                if (hashes) {
                    // The number of bits that may differ is the hash's 8 bytes times the
                    // threshold, cut to a whole number: 8 x 0.55 = 4.4 gives 4. A hash thus scores
                    // 1 or 0 and nothing between.
                    const int limit = int(double(a.total()) * threshold);
                    score = int(cv::norm(a, b, cv::NORM_HAMMING)) <= limit ? 1.0 : 0.0;
                } else if (a.size == b.size) {
                    // Histograms of different shape keep the score 0, as compareHist would throw
                    // on them.
                    score = 1.0 - cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA);
                }
            }
            // At a threshold of 0 a score of 0 is enough, so even pictures without data pair up.
            // At -0.2 the bit limit is int(-1.6) = -1, which no distance meets, and so each pair
            // passes with 0 percent.
            if (score >= threshold) {
                double percent = score * 100;
                if (percent == 100)
                    percent = 99;
                // Stored with the later picture of the pair, and a later row overwrites it: after
                // (0, 2) and (1, 2), picture 2 carries its percentage against 1. A pass on many
                // threads has to arrive at the same last writer.
                records[j].similarity = int(percent);
                pairs.emplace_back(i, j);
            }
        }
    }
    QList<QList<ImageData>> groups;
    for (const QList<int> &members : ImageCompareThread::groupIndices(count, pairs)) {
        QList<ImageData> group;
        for (int i : members)
            group.append(records.at(i));
        // Highest percentage first. The sort is stable, so equal ones stay in index order and the
        // result is unambiguous.
        std::stable_sort(group.begin(), group.end(),
            [](const ImageData &a, const ImageData &b) { return a.similarity > b.similarity; });
        groups.append(group);
    }
    return named(groups);
}

// Used only for the text of a failure message.
QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(QStringLiteral(", "));
}

} // namespace

class tst_ImageCompareThread : public QObject
{
    Q_OBJECT
private:
    // Takes the home, cache and settings folders, while dir below holds the pictures.
    QTemporaryDir sandbox;
    QTemporaryDir dir;
    TFileData &store() { return *TFileData::instance(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Builds an entry as the store holds it: half.jpg at 99 ends in "half.jpg_simlar_99". The
    // marker's spelling is part of the stored format and must be kept.
    QString similar(const QString &name, int percent) const
    {
        return QString("%1_simlar_%2").arg(path(name)).arg(percent);
    }
    // A failing QVERIFY leaves only this helper. The test is marked as failed, but its caller
    // carries on.
    void save(const QString &name, const cv::Mat &image, int quality = 92)
    {
        QVERIFY(cv::imwrite(path(name).toStdString(), image, { cv::IMWRITE_JPEG_QUALITY, quality }));
    }
    void copy(const QString &from, const QString &to) { QVERIFY(QFile::copy(path(from), path(to))); }
    qint64 size(const QString &name) const { return QFileInfo(path(name)).size(); }

    // Runs the whole stage; returns the (count, size) it finished with.
    std::pair<int, qint64> run(ImageCompareThread &stage)
    {
        // The spy has to be connected before the start, or a quick run could finish unheard.
        QSignalSpy spy(&stage, &ImageCompareThread::finished);
        stage.start();
        // After join the thread is done and the spy can be read. The pair of -1 marks a run that
        // timed out or did not report exactly once, as 0 and 0 is a valid result for no groups.
        if (!stage.join(120000) || spy.count() != 1)
            return { -1, -1 };
        return { spy.at(0).at(0).toInt(), spy.at(0).at(1).toLongLong() };
    }
    // Makes plain records, none of them the head of a duplicate group.
    QList<ImageData> records(const QStringList &names) const
    {
        QList<ImageData> list;
        for (const QString &name : names)
            list.append(ImageData(path(name), false));
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid() && dir.isValid());
        // Set before a test first uses the cache or the settings, so that folders derived from
        // these variables lie in the sandbox and not in the user's home.
        qputenv("HOME", sandbox.filePath("home").toUtf8());
        qputenv("XDG_CACHE_HOME", sandbox.filePath("cache").toUtf8());
        qputenv("XDG_CONFIG_HOME", sandbox.filePath("config").toUtf8());

        const cv::Mat photo = makePhoto(1, 10, 800, 600);
        cv::Mat half, mirror, square, wide;
        cv::resize(photo, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        cv::flip(photo, mirror, 1);
        save("photo.jpg", photo);
        save("half.jpg", half, 70); // the re-encoded, half-size copy
        save("other.jpg", makePhoto(2, 110, 800, 600));
        save("mirror.jpg", mirror); // same colours, other feature points
        // A single colour has no corners, so no feature points are found in it.
        save("plain.jpg", cv::Mat(300, 300, CV_8UC3, cv::Scalar(40, 160, 90)));

        square = makePhoto(3, 60, 400, 400);
        save("square.jpg", square);
        save("square2.jpg", square, 80);
        // Written directly, because save passes a JPEG option.
        QVERIFY(cv::imwrite(path("square.png").toStdString(), square));
        // Stretched to a ratio of exactly 4 against the square's 1. The next one is 1604 / 400 =
        // 4.01, just over the limit.
        cv::resize(square, wide, cv::Size(1600, 400), 0, 0, cv::INTER_LINEAR);
        save("wide4.jpg", wide);
        cv::resize(square, wide, cv::Size(1604, 400), 0, 0, cv::INTER_LINEAR);
        save("wide401.jpg", wide);
    }
    // The store is shared by the whole process, so groups left by one test would be counted in the
    // next.
    void init() { store().clear(); }

    void groupsResizedCopy_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::newRow("perceptual hash") << 2;
        QTest::newRow("histogram") << 1;
    }
    void groupsResizedCopy()
    {
        QFETCH(int, algorithm);
        ImageCompareThread stage;
        QJsonObject settings = config(algorithm);
        settings["selectedSimilar"] = true;
        settings["selectionHint"] = 7; // keep the largest file
        stage.setConfig(settings);
        stage.uniqueImages = QStringList { path("photo.jpg"), path("half.jpg"), path("other.jpg") };
        const auto totals = run(stage);
        QCOMPARE(stage.usePHash, algorithm == 2);

        QCOMPARE(store().snapshot().fileGroups.size(), 1);
        // A group's key is the upper-case MD5 of its first file's path, here the first picture
        // handed in.
        const QString key = md5HexUpper(path("photo.jpg"));
        const QStringList entries = store().groupFiles(key);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first(), similar("photo.jpg", 100));
        // A hash either matches or not and so never says 100 %; a histogram gives its own percent.
        const int percent = entries.last().section('_', -1).toInt();
        if (algorithm == 2)
            QCOMPARE(percent, 99);
        else
            QVERIFY2(percent >= 55 && percent <= 99, qPrintable(entries.last()));
        QCOMPARE(entries.last(), similar("half.jpg", percent));
        // The selected files are those not kept: the larger photo stays, so the half-size copy is
        // marked.
        QCOMPARE(store().selectedFiles(key), QStringList { path("half.jpg") });
        // A new group counts with all its members, the first one included, in number and in bytes.
        QCOMPARE(totals.first, 2);
        QCOMPARE(totals.second, size("photo.jpg") + size("half.jpg"));
        QVERIFY2(!ImageCacheManager::instance()->memoryUsageBytes(), "the comparison data is dropped");
    }

    // Grey pictures once had a histogram of another shape, and every grey-colour pair threw and was logged.
    void greyAndColourPicturesCompare()
    {
        cv::Mat grey;
        cv::cvtColor(makePhoto(4, 30, 400, 300), grey, cv::COLOR_BGR2GRAY);
        save("grey.jpg", grey);
        ImageCompareThread stage;
        stage.setConfig(config(1));
        stage.uniqueImages = QStringList { path("grey.jpg"), path("photo.jpg"), path("other.jpg") };
        QList<ImageData> images;
        // Called directly, so the loaded data stays in the cache for the scoring below instead of
        // being dropped at the end of a run.
        stage.loadImages(images);
        QCOMPARE(images.size(), 3);
        for (int i = 0; i < images.size(); ++i)
            for (int j = i + 1; j < images.size(); ++j)
                stage.similarityScore(images.at(i).cachedFeature(), images.at(j).cachedFeature(), 0.55);
        // Scoring must not have failed for a single pair, which means grey and colour pictures
        // yield data of the same shape.
        QCOMPARE(stage.failures.total(), 0);

        // Matrices that cannot be compared are counted, never thrown.
        const cv::Mat oneDimensional(256, 1, CV_32FC1, cv::Scalar(1));
        const cv::Mat twoDimensional(50, 60, CV_32FC1, cv::Scalar(1));
        // Tried in both orders, and each call gives 0 and adds one failure, hence the 2. Flushing
        // then sets the count back to 0.
        QCOMPARE(stage.similarityScore(oneDimensional, twoDimensional, 0.55), 0.0);
        QCOMPARE(stage.similarityScore(twoDimensional, oneDimensional, 0.55), 0.0);
        QCOMPARE(stage.failures.total(), 2);
        stage.failures.flush("[test]");
        QCOMPARE(stage.failures.total(), 0);
        // No full run took place here, so the data has to be dropped by hand.
        ImageCacheManager::instance()->clear();
    }

    // Icons whose transparent pixels hold black once all read as the same black square and formed one group.
    // With the default settings, distinct icons stay apart, an icon and its copy laid over white group, and
    // so do a photo and its re-saved half-size copy.
    void transparentIconsAndPhotos()
    {
        auto icon = [](int kind) {
            // The canvas is wholly transparent, and its hidden colour is black. Code that ignores
            // the alpha channel would see mainly black in all five icons.
            cv::Mat image(64, 64, CV_8UC4, cv::Scalar(0, 0, 0, 0));
            const cv::Scalar colours[] = { { 40, 40, 220, 255 }, { 60, 180, 40, 255 }, { 210, 120, 30, 255 },
                { 20, 160, 250, 255 }, { 30, 30, 30, 255 } };
            const cv::Scalar colour = colours[kind];
            switch (kind) {
            case 0:
                cv::circle(image, { 32, 32 }, 26, colour, cv::FILLED, cv::LINE_AA);
                cv::circle(image, { 32, 32 }, 10, cv::Scalar(255, 255, 255, 255), cv::FILLED, cv::LINE_AA);
                break;
            case 1: {
                const std::vector<cv::Point> triangle { { 32, 4 }, { 60, 58 }, { 4, 58 } };
                cv::fillPoly(image, std::vector<std::vector<cv::Point>> { triangle }, colour, cv::LINE_AA);
                break;
            }
            case 2:
                cv::rectangle(image, { 6, 10 }, { 58, 54 }, colour, cv::FILLED);
                cv::rectangle(image, { 14, 18 }, { 50, 30 }, cv::Scalar(250, 230, 200, 255), cv::FILLED);
                break;
            case 3:
                cv::circle(image, { 32, 32 }, 24, colour, 8, cv::LINE_AA);
                break;
            default: // a symbolic glyph: one dark colour, its shape only in the alpha channel
                cv::rectangle(image, { 26, 6 }, { 38, 58 }, colour, cv::FILLED);
                cv::rectangle(image, { 6, 26 }, { 58, 38 }, colour, cv::FILLED);
                break;
            }
            return image;
        };
        QStringList icons;
        for (int kind = 0; kind < 5; ++kind) {
            icons << QString("icon%1.png").arg(kind);
            QVERIFY(cv::imwrite(path(icons.last()).toStdString(), icon(kind)));
        }
        // Lays the first icon over white by hand: each channel is weighted with its alpha and
        // white with the rest. Alpha 0 gives 255 and alpha 255 the colour itself; a 40 at alpha
        // 128 gives (5120 + 32385) / 255 = 147.
        cv::Mat flat(64, 64, CV_8UC3, cv::Scalar::all(255));
        const cv::Mat first = icon(0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const cv::Vec4b p = first.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 3; ++c)
                    flat.at<cv::Vec3b>(y, x)[c] = uchar((p[c] * p[3] + 255 * (255 - p[3])) / 255);
            }
        QVERIFY(cv::imwrite(path("icon0-flat.png").toStdString(), flat));

        ImageCompareThread stage;
        // Algorithm 0 with nine pictures is far below the count at which it turns to hashes, so
        // histograms are used, with confirmation by feature points.
        stage.setConfig(config(0, 55, true));
        for (const QString &name : icons + QStringList { "icon0-flat.png", "photo.jpg", "half.jpg", "other.jpg" })
            stage.uniqueImages << path(name);
        run(stage);
        QCOMPARE(stage.usePHash, false);

        QList<QStringList> groups;
        // Neither the order of the keys nor that of the members matters here, so both are sorted
        // before the comparison. Parsing an entry takes the percentage marker off its path.
        for (const QString &key : store().snapshot().fileGroups.keys()) {
            QStringList names;
            for (const QString &entry : store().groupFiles(key))
                names << QFileInfo(GroupEntry::parse(entry).path).fileName();
            names.sort();
            groups << names;
        }
        std::sort(groups.begin(), groups.end());
        QCOMPARE(groups, (QList<QStringList> { { "half.jpg", "photo.jpg" }, { "icon0-flat.png", "icon0.png" } }));
    }

    // Symbolic icons share their tones (one grey over white), so their histograms match; on 32 pixels ORB
    // found no points and a group whose first picture has none stays unconfirmed.
    void smallIconsAreConfirmedByFeaturePoints()
    {
        const cv::Scalar grey(54, 52, 46, 255);
        cv::Mat plus(32, 32, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        cv::rectangle(plus, { 13, 4 }, { 18, 27 }, grey, cv::FILLED);
        cv::rectangle(plus, { 4, 13 }, { 27, 18 }, grey, cv::FILLED);
        cv::Mat ring(32, 32, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        cv::circle(ring, { 16, 16 }, 11, grey, 4, cv::LINE_AA);
        QVERIFY(cv::imwrite(path("add-symbolic.png").toStdString(), plus));
        QVERIFY(cv::imwrite(path("ring-symbolic.png").toStdString(), ring));

        ImageCompareThread stage;
        stage.setConfig(config(0, 55, true));
        stage.uniqueImages = QStringList { path("add-symbolic.png"), path("ring-symbolic.png") };
        run(stage);
        // For no group to be written, points must be found in the first icon and fail to match
        // those of the second. The first icon is then left alone, and a single picture is not
        // stored as a group.
        QCOMPARE(store().snapshot().fileGroups.size(), 0);
    }

    // The automatic choice takes histograms up to and including 10,000 pictures and hashes above
    // that. An explicit algorithm holds whatever the count.
    void smartChoice_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hash");
        QTest::newRow("smart, 10,000") << 0 << 10000 << false;
        QTest::newRow("smart, 10,001") << 0 << 10001 << true;
        QTest::newRow("histogram, 10,001") << 1 << 10001 << false;
        QTest::newRow("hash, 2") << 2 << 2 << true;
    }
    void smartChoice()
    {
        QFETCH(int, algorithm);
        QFETCH(int, count);
        QFETCH(bool, hash);
        ImageCompareThread stage;
        stage.setConfig(config(algorithm));
        // A duplicate group enters the comparison through its first file alone. It therefore adds
        // one picture, and the loop below starts at 1 to reach the wanted count.
        stage.imageGroups.insert("HEADKEY", { "/nowhere/head.jpg", "/nowhere/copy.jpg" });
        for (int i = 1; i < count; ++i)
            stage.uniqueImages.append(QString("/nowhere/%1.jpg").arg(i));
        // A stop before loading leaves every image unloaded, and so out of every group.
        stage.stopRequested = true;
        QList<ImageData> images;
        // The algorithm is chosen during this call, before anything is loaded, so it is settled
        // even though the stop is already set.
        stage.loadImages(images);
        QCOMPARE(stage.usePHash, hash);
        QCOMPARE(images.size(), count);
        // Group heads come before the single pictures and carry the key of their group, under
        // which matches are later merged.
        QVERIFY(images.first().isGroupHead);
        QCOMPARE(images.first().groupKey, QString("HEADKEY"));
        QVERIFY(std::none_of(images.cbegin(), images.cend(), [](const ImageData &d) { return d.loaded; }));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sameSuffixOnly");
        QTest::addColumn<bool>("aspectFilter");
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("suffixes differ") << "square.jpg"
                                         << "square.png" << true << false << 4 << false;
        // The same two files as in the row above do group without the filter. That shows their
        // content matches and the suffix alone kept them apart.
        QTest::newRow("suffixes differ, no filter") << "square.jpg"
                                                    << "square.png" << false << false << 4 << true;
        QTest::newRow("ratio 4 within 4") << "square.jpg"
                                          << "wide4.jpg" << true << true << 4 << true;
        QTest::newRow("ratio 4.01 beyond 4") << "square.jpg"
                                             << "wide401.jpg" << true << true << 4 << false;
        // Proves in the same way that only the ratio of 4.01 separated this pair.
        QTest::newRow("ratio 4.01, no filter") << "square.jpg"
                                               << "wide401.jpg" << true << false << 4 << true;
        // Factor 1 lets only equal aspect ratios through, as the two rows for it show.
        QTest::newRow("factor 1, other ratio") << "square.jpg"
                                               << "wide4.jpg" << true << true << 1 << false;
        QTest::newRow("factor 1, same ratio") << "square.jpg"
                                              << "square2.jpg" << true << true << 1 << true;
        QTest::newRow("factor 0 compares nothing") << "square.jpg"
                                                   << "square2.jpg" << true << true << 0 << false;
        QTest::newRow("factor 11 acts as 4") << "square.jpg"
                                             << "wide4.jpg" << true << true << 11 << true;
    }
    void filters()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, sameSuffixOnly);
        QFETCH(bool, aspectFilter);
        QFETCH(int, factor);
        QFETCH(bool, grouped);
        ImageCompareThread stage;
        QJsonObject settings = config(2);
        settings["isImageType"] = sameSuffixOnly;
        settings["isImageSize"] = aspectFilter;
        settings["imageMinSize"] = factor;
        stage.setConfig(settings);
        stage.uniqueImages = QStringList { path(first), path(second) };
        // The count is 0 or 2, never 1, because a group needs at least two pictures.
        QCOMPARE(run(stage).first, grouped ? 2 : 0);
        QCOMPARE(store().snapshot().fileGroups.size(), grouped ? 1 : 0);
    }

    void headsAreNeverPaired()
    {
        // The two heads are the photo and its half-size copy, which do group when they come as
        // single pictures. Being heads is thus the only thing that keeps them apart.
        store().addFileGroup("K1", { path("photo.jpg"), path("photo-copy.jpg") });
        store().addFileGroup("K2", { path("half.jpg"), path("half-copy.jpg") });
        const auto before = store().snapshot().fileGroups;
        ImageCompareThread stage;
        stage.setConfig(config(2));
        stage.imageGroups = store().imageGroups();
        // Nothing was added, so the run reports zero files and zero bytes, and the groups stored
        // earlier remain as they were.
        QCOMPARE(run(stage), std::make_pair(0, qint64(0)));
        QCOMPARE(store().snapshot().fileGroups, before);
    }

    // Hashes are looked up by equal chunks where the threshold is tight and swept where it is loose;
    // histograms are swept. Either way the groups and their percentages are the sequential loop's, and the
    // same in every run.
    void groupsEqualTheSequentialLoop_data()
    {
        QTest::addColumn<bool>("hashes");
        QTest::addColumn<int>("similarity");
        QTest::addColumn<bool>("filters");
        QTest::addColumn<bool>("spilled"); // half the data in the cache's disk tier
        QTest::newRow("hash, default threshold") << true << 55 << true << false;
        // 8 x 0.10 = 0.8 is cut to 0 bits, so only equal hashes match. In the same way 30 gives 2
        // bits and 95 gives 7.
        QTest::newRow("hash, identical only") << true << 10 << true << false;
        QTest::newRow("hash, 2 bits") << true << 30 << true << false;
        QTest::newRow("hash, 7 bits") << true << 95 << true << false;
        // Up to 7 changed bits leave at least one of a hash's 8 bytes as it was, so a partner can
        // be found by an equal byte. Eight changes can touch all of them, and such pairs would be
        // missed without a full sweep.
        QTest::newRow("hash, 8 bits, swept") << true << 100 << true << false;
        QTest::newRow("hash, no filters") << true << 55 << false << false;
        // Even pictures without data are paired here, so the fast pass must not leave them out
        // early.
        QTest::newRow("hash, threshold 0 keeps every pair") << true << 0 << true << false;
        QTest::newRow("hash, threshold below 0: every pair at 0 %") << true << -20 << true << false;
        QTest::newRow("hash, half on disk") << true << 55 << true << true;
        QTest::newRow("histogram") << false << 55 << true << false;
        QTest::newRow("histogram, tight") << false << 80 << true << false;
        QTest::newRow("histogram, half on disk") << false << 55 << true << true;
    }
    void groupsEqualTheSequentialLoop()
    {
        QFETCH(bool, hashes);
        QFETCH(int, similarity);
        QFETCH(bool, filters);
        QFETCH(bool, spilled);
        // Large enough to give many pairs. Histograms take 12000 bytes each against 8 for a hash,
        // so fewer of them are used.
        const FeatureSet set = makeFeatureSet(hashes, hashes ? 700 : 240);
        ImageCompareThread stage;
        QJsonObject settings = config(hashes ? 2 : 1, similarity);
        settings["isImageType"] = filters;
        settings["isImageSize"] = filters;
        stage.setConfig(settings);
        // Set by hand because loadImages, which normally decides this, is not called.
        stage.usePHash = hashes;
        const Grouped expected = sequentialReference(stage, set, hashes);
        // Guards against an empty comparison: if the reference found nothing, a pass that finds
        // nothing would look correct.
        QVERIFY2(expected.size() >= 3, qPrintable(QString::number(expected.size())));

        ImageCacheManager *cache = ImageCacheManager::instance();
        // Repeated because the threads may share out the work differently each time, and the
        // result must not depend on it.
        for (int run = 0; run < 3; ++run) {
            const qint64 bytes = qint64(set.records.size()) * (hashes ? 8 : 50 * 60 * 4);
            // When spilled, memory takes half of the full amount: for 700 hashes that is 2800 of
            // 5600 bytes, or 350 hashes, and the rest goes to disk. Otherwise 1 GiB keeps it all
            // in memory.
            cache->setLimits(spilled ? bytes / 2 : qint64(1) << 30, qint64(1) << 30);
            for (int i = 0; i < set.records.size(); ++i) {
                if (!set.features[size_t(i)].empty())
                    QVERIFY(cache->insert(set.records.at(i).path, set.features[size_t(i)]));
            }
            // Makes sure that the row tests the tier it claims to.
            QCOMPARE(cache->diskUsageBytes() > 0, spilled);
            // A new copy for each run, so percentages written by the previous one cannot hide a
            // missing write.
            QList<ImageData> images = set.records;
            QList<QList<ImageData>> groups;
            stage.hashCompare(images, groups);
            QCOMPARE(named(groups), expected);
            cache->clear();
        }
    }

    void growsOnlyPairwiseSimilarGroups_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QList<QList<int>>>("groups");
        // 0 matches 1 and 1 matches 2, but 0 does not match 2. A member has to match the whole
        // group, so 2 stays out, and alone it forms no group.
        QTest::newRow("chain A-B-C") << 3 << Pairs { { 0, 1 }, { 1, 2 } } << QList<QList<int>> { { 0, 1 } };
        // 2 is refused by the first group but is still free, so it opens its own with 3.
        QTest::newRow("chain of four") << 4 << Pairs { { 0, 1 }, { 1, 2 }, { 2, 3 } }
                                       << QList<QList<int>> { { 0, 1 }, { 2, 3 } };
        // 3 matches only 2, not 0 or 1, and so cannot join. No free partner is left for it.
        QTest::newRow("triangle with a tail")
            << 4 << Pairs { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 3 } } << QList<QList<int>> { { 0, 1, 2 } };
        QTest::newRow("found from a later row") << 3 << Pairs { { 1, 2 } } << QList<QList<int>> { { 1, 2 } };
        QTest::newRow("nothing similar") << 3 << Pairs {} << QList<QList<int>> {};
    }
    void growsOnlyPairwiseSimilarGroups()
    {
        QFETCH(int, count);
        QFETCH(Pairs, pairs);
        QFETCH(QList<QList<int>>, groups);
        QCOMPARE(ImageCompareThread::groupIndices(count, pairs), groups);
    }

    void featurePointsConfirm_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("unrelated member dropped")
            << QStringList { "photo.jpg", "half.jpg", "other.jpg" } << QStringList { "photo.jpg", "half.jpg" };
        // Colours cannot tell a mirrored picture from its source, but feature points can. The step
        // may leave a single picture behind, which is no longer a group.
        QTest::newRow("mirrored member dropped")
            << QStringList { "photo.jpg", "mirror.jpg" } << QStringList { "photo.jpg" };
        // Without points in the first picture there is nothing to compare against, so the group is
        // kept as it came.
        QTest::newRow("reference without feature points")
            << QStringList { "plain.jpg", "other.jpg" } << QStringList { "plain.jpg", "other.jpg" };
        // The opposite case: if the reference has points and a member has none, the member cannot
        // be confirmed and is dropped.
        QTest::newRow("member without feature points")
            << QStringList { "photo.jpg", "plain.jpg", "half.jpg" } << QStringList { "photo.jpg", "half.jpg" };
    }
    void featurePointsConfirm()
    {
        QFETCH(QStringList, group);
        QFETCH(QStringList, kept);
        ImageCompareThread stage;
        stage.setConfig(config(2, 55, true));
        // The local list hides the helper of the same name, hence the explicit this.
        QList<ImageData> records = this->records(group);
        // Compares the members with the first picture and removes the unconfirmed ones from the
        // list itself, keeping the order of the rest.
        stage.orbCompareRow(records);
        QStringList names;
        for (const ImageData &record : std::as_const(records))
            names.append(QFileInfo(record.path).fileName());
        QCOMPARE(names, kept);
    }

    void orbScoreNeedsTwoReferenceRows()
    {
        QList<ImageData> both = records({ "photo.jpg", "half.jpg" });
        const cv::Mat reference = both[0].computeOrbDescriptors();
        const cv::Mat other = both[1].computeOrbDescriptors();
        // Checks the premise first, as the scores below say nothing if the pictures gave too few
        // points.
        QVERIFY(reference.rows >= 2 && !other.empty());
        QVERIFY(ImageCompareThread::orbScore(reference, other) >= 0.5);
        // A single reference row or an empty second matrix counts as no match and scores 0 instead
        // of failing.
        QCOMPARE(ImageCompareThread::orbScore(reference.row(0), other), 0.0);
        QCOMPARE(ImageCompareThread::orbScore(reference, cv::Mat()), 0.0);
    }

    // The folder pass may have pruned a duplicate group's first file: its key then is no longer the hash of
    // its first path. The resized copy still joins that group, under that key.
    void mergesIntoDuplicateGroup_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("keep the largest") << 7 << QStringList { "half.jpg" };
        QTest::newRow("keep the smallest") << 6 << QStringList { "h2.jpg" };
        // Hint 8 leaves the selection made earlier, h3.jpg, as it is. The other hints replace it.
        QTest::newRow("no automatic selection") << 8 << QStringList { "h3.jpg" };
    }
    void mergesIntoDuplicateGroup()
    {
        QFETCH(int, hint);
        QFETCH(QStringList, selected);
        copy("photo.jpg", "h2.jpg");
        copy("photo.jpg", "h3.jpg");
        // Derived from a path that is not in the group, so code that works out the key from the
        // first member would miss the group and write a second one.
        const QString key = md5HexUpper(path("pruned/h1.jpg"));
        store().addFileGroup(key, { path("h2.jpg"), path("h3.jpg") });
        store().setSelectedFiles(key, { path("h3.jpg") });

        ImageCompareThread stage;
        QJsonObject settings = config(2);
        settings["selectedSimilar"] = true;
        settings["selectionHint"] = hint;
        stage.setConfig(settings);
        stage.imageGroups = store().imageGroups();
        stage.uniqueImages = QStringList { path("half.jpg") };
        const auto totals = run(stage);
        // Removed before the checks, because a failing one would return and leave the files
        // behind. The next row's copy would then fail, since QFile::copy does not overwrite.
        QFile::remove(path("h2.jpg"));
        QFile::remove(path("h3.jpg"));

        QCOMPARE(store().snapshot().fileGroups.keys(), QStringList { key });
        // The stored members keep their plain paths and their places, and only the newcomer is
        // appended with a percentage.
        QCOMPARE(store().groupFiles(key), QStringList({ path("h2.jpg"), path("h3.jpg"), similar("half.jpg", 99) }));
        QStringList expected;
        for (const QString &name : std::as_const(selected))
            expected.append(path(name));
        QCOMPARE(store().selectedFiles(key), expected);
        // When a group is extended, only the added picture counts towards the totals, as the
        // duplicates were there before.
        QCOMPARE(totals, std::make_pair(1, size("half.jpg")));
    }

    void mergeKeepsStoredOrderAndAddsEachPathOnce()
    {
        // /h.jpg links the similar group to K. The stored members come first, then the other two
        // in their order with their own percentages. The 100 of /h.jpg is dropped, because that
        // path is present already.
        const auto merged = ImageCompareThread::mergeIntoDuplicateGroup({ "K" }, { "/b.jpg", "/h.jpg", "/c.jpg" },
            { { "K", { "/h.jpg", "/h2.jpg" } }, { "X", { "/x.jpg" } } }, { 90, 100, 80 });
        QCOMPARE(merged.first, QString("K"));
        QCOMPARE(merged.second, QStringList({ "/h.jpg", "/h2.jpg", "/b.jpg_simlar_90", "/c.jpg_simlar_80" }));
    }

    // A stop at the end of one step leaves the later steps nothing to do. A step cut short never reports
    // itself complete, and groups whose feature points were not confirmed are not written; groups the
    // comparing found are, when no confirmation was asked for.
    void stopInEachStep_data()
    {
        // The numbers are the step types in the progress signal: 2 for loading, 3 for comparing
        // and 4 for confirming.
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<bool>("features");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QList<int>>("complete");
        QTest::newRow("no stop") << 0 << true << QStringList { "photo.jpg", "half.jpg" } << QList<int> { 2, 3, 4 };
        QTest::newRow("after loading") << 2 << true << QStringList {} << QList<int> { 2 };
        // The mirrored picture is still in this group, since its colours match and nobody asked
        // for feature points.
        QTest::newRow("after comparing") << 3 << false << QStringList { "half.jpg", "mirror.jpg", "photo.jpg" }
                                         << QList<int> { 2, 3 };
        QTest::newRow("after comparing, before confirming") << 3 << true << QStringList {} << QList<int> { 2, 3 };
        QTest::newRow("while confirming") << 4 << true << QStringList {} << QList<int> { 2, 3 };
    }
    void stopInEachStep()
    {
        QFETCH(int, stopAt);
        QFETCH(bool, features);
        QFETCH(QStringList, written);
        QFETCH(QList<int>, complete);
        ImageCompareThread stage;
        stage.setConfig(config(1, 55, features));
        stage.uniqueImages = QStringList { path("photo.jpg"), path("half.jpg"), path("mirror.jpg") };
        QList<int> reportedComplete;
        // A direct connection runs the handler inside the emitting call, so the flag is up before
        // the stage goes on. A queued one would wait for the event loop of this thread, which is
        // blocked in join by then.
        connect(
            &stage, &ImageCompareThread::progressChanged, &stage,
            [&stage, &reportedComplete, stopAt](int type, int value) {
                // A step may report 100 more than once, and only the first counts for the order of
                // completion.
                if (value == 100 && !reportedComplete.contains(type))
                    reportedComplete.append(type);
                // Loading and comparing are stopped at their end, confirming at its first report,
                // so that step is cut short and must not show up as complete.
                if (type == stopAt && (type == 4 || value == 100))
                    stage.stopRequested = true;
            },
            Qt::DirectConnection);
        const auto totals = run(stage);
        QCOMPARE(totals.first, int(written.size()));
        QStringList names;
        for (const QString &entry : store().groupFiles(md5HexUpper(path("photo.jpg"))))
            names.append(QFileInfo(GroupEntry::parse(entry).path).fileName());
        names.sort();
        written.sort();
        QCOMPARE(names, written);
        QCOMPARE(reportedComplete, complete);
        // The comparison data has to be dropped after a stop too, not only after a full run.
        QCOMPARE(ImageCacheManager::instance()->memoryUsageBytes(), qint64(0));
    }

    // The stage as the program runs it, through the module its loader hands out. The suite runs this once
    // more against the library the program loads (tst_ImageCompareThread_loaded), whose core and platform
    // layer are copies of its own: the memory the program's platform reports (a stand-in here) must still size
    // its cache, its log lines must reach the program's log, and its groups the program's store.
    void throughTheModule()
    {
        const bool loadedLibrary = qEnvironmentVariableIsSet(ImagingLoader::folderVariable);
#ifndef LV_TEST_HOOKS
        if (loadedLibrary)
            QSKIP("the program loads its module from LV_IMAGING_DIR only in a test build (LV_TEST_HOOKS)");
#endif
        ImagingModule *module = ImagingLoader::instance().module();
        QVERIFY2(module, qPrintable(ImagingLoader::instance().errorString()));
        // The same pointer means that the module built into this program is in use. With the
        // folder variable set it must be a different one, or the second run would only repeat the
        // first.
        QCOMPARE(module == pictureModuleFor(&engineImagingHost(), ImagingModule::interfaceVersion), !loadedLibrary);

        struct Memory final : IMemoryInfo {
            qint64 availablePhysicalBytes() const override { return 512LL * 1024 * 1024; }
        } memory;
        struct Log : ILogSink {
            void write(const QString &line) override
            {
                // Lines can arrive from several threads at once, and the list is not protected by
                // itself.
                const QMutexLocker locker(&mutex);
                lines.append(line);
            }
            QMutex mutex;
            QStringList lines;
        };
        ReleasedSink<Log> log;
        struct Listener final : ISimilarStage::Listener {
            void progressChanged(int, int) override { }
            void finished(int count, qlonglong size) override
            {
                found = count;
                bytes = size;
            }
            // Start at -1 to tell "never called" from an empty result. They are atomic because the
            // callback may run on another thread than the checks.
            std::atomic<int> found { -1 };
            std::atomic<qlonglong> bytes { -1 };
        } listener;

        setMemoryInfoOverride(&memory);
        setLogSink(&log);
        {
            const std::unique_ptr<ISimilarStage> stage = module->createSimilarStage(&listener);
            QJsonObject settings = config(2);
            settings["selectedSimilar"] = true;
            settings["selectionHint"] = 7; // keep the largest file
            stage->setConfig(settings);
            stage->start({ path("photo.jpg"), path("half.jpg"), path("other.jpg") }, {});
            QVERIFY(stage->wait(120000));
        }
        setLogSink(nullptr);
        setMemoryInfoOverride(nullptr);

        QCOMPARE(listener.found.load(), 2);
        QCOMPARE(listener.bytes.load(), size("photo.jpg") + size("half.jpg"));
        const QString key = md5HexUpper(path("photo.jpg"));
        QCOMPARE(store().groupFiles(key), (QStringList { similar("photo.jpg", 100), similar("half.jpg", 99) }));
        QCOMPARE(store().selectedFiles(key), QStringList { path("half.jpg") });
        // 85 % of the 512 MiB the stand-in reports.
        const QStringList sized = log.lines.filter(QStringLiteral("setMaxCache"));
        // Exactly one line, so the cache was sized once for the run. 512 x 0.85 = 435.2, shown as
        // 435.
        QCOMPARE(sized.size(), 1);
        QVERIFY2(sized.first().contains(QStringLiteral("maxMemoryUsage: 435 MB")), qPrintable(sized.first()));
    }

    // Feature-point confirmation builds an LSH index per pair, whose hash functions came from each pool
    // thread's own generator: pairs near the threshold were confirmed in some runs and not in others. Ten
    // runs at one thread and ten at eight give one answer, groups, members, order and percentages.
    void sameGroupsEveryRun()
    {
        QTemporaryDir photos;
        QVERIFY(photos.isValid() && writePhotoPairs(photos.path().toStdString()));
        QStringList images;
        for (const char *name : { "p1.jpg", "p1-small.jpg", "p2.jpg", "p2-half.jpg" })
            images << photos.filePath(name);
        QThreadPool *pool = QThreadPool::globalInstance();
        const int before = pool->maxThreadCount();
        // The pool belongs to the whole process. The guard puts its size back even when a check
        // fails and leaves the test early.
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(before); });

        QList<QMap<QString, QStringList>> runs;
        QList<int> counts;
        for (const int threads : { 1, 8 }) {
            pool->setMaxThreadCount(threads);
            for (int i = 0; i < 10; ++i) {
                // init runs once per test and not per round, so groups of the previous round would
                // otherwise remain and mix with the new ones.
                store().clear();
                ImageCompareThread stage;
                stage.setConfig(config(0, 55, true)); // the defaults: histograms, feature points at 50 %
                stage.uniqueImages = images;
                counts << run(stage).first;
                // Written under their keys in any order: compared by key, each group's entries in order.
                QMap<QString, QStringList> groups;
                // A QHash has no fixed order, so the groups move into a sorted map. The entries of
                // each group are taken over unsorted, and a changed order within a group still
                // counts as a difference.
                const QHash<QString, QStringList> stored = store().snapshot().fileGroups;
                for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                    groups.insert(it.key(), it.value());
                runs << groups;
            }
        }
        // Checked before the groups themselves because its message lists the counts of all twenty
        // runs, which shows whether the runs or the thread numbers disagree.
        QVERIFY2(counts.count(counts.first()) == counts.size(),
            qPrintable(QStringLiteral("images grouped per run: %1").arg(joined(counts))));
        // Each run is held against the first, made with one thread, so the runs at eight threads
        // are compared across thread numbers as well.
        for (int i = 1; i < runs.size(); ++i)
            QCOMPARE(runs.at(i), runs.first());
    }

    void groupingEndsAtAStop()
    {
        // The flag is up before the call. Without it these three pairs would form the group 0, 1,
        // 2; with it the result is empty, not a partial group.
        const std::atomic_bool stop { true };
        QCOMPARE(ImageCompareThread::groupIndices(3, { { 0, 1 }, { 1, 2 }, { 0, 2 } }, &stop), QList<QList<int>> {});
    }
};

// Runs the tests under a core application object, so no graphical session is needed.
QTEST_GUILESS_MAIN(tst_ImageCompareThread)
#include "tst_ImageCompareThread.moc"
