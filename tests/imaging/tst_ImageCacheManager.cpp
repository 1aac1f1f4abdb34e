/*
 * Exercises a two-tier cache of image data, in memory first and in .cache files once memory is
 * full, by storing small matrices and checking what comes back, in which tier it lies and how many
 * bytes are counted. The tests share one process-wide cache, set up once in a folder below a
 * temporary directory. Before each test it is emptied and given 1 MiB per tier, and a test that
 * needs other limits sets them before inserting. setLimits also begins a new run: it sweeps
 * leftover files and lowers the "disk full" flag, which clear leaves standing.
 */
#include "IMemoryInfo.h"
#include "ImageCacheManager.h"
#include "TestTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <QtEndian>

#include <opencv2/core.hpp>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

class tst_ImageCacheManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cacheFileLayout_data();
    void cacheFileLayout();
    void memoryTierFirst();
    void memoryLimitSpillsToDisk();
    void takeHandsOverFromEitherTier();
    void fileIsWrittenOnce();
    void diskLimitAndDiskFull();
    void badCacheFiles_data();
    void badCacheFiles();
    void leftoversAreNotTrusted();
    void clearEmptiesBothTiers();
    void privateFolder_data();
    void privateFolder();
    void concurrentWritersStayWithinLimit();
    void setMaxCacheUsesFreeMemory_data();
    void setMaxCacheUsesFreeMemory();

private:
    // The process-wide instance, not owned here. It keeps its state from one test to the next,
    // which is why init has to reset it.
    ImageCacheManager *cache = nullptr;
    QTemporaryDir dir;
    // Lies two levels below dir, and neither level exists beforehand, so the cache has to create
    // the parent as well.
    QString cacheDir;
};

namespace
{
// Lists names through the folder itself, independent of the cache's own counters. Without
// QDir::System a link whose target is gone would be passed over and the folder could look empty.
QStringList cacheFiles(const QString &dir)
{
    return QDir(dir).entryList({ "*.cache" }, QDir::Files | QDir::System | QDir::Hidden);
}

// Type and size are compared first because cv::norm throws on matrices that do not match in them.
// A largest absolute difference of 0 then means that all elements are equal.
bool sameMat(const cv::Mat &a, const cv::Mat &b)
{
    return a.type() == b.type() && a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Gives the same 8 bytes for the same seed, so a test can rebuild the expected value instead of
// keeping it. The first two bytes hold the seed, low byte first: 300 gives 44 and 1. Seeds up to
// 65535 therefore never share a hash, and a reader can tell whose data it got.
cv::Mat hashOf(int seed)
{
    cv::Mat hash(1, 8, CV_8UC1);
    cv::RNG(quint64(seed) + 1).fill(hash, cv::RNG::UNIFORM, 0, 256);
    hash.at<uchar>(0, 0) = uchar(seed);
    hash.at<uchar>(0, 1) = uchar(seed >> 8);
    return hash;
}

// Reports a fixed amount of free memory, so that the limit worked out from it can be checked to
// the byte. 0 plays the part of an unknown amount.
class FakeMemory : public IMemoryInfo
{
public:
    explicit FakeMemory(qint64 bytes)
        : bytes(bytes)
    {
    }
    qint64 availablePhysicalBytes() const override { return bytes; }
    qint64 bytes;
};

} // namespace

// The first call names the folder, and the later call without one must return the same object. The
// mode is masked with 07777, so a stray set-user, set-group or sticky bit would fail the
// comparison too.
void tst_ImageCacheManager::initTestCase()
{
    QVERIFY(dir.isValid());
    cacheDir = dir.filePath("private/image_cache");
    cache = ImageCacheManager::instance(cacheDir);
    QCOMPARE(cache->cacheDirectory(), cacheDir);
    QCOMPARE(ImageCacheManager::instance(), cache);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(cacheDir).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
}

// Both calls are needed: clear empties the tiers but keeps the "disk full" flag of the previous
// test, and setLimits lowers it.
void tst_ImageCacheManager::init()
{
    cache->clear();
    cache->setLimits(1 << 20, 1 << 20);
}

// The override is dropped here as well because a failed check leaves its test at once, possibly
// before the reset there, and the fake it points to lives on that test's stack.
void tst_ImageCacheManager::cleanupTestCase()
{
    setMemoryInfoOverride(nullptr);
    cache->clear();
}

// The file size is 12 header bytes plus rows x columns x element size. The colour histogram gives
// 12 + 50 x 60 x 4 = 12012, and three channels of doubles give 12 + 2 x 3 x 24 = 156.
void tst_ImageCacheManager::cacheFileLayout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("fileSize");
    QTest::newRow("perceptual hash") << CV_8UC1 << 1 << 8 << 20;
    QTest::newRow("colour histogram") << CV_32FC1 << 50 << 60 << 12012;
    QTest::newRow("intensity histogram") << CV_32FC1 << 256 << 1 << 1036;
    QTest::newRow("three channels, doubles") << CV_64FC3 << 2 << 3 << 12 + 2 * 3 * 3 * 8;
}

