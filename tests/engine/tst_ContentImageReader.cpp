// The program's own reader of PNG files (the results window's pictures before the module is loaded, the
// resolution column and rule): crafted files read as the module reads them, and a read holds one share of
// the decode budget for its bytes and pixels.
#include "CraftedPng.h"
#include "ImageFixtures.h"
#include "module/PictureReader.h"
#include "pictures/ContentImageReader.h"
#include "pictures/DecodeBudget.h"

#include <QFileInfo>
#include <QFuture>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <memory>

class tst_ContentImageReader : public QObject
{
    Q_OBJECT

private slots:
    void craftedPngs_data();
    void craftedPngs();
    void oneShareForBytesAndPixels();

private:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

namespace
{
// The picture as Qt decodes its plain PNG, in the reader's format.
QImage plainDecode(const cv::Mat &picture)
{
    return QImage::fromData(fixtures::encode(picture, ".png")).convertToFormat(QImage::Format_RGB888);
}
} // namespace

void tst_ContentImageReader::craftedPngs_data()
{
    crafted::addTable();
}

void tst_ContentImageReader::craftedPngs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = file(name);
    QVERIFY(crafted::writeRow(path, bytes));
    QCOMPARE(ContentImageReader::storedSize(path), readable ? QSize(64, 48) : QSize());
    const QImage image = picture::readWithQt(path, 1024);
    if (readable)
        QCOMPARE(image, plainDecode(crafted::tablePicture()));
    else
        QVERIFY(image.isNull());
    QVERIFY(QFile::remove(path));
}

// While the share of a padded PNG (its bytes and pixels) does not fit beside what others hold, the reader
// waits before it reads; once made, it decodes without a second take, which would wait for ever beside a
// holder of all the rest.
void tst_ContentImageReader::oneShareForBytesAndPixels()
{
    const cv::Mat picture = fixtures::pattern(16, 16, 2);
    const QString path = file("padded-share.png");
    QVERIFY(crafted::writePadded(path, picture, 9000000));
    const qint64 share = DecodeShare::of(QFileInfo(path).size(), 16 * 16);
    struct Steps {
        QSemaphore made;
        QSemaphore go;
    };
    const auto steps = std::make_shared<Steps>();
    // A failed check leaves no reader waiting.
    const auto letGo = qScopeGuard([steps] { steps->go.release(); });
    auto others = std::make_unique<DecodeBudget>(DecodeBudget::budget - share + 1, 0);
    QFuture<QImage> reading = QtConcurrent::run([steps, path] {
        ContentImageReader content(path);
        steps->made.release();
        steps->go.acquire();
        return content.read(16 * 16);
    });
    QTest::qWait(50);
    QVERIFY(!steps->made.tryAcquire());
    others.reset();
    QVERIFY(steps->made.tryAcquire(1, 60000));
    QCOMPARE(DecodeBudget::inFlight(), share);

    others = std::make_unique<DecodeBudget>(DecodeBudget::budget - share, 0);
    steps->go.release();
    QTRY_VERIFY_WITH_TIMEOUT(reading.isFinished(), 60000);
    others.reset();
    QCOMPARE(reading.result().convertToFormat(QImage::Format_RGB888), plainDecode(picture));
    QCOMPARE(DecodeBudget::inFlight(), 0);
}

QTEST_GUILESS_MAIN(tst_ContentImageReader)
#include "tst_ContentImageReader.moc"