void tst_ImageCacheManager::cacheFileLayout()
{
    QFETCH(int, type);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, fileSize);
    // With no memory allowed, the insert has to go to disk.
    cache->setLimits(0, 1 << 20);
    cv::Mat mat(rows, cols, type);
    cv::randu(mat, cv::Scalar::all(0), cv::Scalar::all(200));
    const QString path = QString::fromUtf8("/photos/Ä ünïcode/%1.jpg").arg(QTest::currentDataTag());

    QVERIFY(cache->insert(path, mat));
    // The name is the SHA-1 of the path's UTF-8 bytes in hex, so slashes and letters outside ASCII
    // in the path never reach the file name. The test path holds both.
    const QString expectedName
        = cacheDir + '/' + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex() + ".cache";
    QCOMPARE(cache->cacheFilePath(path), expectedName);
    QCOMPARE(cacheFiles(cacheDir), QStringList { QFileInfo(expectedName).fileName() });

    QFile file(expectedName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), fileSize);
    // The three header numbers are big-endian 32-bit values at offsets 0, 4 and 8. The elements
    // after them are the matrix memory as it stands, in the machine's own byte order. A newly
    // allocated matrix has no gaps between its rows, so one block can be compared.
    QCOMPARE(qFromBigEndian<qint32>(bytes.constData()), type);
    QCOMPARE(qFromBigEndian<qint32>(bytes.constData() + 4), rows);
    QCOMPARE(qFromBigEndian<qint32>(bytes.constData() + 8), cols);
    QCOMPARE(bytes.mid(12), QByteArray(reinterpret_cast<const char *>(mat.data), int(mat.total() * mat.elemSize())));
    QCOMPARE(cache->diskUsageBytes(), qint64(fileSize));
    QCOMPARE(cache->memoryUsageBytes(), qint64(0));

    cv::Mat out;
    QVERIFY(cache->get(path, out));
    QVERIFY(sameMat(out, mat));
}

void tst_ImageCacheManager::memoryTierFirst()
{
    const cv::Mat hash = hashOf(1);
    QVERIFY(cache->insert("/a.jpg", hash));
    // Only the elements count, 8 bytes for a 1 x 8 hash, with nothing added for the key or the
    // matrix header.
    QCOMPARE(cache->memoryUsageBytes(), qint64(8));
    QVERIFY(cacheFiles(cacheDir).isEmpty());

    // A second insert changes nothing, even with other data.
    QVERIFY(cache->insert("/a.jpg", hashOf(2)));
    QCOMPARE(cache->memoryUsageBytes(), qint64(8));

    cv::Mat out;
    QVERIFY(cache->get("/a.jpg", out));
    QVERIFY(sameMat(out, hash));
    out.setTo(0); // a copy: the cache keeps its own
    QVERIFY(cache->get("/a.jpg", out));
    QVERIFY(sameMat(out, hash));
    QVERIFY(!cache->get("/other.jpg", out));
}

void tst_ImageCacheManager::memoryLimitSpillsToDisk()
{
    // Room for two hashes. The limit is inclusive: 8 + 8 = 16 still fits, while a third would make
    // 24 and goes to disk as 12 + 8 = 20 bytes.
    cache->setLimits(16, 1 << 20);
    QVERIFY(cache->insert("/1.jpg", hashOf(1)));
    QVERIFY(cache->insert("/2.jpg", hashOf(2))); // exactly at the limit: still memory
    QVERIFY(cacheFiles(cacheDir).isEmpty());
    QVERIFY(cache->insert("/3.jpg", hashOf(3)));
    QCOMPARE(cache->memoryUsageBytes(), qint64(16));
    QCOMPARE(cacheFiles(cacheDir).size(), 1);
    QCOMPARE(cache->diskUsageBytes(), qint64(20));
    // A reader cannot tell the tiers apart: get finds the first two in memory and the third in its
    // file.
    for (int i = 1; i <= 3; ++i) {
        cv::Mat out;
        QVERIFY(cache->get(QString("/%1.jpg").arg(i), out));
        QVERIFY(sameMat(out, hashOf(i)));
    }
}

void tst_ImageCacheManager::takeHandsOverFromEitherTier()
{
    // The first hash fills the 8 bytes of memory, so the second has to go to disk and take is
    // tried on each tier.
    cache->setLimits(8, 1 << 20);
    QVERIFY(cache->insert("/1.jpg", hashOf(1)));
    QVERIFY(cache->insert("/2.jpg", hashOf(2))); // on disk
    cv::Mat out;
    QVERIFY(cache->take("/1.jpg", out));
    QVERIFY(sameMat(out, hashOf(1)));
    QCOMPARE(cache->memoryUsageBytes(), qint64(0)); // forgotten, so the memory is the reader's alone
    QVERIFY(!cache->get("/1.jpg", out));
    QVERIFY(cache->take("/2.jpg", out));
    QVERIFY(sameMat(out, hashOf(2)));
    QVERIFY(!cache->take("/3.jpg", out));
}

void tst_ImageCacheManager::fileIsWrittenOnce()
{
    cache->setLimits(0, 1 << 20);
    QVERIFY(cache->insert("/once.jpg", hashOf(1)));
    const QString name = cache->cacheFilePath("/once.jpg");
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Skips the 12-byte header and overwrites just the 8 data bytes, so the file keeps its length
    // and stays readable.
    QVERIFY(file.seek(12));
    file.write("ZZZZZZZZ");
    file.close();

    // The insert succeeds because the path already has a file, but must not write it again. The Z
    // bytes prove this, since the two hashes start with 1 and 2. The usage stays at 20, so the
    // file is not counted twice.
    QVERIFY(cache->insert("/once.jpg", hashOf(2)));
    QCOMPARE(cache->diskUsageBytes(), qint64(20));
    cv::Mat out;
    QVERIFY(cache->get("/once.jpg", out));
    QCOMPARE(out.at<uchar>(0, 0), uchar('Z'));
}

void tst_ImageCacheManager::diskLimitAndDiskFull()
{
    // Two files take 40 of the 45 bytes. The third would need 60, so it is refused and raises the
    // flag.
    cache->setLimits(0, 45); // room for two 20-byte files
    QVERIFY(cache->insert("/1.jpg", hashOf(1)));
    QVERIFY(cache->insert("/2.jpg", hashOf(2)));
    QVERIFY(!cache->isDiskCacheFull());
    QVERIFY(!cache->insert("/3.jpg", hashOf(3)));
    QVERIFY(cache->isDiskCacheFull());
    // Once full, the rest of the run is refused, even what would still fit.
    cv::Mat tiny(1, 1, CV_8UC1, cv::Scalar(1));
    QVERIFY(!cache->insert("/4.jpg", tiny));
    // A refused insert leaves neither a file nor counted bytes behind.
    QCOMPARE(cacheFiles(cacheDir).size(), 2);
    QCOMPARE(cache->diskUsageBytes(), qint64(40));

    cv::Mat out;
    QVERIFY(cache->get("/2.jpg", out));
    QVERIFY(!cache->get("/3.jpg", out));

    cache->clear();
    QVERIFY(cache->isDiskCacheFull()); // still tells about the last run
    // Beginning a new run is what lowers the flag, after which the hash refused before is
    // accepted.
    cache->setLimits(0, 45);
    QVERIFY(!cache->isDiskCacheFull());
    QVERIFY(cache->insert("/3.jpg", hashOf(3)));
}

void tst_ImageCacheManager::badCacheFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Builds the 12 header bytes by hand, so a row can claim a type and shape that its data does
    // not back up.
    auto header = [](qint32 type, qint32 rows, qint32 cols) {
        QByteArray h(12, '\0');
        qToBigEndian(type, h.data());
        qToBigEndian(rows, h.data() + 4);
        qToBigEndian(cols, h.data() + 8);
        return h;
    };
    QTest::newRow("empty") << QByteArray();
    // The length is given because the literal begins with a zero byte and would otherwise be taken
    // as empty.
    QTest::newRow("shorter than the header") << QByteArray("\0\0\0\0\0", 5);
    QTest::newRow("zero rows") << header(CV_8UC1, 0, 8) + QByteArray(8, 'x');
    QTest::newRow("negative columns") << header(CV_8UC1, 1, -8) + QByteArray(8, 'x');
    QTest::newRow("negative type") << header(-1, 1, 8) + QByteArray(8, 'x');
    // 50 x 60 floats need 12000 bytes, so this is one byte short.
    QTest::newRow("histogram cut short") << header(CV_32FC1, 50, 60) + QByteArray(11999, 'x');
    // Claims 64 x 64 = 4096 bytes with none present. Trusting the header would mean reading beyond
    // the end of the file.
    QTest::newRow("header only, claims a page") << header(CV_8UC1, 64, 64);
    // 20000 x 20000 x 8 is 3.2 billion bytes, more than a signed 32-bit number holds, so the size
    // check must not wrap around to a small value.
    QTest::newRow("claims over a gigabyte") << header(CV_64FC1, 20000, 20000) + QByteArray(64, 'x');
}

// A damaged file is "not found": no crash, no bus error from mapping past its end.
void tst_ImageCacheManager::badCacheFiles()
{
    QFETCH(QByteArray, bytes);
    // Written after init has begun the run, because setLimits would remove the file before get
    // could see it.
    writeFile(cache->cacheFilePath("/bad.jpg"), bytes);
    cv::Mat out;
    QVERIFY(!cache->get("/bad.jpg", out));
    QVERIFY(out.empty());
}

void tst_ImageCacheManager::leftoversAreNotTrusted()
{
    // Files planted before the run starts, a link among them, are removed rather than read or followed.
    const QString target = dir.filePath("victim.txt");
    writeFile(target, "keep me");
    // A complete, well-formed file for a 1 x 8 hash, so a later miss can come only from its
    // removal and not from a damaged header.
    QByteArray planted(12, '\0');
    qToBigEndian<qint32>(CV_8UC1, planted.data());
    qToBigEndian<qint32>(1, planted.data() + 4);
    qToBigEndian<qint32>(8, planted.data() + 8);
    planted += "PLANTED!";
    writeFile(cache->cacheFilePath("/photo.jpg"), planted);
    QVERIFY(QFile::link(target, cache->cacheFilePath("/linked.jpg")));

    cache->setLimits(0, 1 << 20);
    QVERIFY(cacheFiles(cacheDir).isEmpty());
    cv::Mat out;
    QVERIFY(!cache->get("/photo.jpg", out));
    // The path that held the link now gets a real file. Had the write gone through the link, the
    // text in the target would be gone, which the last read of it checks.
    QVERIFY(cache->insert("/linked.jpg", hashOf(7)));
    QVERIFY(cache->get("/linked.jpg", out));
    QVERIFY(sameMat(out, hashOf(7)));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("keep me"));

    // A link planted during a run is not read through.
    QVERIFY(QFile::link(target, cache->cacheFilePath("/late.jpg")));
    QVERIFY(!cache->get("/late.jpg", out));
}

void tst_ImageCacheManager::clearEmptiesBothTiers()
{
    // Room for one hash in memory, so the second goes to disk and clear has something to remove in
    // both tiers.
    cache->setLimits(8, 1 << 20);
    QVERIFY(cache->insert("/m.jpg", hashOf(1)));
    QVERIFY(cache->insert("/d.jpg", hashOf(2)));
    QVERIFY(cache->memoryUsageBytes() > 0);
    QVERIFY(cache->diskUsageBytes() > 0);
    cache->clear();
    QCOMPARE(cache->memoryUsageBytes(), qint64(0));
    QCOMPARE(cache->diskUsageBytes(), qint64(0));
    QVERIFY(cacheFiles(cacheDir).isEmpty());
    cv::Mat out;
    QVERIFY(!cache->get("/m.jpg", out));
    QVERIFY(!cache->get("/d.jpg", out));
}

void tst_ImageCacheManager::privateFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("usable");
    QTest::newRow("new, with parents") << "new" << true;
    QTest::newRow("existing, open to all") << "open" << true;
    QTest::newRow("a link to a folder") << "link" << false;
    QTest::newRow("a plain file") << "file" << false;
    QTest::newRow("owned by another user") << "foreign" << false;
}

void tst_ImageCacheManager::privateFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, usable);
    const QString path = dir.filePath("folders/" + setup + "/image_cache");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray name = QFile::encodeName(path);
    if (setup == "open") {
        // The mode is set separately because the umask would take bits away from a mode given at
        // creation. The folder must come back tightened from 0777 to 0700.
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chmod(name.constData(), 0777), 0);
    } else if (setup == "link") {
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), path));
    } else if (setup == "file") {
        writeFile(path, "x");
    } else if (setup == "foreign") {
        // Only root may give a folder to another user, so the row is skipped for anyone else.
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder away");
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chown(name.constData(), 4242, 4242), 0);
    }
    // An empty result means the folder was refused.
    const QString prepared = ImageCacheManager::preparePrivateFolder(path);
    QCOMPARE(!prepared.isEmpty(), usable);
    if (usable) {
        struct stat st;
        // lstat looks at the entry itself. With stat, a link to a folder would pass as a folder.
        QCOMPARE(::lstat(name.constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }
}

void tst_ImageCacheManager::concurrentWritersStayWithinLimit()
{
    const int count = 400;
    // The 7 spare bytes cannot hold another 20-byte file, so a writer that overshoots the limit
    // shows up in the byte count.
    const qint64 diskLimit = 20 * 150 + 7; // room for 150 files
    cache->setLimits(8 * 100, diskLimit); // room for 100 in memory
    QList<int> seeds;
    for (int i = 0; i < count; ++i)
        seeds << i;
    std::atomic_int stored { 0 };
    // Which hashes get a place depends on the scheduling, but their number does not: 100 in memory
    // and 150 on disk make 250, and the other 150 are refused. Checking the room and claiming it
    // must be one step, or two writers could take the same last place.
    QtConcurrent::blockingMap(seeds, [&](int seed) {
        if (cache->insert(QString("/img/%1.jpg").arg(seed), hashOf(seed)))
            ++stored;
    });
    QCOMPARE(stored.load(), 250);
    QVERIFY(cache->isDiskCacheFull());
    QCOMPARE(cache->diskUsageBytes(), qint64(20 * 150));
    QCOMPARE(cacheFiles(cacheDir).size(), 150);

    std::atomic_int found { 0 };
    std::atomic_int wrong { 0 };
    // The workers only count, and the checks follow once blockingMap has returned. The two seed
    // bytes reveal data filed under another path: 399 must read 143 and 1.
    QtConcurrent::blockingMap(seeds, [&](int seed) {
        cv::Mat out;
        if (cache->get(QString("/img/%1.jpg").arg(seed), out)) {
            ++found;
            if (out.at<uchar>(0, 0) != uchar(seed) || out.at<uchar>(0, 1) != uchar(seed >> 8))
                ++wrong;
        }
    });
    QCOMPARE(found.load(), 250);
    QCOMPARE(wrong.load(), 0);
}

void tst_ImageCacheManager::setMaxCacheUsesFreeMemory_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("85 percent") << qint64(1000000) << qint64(850000);
    // With nothing known, 1 GiB is assumed, and 85 percent of it is 912680550 bytes. The product
    // before the division exceeds 32 bits, hence the LL.
    QTest::newRow("unknown: 1 GiB") << qint64(0) << qint64(1073741824LL * 85 / 100);
}

void tst_ImageCacheManager::setMaxCacheUsesFreeMemory()
{
    QFETCH(qint64, free);
    QFETCH(qint64, limit);
    FakeMemory fake(free);
    setMemoryInfoOverride(&fake);
    // No room in either tier, so the insert fails and raises the flag, which setMaxCache must
    // lower again.
    cache->setLimits(0, 0);
    QVERIFY(!cache->insert("/x.jpg", hashOf(1)));
    QVERIFY(cache->isDiskCacheFull());
    cache->setMaxCache();
    // Reset before the checks, since a failing one returns while the fake is still on this stack.
    setMemoryInfoOverride(nullptr);
    QVERIFY(!cache->isDiskCacheFull());
    QCOMPARE(cache->memoryLimitBytes(), limit);
    QVERIFY(cache->diskLimitBytes() > 0);
}

// Runs without a graphical session, since the tests need only the core application object.
QTEST_GUILESS_MAIN(tst_ImageCacheManager)
#include "tst_ImageCacheManager.moc"
