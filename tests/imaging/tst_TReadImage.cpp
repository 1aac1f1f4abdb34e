/*
 * Checks that pictures on disk come back as three-channel BGR matrices no larger than 1024 x 1024,
 * or as a QImage for drawing, and that damaged, oversized or non-regular files end without a
 * picture to compare. A test writes its file into the shared directory, reads it through the
 * single TReadImage instance and compares pixels, returned size and reported size. For ordinary
 * files read starts with the whole-file reader, readWithWin32, and falls back to other decoders,
 * so some tests call one stage directly to show which of them answered. Reads share one decode
 * budget, so a test that holds part of it must give it back.
 */
#include "CraftedPng.h"
#include "Fifo.h"
#include "ImageFixtures.h"
#include "LogLines.h"
#include "TReadImage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <opencv2/imgproc.hpp>

#include <memory>

#include <unistd.h>

class tst_TReadImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEachFormat_data();
    void readsEachFormat();
    void fitsIntoBox_data();
    void fitsIntoBox();
    void refusedFilesGoToFallbackChain_data();
    void refusedFilesGoToFallbackChain();
    void qimageReaderOnlyFileKeepsColours();
    void transparencyIsLaidOverWhite_data();
    void transparencyIsLaidOverWhite();
    void decodesShareOneBudget();
    void aReadTakesOneShareForItsBytesAndPixels();
    void exifOrientationIsApplied();
    void rawPreview_data();
    void rawPreview();
    void rawBitmapPreviewIsChecked_data();
    void rawBitmapPreviewIsChecked();
    void heif_data();
    void heif();
    void damagedFilesGiveNothing_data();
    void damagedFilesGiveNothing();
    void jpegWarnings_data();
    void jpegWarnings();
    void jpegVerdictsPerThread();
    void craftedPngs_data();
    void craftedPngs();
    void oversizedFilesAreNotDecoded_data();
    void oversizedFilesAreNotDecoded();
    void thumbnailKind_data();
    void thumbnailKind();
    void qimageConversions_data();
    void qimageConversions();
    void readAsQImage();
    void concurrentReadsAgree();
    void fifoNeverBlocks_data();
    void fifoNeverBlocks();
    void decodeMemoryIsBounded_data();
    void decodeMemoryIsBounded();

private:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    // Set once in initTestCase; heif() skips its rows when the encoder program is absent.
    bool haveHeifEnc = false;
};

namespace
{
double meanDifference(const cv::Mat &a, const cv::Mat &b)
{
    // Matrices that cannot be compared give 1e9, far above the tolerances used here, so one check
    // covers size, type and pixels.
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    // OpenCV evaluates abs(a - b), written as one expression, as absdiff. Were a - b stored in an
    // 8-bit matrix first, negative differences would be clipped to 0 and lost.
    const cv::Scalar diff = cv::mean(cv::abs(a - b));
    return (diff[0] + diff[1] + diff[2]) / 3;
}
} // namespace

void tst_TReadImage::initTestCase()
{
    QVERIFY(dir.isValid());
    haveHeifEnc = !QStandardPaths::findExecutable("heif-enc").isEmpty();
}

void tst_TReadImage::readsEachFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("tolerance");
    // JPEG is lossy, so a mean error of up to 12 levels passes; the other formats must give back
    // the exact pixels.
    QTest::newRow("jpeg") << "a.jpg" << 12.0;
    QTest::newRow("png") << "a.png" << 0.0;
    QTest::newRow("webp lossless") << "a.webp" << 0.0;
    QTest::newRow("bmp") << "a.bmp" << 0.0;
    QTest::newRow("tiff") << "a.tiff" << 0.0;
    QTest::newRow("upper-case suffix") << "B.PNG" << 0.0;
}

void tst_TReadImage::readsEachFormat()
{
    QFETCH(QString, name);
    QFETCH(double, tolerance);
    const cv::Mat source = fixtures::pattern(300, 200);
    std::vector<int> params;
    // A WebP quality above 100 makes OpenCV write the lossless form; that is what lets its row ask
    // for tolerance 0.
    if (name.endsWith(".webp"))
        params = { cv::IMWRITE_WEBP_QUALITY, 101 };
    QVERIFY(cv::imwrite(file(name).toStdString(), source, params));

    // The sizes start at -1, which is no valid size, so the checks also show that read wrote them.
    int width = -1;
    int height = -1;
    const cv::Mat image = TReadImage::instance()->read(file(name), &width, &height);
    QCOMPARE(image.type(), CV_8UC3);
    QCOMPARE(width, 300);
    QCOMPARE(height, 200);
    QVERIFY2(meanDifference(image, source) <= tolerance, qPrintable(QString::number(meanDifference(image, source))));
}

// A picture beyond 1024 on a side is shrunk with its proportions kept and the other side rounded:
// 1025 x 10 gives 10 * 1024 / 1025 = 9.99, so 10. Truncating, as ImageData::fitInto does, would
// give 9. A picture inside the box is not enlarged.
void tst_TReadImage::fitsIntoBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("12 MP jpeg") << "big.jpg" << 4000 << 3000 << QSize(1024, 768);
    QTest::newRow("exactly the box") << "box.png" << 1024 << 1024 << QSize(1024, 1024);
    QTest::newRow("one pixel too wide") << "wide.png" << 1025 << 10 << QSize(1024, 10);
    QTest::newRow("tall") << "tall.png" << 300 << 2048 << QSize(150, 1024);
    QTest::newRow("small keeps its size") << "small.png" << 7 << 5 << QSize(7, 5);
}

void tst_TReadImage::fitsIntoBox()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, fitted);
    QVERIFY(fixtures::writeImage(file(name), fixtures::pattern(width, height)));
    int reportedWidth = 0;
    int reportedHeight = 0;
    const cv::Mat image = TReadImage::instance()->read(file(name), &reportedWidth, &reportedHeight);
    QCOMPARE(QSize(image.cols, image.rows), fitted);
    // The reported size is that of the stored picture, not of the shrunk matrix: 4000 x 3000
    // beside 1024 x 768.
    QCOMPARE(QSize(reportedWidth, reportedHeight), QSize(width, height));
}

// Files the whole-file reader refuses are still tried by the other decoders.
void tst_TReadImage::refusedFilesGoToFallbackChain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    QTest::newRow("empty file") << "empty.png" << false;
    QTest::newRow("512 MiB plus one byte") << "huge.png" << true;
    QTest::newRow("missing file") << "missing.png" << false;
}

void tst_TReadImage::refusedFilesGoToFallbackChain()
{
    QFETCH(QString, name);
    QFETCH(bool, picture);
    const QString path = file(name);
    // missing.png has no branch, so nothing is written for it and the path stays absent.
    if (name == "empty.png") {
        QVERIFY(fixtures::writeBytes(path, QByteArray()));
    } else if (name == "huge.png") {
        // A valid PNG followed by a sparse tail: only the decoders that stop at the PNG's end can read it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fixtures::encode(fixtures::pattern(64, 48), ".png"));
        // resize extends the file past the PNG without writing data, so 512 MiB plus one byte cost
        // little disk space where the file system supports holes.
        QVERIFY(out.resize(TReadImage::maxFileBytes + 1));
    }
    int width = -1;
    int height = -1;
    // An empty result from the whole-file reader shows that the picture read below comes from a
    // later decoder.
    QVERIFY(TReadImage::instance()->readWithWin32(path, &width, &height).empty());
    const cv::Mat image = TReadImage::instance()->read(path, &width, &height);
    QCOMPARE(!image.empty(), picture);
    QCOMPARE(QSize(width, height), picture ? QSize(64, 48) : QSize(0, 0));
    QFile::remove(path);
}

void tst_TReadImage::qimageReaderOnlyFileKeepsColours()
{
    // OpenCV has no GIF decoder here, so only QImageReader reads this one.
    const std::vector<quint8> palette = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };
    // Each quarter gets its own palette entry: red top left, green bottom left, blue top right,
    // white bottom right. Swapped channels or flipped rows would therefore show in the checks
    // below.
    std::vector<int> indices;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            indices.push_back(x < 4 ? (y < 3 ? 0 : 1) : (y < 3 ? 2 : 3));
    QVERIFY(fixtures::writeBytes(file("four.gif"), fixtures::gif(8, 6, indices, palette)));
    QVERIFY(TReadImage::instance()->readWithWin32(file("four.gif"), nullptr, nullptr).empty());

    int width = 0;
    int height = 0;
    const cv::Mat image = TReadImage::instance()->read(file("four.gif"), &width, &height);
    QCOMPARE(QSize(width, height), QSize(8, 6));
    QCOMPARE(image.type(), CV_8UC3);
    QCOMPARE(image.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255)); // red, in BGR
    // at() takes the row first, so this is the bottom left pixel; pixelColor further down takes x
    // first.
    QCOMPARE(image.at<cv::Vec3b>(5, 0), cv::Vec3b(0, 255, 0));
    QCOMPARE(image.at<cv::Vec3b>(0, 7), cv::Vec3b(255, 0, 0));
    const QImage back = mat2QImage(image);
    QCOMPARE(back.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(back.pixelColor(7, 0), QColor(0, 0, 255));
}

namespace
{
// Left half fully transparent over black (what a decoder leaves under transparency), right half opaque red,
// in the given depth.
cv::Mat halfTransparent(int depth)
{
    // Opaque is 65535 in a 16-bit picture and 255 in an 8-bit one; 255 in 16 bits would be almost
    // transparent.
    const double full = depth == CV_16U ? 65535 : 255;
    cv::Mat image(30, 40, CV_MAKETYPE(depth, 4), cv::Scalar(0, 0, 0, 0));
    image(cv::Rect(20, 0, 20, 30)).setTo(cv::Scalar(0, 0, full, full));
    return image;
}

QByteArray palettePngWithTransparentEntry()
{
    // In an indexed image setPixel takes a table index, not a colour. Entry 0 is black with alpha
    // 0, so a reader that drops the alpha shows black where white is expected.
    QImage image(40, 30, QImage::Format_Indexed8);
    image.setColorTable({ qRgba(0, 0, 0, 0), qRgb(255, 0, 0) });
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 20 ? 0 : 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

void tst_TReadImage::transparencyIsLaidOverWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PNG with alpha") << "alpha.png" << fixtures::encode(halfTransparent(CV_8U), ".png");
    QTest::newRow("16-bit PNG with alpha") << "alpha16.png" << fixtures::encode(halfTransparent(CV_16U), ".png");
    QTest::newRow("palette PNG with a transparent entry") << "palette.png" << palettePngWithTransparentEntry();
    QTest::newRow("lossless WebP with alpha")
        << "alpha.webp" << fixtures::encode(halfTransparent(CV_8U), ".webp", { cv::IMWRITE_WEBP_QUALITY, 101 });
    std::vector<int> indices;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            indices.push_back(x < 4 ? 3 : 0);
    // Entry 3 is black and the last argument below marks it as transparent, so the left half turns
    // black if transparency is ignored.
    const std::vector<quint8> palette = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0 };
    QTest::newRow("GIF with a transparent entry, read by Qt")
        << "alpha.gif" << fixtures::gif(8, 6, indices, palette, 3);
}

// Comparing sees a transparent picture as a viewer shows it, over white; drawing keeps the alpha.
void tst_TReadImage::transparencyIsLaidOverWhite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(fixtures::writeBytes(file(name), bytes));
    const cv::Mat image = TReadImage::instance()->read(file(name));
    QCOMPARE(image.type(), CV_8UC3);
    // Column 1 lies in the transparent half and column cols - 2 in the red one, in the 40-pixel
    // pictures as well as in the 8-pixel GIF.
    QCOMPARE(image.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
    QCOMPARE(image.at<cv::Vec3b>(1, image.cols - 2), cv::Vec3b(0, 0, 255));

    const QImage drawn = TReadImage::instance()->readAsQImage(file(name));
    QVERIFY(drawn.hasAlphaChannel());
    QCOMPARE(drawn.pixelColor(1, 1).alpha(), 0);
    QCOMPARE(drawn.pixelColor(drawn.width() - 2, 1), QColor(255, 0, 0));
    // RAW and HEIF previews come as QImage: theirs is laid over white too.
    QCOMPARE(qimage2Mat(drawn).at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
}

// Eight pool threads once decoded eight huge pictures at once; a decode now waits for its share.
void tst_TReadImage::decodesShareOneBudget()
{
    using Share = TReadImage::DecodeBudget;
    // This share leaves 10 bytes of the budget free. It lives on the heap so that it can be given
    // back in the middle of the test.
    auto *held = new Share(Share::budget - 10, 0);
    QCOMPARE(Share::inFlight(), Share::budget - 10);
    std::atomic_bool entered { false };
    QFuture<void> waiting = QtConcurrent::run([&entered] {
        const Share share(0, 100); // 400 bytes
        entered = true;
    });
    // This gives the worker time to start and reach the constructor, where it has to wait: 400
    // bytes do not fit into 10.
    QTest::qWait(50);
    QVERIFY(!entered);
    // The share must go before waitForFinished, or the worker and this thread would wait for each
    // other for ever.
    delete held;
    waiting.waitForFinished();
    QVERIFY(entered);
    QCOMPARE(Share::inFlight(), 0);
    {
        // A picture beyond the whole budget goes alone rather than never.
        const Share alone(Share::budget, Share::budget);
        // The request is several times the budget, yet inFlight counts it as the budget itself.
        QCOMPARE(Share::inFlight(), Share::budget);
    }
    QCOMPARE(Share::inFlight(), 0);
}

// A PNG padded past libpng's chunk limit: its bytes and its pixels are one share, taken before the read. The
// read waits while that share does not fit beside what others hold, and runs while it just fits (a second
// take, or a larger one, would wait for the other holder for ever).
void tst_TReadImage::aReadTakesOneShareForItsBytesAndPixels()
{
    using Share = TReadImage::DecodeBudget;
    const cv::Mat picture = fixtures::pattern(16, 16, 4);
    const QString path = file("padded-share.png");
    QVERIFY(crafted::writePadded(path, picture, 9000000));
    // The expected share counts the file's bytes, padding included, and its 256 pixels together.
    const qint64 share = DecodeShare::of(QFileInfo(path).size(), 16 * 16);
    const auto readIt = [path] { return TReadImage::instance()->read(path); };

    // One byte too little is left for the read. The unique_ptr also gives the share back when a
    // failing check returns early, so the worker is not left waiting.
    auto held = std::make_unique<Share>(Share::budget - share + 1, 0);
    QFuture<cv::Mat> waiting = QtConcurrent::run(readIt);
    QTest::qWait(50);
    QVERIFY(!waiting.isFinished());
    held.reset();
    QCOMPARE(meanDifference(waiting.result(), picture), 0.0);

    // Now exactly share bytes are free, the smallest room in which the read may run.
    held = std::make_unique<Share>(Share::budget - share, 0);
    QFuture<cv::Mat> fitting = QtConcurrent::run(readIt);
    QTRY_VERIFY_WITH_TIMEOUT(fitting.isFinished(), 60000);
    held.reset();
    QCOMPARE(meanDifference(fitting.result(), picture), 0.0);
    QCOMPARE(Share::inFlight(), 0);
    QFile::remove(path);
}

void tst_TReadImage::exifOrientationIsApplied()
{
    QVERIFY(fixtures::writeBytes(file("turned.jpg"), fixtures::jpegWithOrientation(fixtures::pattern(40, 20), 6)));
    int width = 0;
    int height = 0;
    // Orientation 6 turns the picture by 90 degrees, so 40 x 20 becomes 20 x 40, in the matrix and
    // in the reported size alike.
    const cv::Mat image = TReadImage::instance()->read(file("turned.jpg"), &width, &height);
    QCOMPARE(QSize(image.cols, image.rows), QSize(20, 40));
    QCOMPARE(QSize(width, height), QSize(20, 40));
}

void tst_TReadImage::rawPreview_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::newRow("as stored") << "plain.dng" << 1 << QSize(160, 120);
    QTest::newRow("turned 90 degrees") << "turned.dng" << 6 << QSize(120, 160);
    QTest::newRow("upper-case RAW suffix") << "shot.CR2" << 1 << QSize(160, 120);
    QTest::newRow("large preview is fitted") << "large.dng" << 8 << QSize(768, 1024);
}

void tst_TReadImage::rawPreview()
{
    QFETCH(QString, name);
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    // size is what the reader should return. Orientations 6 and 8 turn by 90 degrees, so the
    // stored preview has its sides swapped: 120 x 160 comes from 160 x 120.
    const QSize stored = orientation == 1 ? size : size.transposed();
    const cv::Mat preview = fixtures::pattern(
        stored.width() > 1024 ? 2000 : stored.width(), stored.width() > 1024 ? 1500 : stored.height());
    const QByteArray jpeg = fixtures::encode(preview, ".jpg");
    QVERIFY(fixtures::writeBytes(
        file(name), fixtures::dngWithPreview(jpeg, preview.cols, preview.rows, quint16(orientation))));

    int width = 0;
    int height = 0;
    const cv::Mat image = TReadImage::instance()->read(file(name), &width, &height);
    QCOMPARE(QSize(image.cols, image.rows), size);
    // For a RAW file the reported size is that of the returned preview, unlike the ordinary
    // formats, where it is the stored size.
    QCOMPARE(QSize(width, height), size);
    // A turned preview has its pixels elsewhere, so only the unturned rows are compared by pixel.
    if (orientation == 1)
        QVERIFY(meanDifference(image, preview) < 12);
}

void tst_TReadImage::rawBitmapPreviewIsChecked_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bytesShort");
    QTest::addColumn<bool>("picture");
    QTest::newRow("rgb") << 3 << 0 << true;
    QTest::newRow("grey") << 1 << 0 << true;
    // 40 x 30 pixels of three samples need 3600 bytes; with 1000 taken off, 2600 are left, so the
    // claimed size has to be checked against the data before any row is copied.
    QTest::newRow("claims more pixels than it holds") << 3 << 1000 << false;
}

void tst_TReadImage::rawBitmapPreviewIsChecked()
{
    QFETCH(int, samples);
    QFETCH(int, bytesShort);
    QFETCH(bool, picture);
    const int w = 40;
    const int h = 30;
    QByteArray pixels(w * h * samples, '\0');
    // The samples run from 20 to 219 and repeat after 200, so the first three, 20, 21 and 22,
    // differ and show the channel order.
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i % 200 + 20);
    pixels.chop(bytesShort);
    QVERIFY(fixtures::writeBytes(file("bitmap.dng"), fixtures::dngWithPreview(pixels, w, h, 1, 1, samples)));
    int width = 0;
    int height = 0;
    const cv::Mat image = TReadImage::instance()->read(file("bitmap.dng"), &width, &height);
    QCOMPARE(!image.empty(), picture);
    if (picture) {
        QCOMPARE(QSize(width, height), QSize(w, h));
        const cv::Vec3b first = image.at<cv::Vec3b>(0, 0);
        if (samples == 3)
            QCOMPARE(first, cv::Vec3b(22, 21, 20)); // RGB 20, 21, 22 in BGR
        else
            QCOMPARE(first, cv::Vec3b(20, 20, 20));
    } else {
        QCOMPARE(QSize(width, height), QSize(0, 0));
    }
}

void tst_TReadImage::heif_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("thumbnail");
    QTest::addColumn<QSize>("size");
    QTest::newRow("primary image") << "primary.heic" << 0 << QSize(320, 240);
    // This row expects 64 x 48 from a 320 x 240 picture: an embedded thumbnail is taken in place
    // of the primary image.
    QTest::newRow("thumbnail") << "thumb.HEIF" << 64 << QSize(64, 48);
}

void tst_TReadImage::heif()
{
    if (!haveHeifEnc)
        QSKIP("heif-enc is not installed");
    QFETCH(QString, name);
    QFETCH(int, thumbnail);
    QFETCH(QSize, size);
    const cv::Mat source = fixtures::pattern(320, 240);
    QVERIFY(fixtures::writeImage(file("heif-source.png"), source));
    QStringList args { "-q", "90", "-o", file(name), file("heif-source.png") };
    if (thumbnail > 0)
        args << "-t" << QString::number(thumbnail);
    // execute waits for the program and returns its exit code, or a negative value if it did not
    // start or crashed, so 0 means that the encoder ended normally.
    QCOMPARE(QProcess::execute("heif-enc", args), 0);

    int width = 0;
    int height = 0;
    const cv::Mat image = TReadImage::instance()->read(file(name), &width, &height);
    QCOMPARE(QSize(image.cols, image.rows), size);
    QCOMPARE(QSize(width, height), size);
    if (thumbnail == 0)
        QVERIFY(meanDifference(image, source) < 12);
}

// None of these gives a picture, and none crashes or hands the file to another decoder.
void tst_TReadImage::damagedFilesGiveNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = fixtures::encode(fixtures::pattern(200, 100), ".jpg");
    QTest::newRow("jpeg cut inside its header") << "cut.jpg" << jpeg.left(100);
    QTest::newRow("zero-byte png") << "zero.png" << QByteArray();
    QTest::newRow("not an image") << "text.jpg" << QByteArray("this is plain text, not a picture\n");
    QTest::newRow("heic without ftyp") << "noftyp.heic" << QByteArray("0123456789abcdefghij");
    // The literal is split after \x18 because the f of ftyp is a hex digit and would be read as
    // part of the escape. The length 24 is given because of the zero bytes and equals the 0x18 the
    // box states for itself.
    QTest::newRow("garbage after ftyp") << "garbage.heic"
                                        << QByteArray("\0\0\0\x18"
                                                      "ftypheic\0\0\0\0mif1heic",
                                               24)
            + QByteArray(500, '\x5a');
    QTest::newRow("fake raw") << "fake.nef" << QByteArray("II*\0\x08\0\0\0garbage garbage garbage", 30);
    QTest::newRow("empty raw") << "empty.cr2" << QByteArray();
}

void tst_TReadImage::damagedFilesGiveNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QVERIFY(fixtures::writeBytes(file(name), bytes));
    int width = -1;
    int height = -1;
    const cv::Mat image = TReadImage::instance()->read(file(name), &width, &height);
    QVERIFY(image.empty());
    // A failed read sets both sides to 0 instead of leaving the -1 they came with.
    QCOMPARE(QSize(width, height), QSize(0, 0));
    QVERIFY(TReadImage::instance()->readAsQImage(file(name)).isNull());
}

// What cameras, editors and broken copies leave in a JPEG: where every pixel is still read (a warning of stray
// bytes before the end marker, or of an unknown JFIF revision; no end marker at all) the picture reads as its
// clean encoding, pixel for pixel; where the decoder filled in pixels it could not read it is not compared,
// its size known, and still drawn as far as it was read.
void tst_TReadImage::jpegWarnings_data()
{
    // The two enums travel as int, which needs no meta type of their own, and are cast back in
    // jpegWarnings.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("whole");
    using namespace fixtures;
    using namespace fixtures::jpegedit;
    QTest::newRow("stray bytes before the end marker") << int(Baseline) << int(StrayBeforeEnd) << true;
    QTest::newRow("progressive, stray bytes before the end marker") << int(Progressive) << int(StrayBeforeEnd) << true;
    QTest::newRow("no end marker") << int(Baseline) << int(NoEndMarker) << true;
    QTest::newRow("progressive, no end marker") << int(Progressive) << int(NoEndMarker) << true;
    QTest::newRow("unknown JFIF revision") << int(Baseline) << int(JfifRevision) << true;
    QTest::newRow("cut") << int(Baseline) << int(Cut) << false;
    QTest::newRow("progressive, cut") << int(Progressive) << int(Cut) << false;
    QTest::newRow("stray bytes before a restart marker") << int(Restarts) << int(StrayBeforeRestart) << false;
    QTest::newRow("unknown JFIF revision, then cut") << int(Baseline) << int(JfifRevisionThenCut) << false;
}

void tst_TReadImage::jpegWarnings()
{
    QFETCH(int, encoding);
    QFETCH(int, edit);
    QFETCH(bool, whole);
    const QByteArray clean = fixtures::encodeJpeg(fixtures::pattern(640, 480, 6), fixtures::JpegEncoding(encoding), 90);
    const QByteArray bytes = fixtures::jpegedit::edited(clean, fixtures::jpegedit::Edit(edit));
    QVERIFY(!bytes.isEmpty());
    const QString cleanPath = file("clean.jpg");
    const QString path = file("edited.jpg");
    QVERIFY(fixtures::writeBytes(cleanPath, clean) && fixtures::writeBytes(path, bytes));
    // The decoded clean file is the reference, not the pattern: both reads then share the same
    // JPEG loss and an exact match can be asked for.
    const cv::Mat expected = TReadImage::instance()->read(cleanPath);
    QVERIFY(!expected.empty());
    int width = 0;
    int height = 0;
    const cv::Mat image = TReadImage::instance()->read(path, &width, &height);
    QCOMPARE(QSize(width, height), QSize(640, 480));
    if (whole)
        QCOMPARE(meanDifference(image, expected), 0.0);
    else
        QVERIFY(image.empty());
    // Drawing accepts what comparing refuses: for the damaged rows read returned nothing above,
    // yet this call gives the full size.
    QCOMPARE(TReadImage::instance()->readAsQImage(path).size(), QSize(640, 480));
}

// Decodes on many threads at once each hear only their own warnings: every picture gets the verdict it gets
// alone.
void tst_TReadImage::jpegVerdictsPerThread()
{
    QStringList paths;
    for (int i = 0; i < 16; ++i) {
        const QByteArray jpeg = fixtures::encode(fixtures::pattern(400, 300, i), ".jpg");
        // Odd files get stray bytes, which leave the picture whole, and even files are cut, so
        // neighbouring decodes end with opposite verdicts.
        const QByteArray bytes = i % 2 ? fixtures::jpegedit::strayBeforeEnd(jpeg) : fixtures::jpegedit::cut(jpeg);
        paths << file(QString("verdict%1.jpg").arg(i));
        QVERIFY(fixtures::writeBytes(paths.last(), bytes));
    }
    for (int round = 0; round < 4; ++round) {
        // blockingMapped returns the results in the order of the paths, so index i still tells an
        // odd file from an even one.
        const QList<bool> read = QtConcurrent::blockingMapped(
            paths, [](const QString &path) { return !TReadImage::instance()->read(path).empty(); });
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY2(read.at(i) == (i % 2 == 1), qPrintable(paths.at(i)));
    }
}

// PNGs libpng would refuse or print for: no decoder sees the impossible ones, each of the two readers says
// so in its line, and the others read right by either reader, from memory.
void tst_TReadImage::craftedPngs_data()
{
    crafted::addTable();
}

void tst_TReadImage::craftedPngs()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const cv::Mat picture = crafted::tablePicture();
    const QString path = file(name);
    QVERIFY(crafted::writeRow(path, bytes));
    // log is created before read so that the lines of that call fall into its lifetime.
    LogLines log;
    int width = -1;
    int height = -1;
    const cv::Mat image = TReadImage::instance()->read(path, &width, &height);
    if (!readable) {
        QVERIFY(image.empty());
        QCOMPARE(QSize(width, height), QSize(0, 0));
        // The full list is compared, so a further line, a missing one or another order fails the
        // test.
        QCOMPARE(log.taken(),
            QStringList({ "[TImageRead]: imdecode returned empty: " + path,
                "[TReadImage]: QImageReader failed. File: " + path }));
        QVERIFY(TReadImage::instance()->readAsQImage(path).isNull());
    } else {
        QCOMPARE(meanDifference(image, picture), 0.0);
        QCOMPARE(QSize(width, height), QSize(64, 48));
        // The fallback chain reads it from memory too.
        QCOMPARE(meanDifference(TReadImage::instance()->readWithQImageReader(path, &width, &height), picture), 0.0);
    }
    QFile::remove(path);
}

// Header claims far beyond the pixel cap: refused, or for JPEG read at a reduced size, never in full.
void tst_TReadImage::oversizedFilesAreNotDecoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<QSize>("returned");
    // Decoded at three bytes a pixel, 30000 x 30000 would take 2.7 billion bytes, more than eight
    // times the limit below. An invalid QSize stands for no picture.
    QTest::newRow("png bomb 30000 x 30000") << "bomb.png" << QSize(30000, 30000) << QSize();
    // The same writer with a modest claim has to be read, which shows that the size is what gets
    // the first one refused: 2000 * 1024 / 3000 = 682.7, rounded to 683.
    QTest::newRow("same making, small enough") << "small.png" << QSize(3000, 2000) << QSize(1024, 683);
    // Its data ends long before the picture it claims: read at a reduced size, then not compared, as damaged.
    QTest::newRow("jpeg claiming 30000 x 30000") << "claim.jpg" << QSize(30000, 30000) << QSize();
}

void tst_TReadImage::oversizedFilesAreNotDecoded()
{
    QFETCH(QString, name);
    QFETCH(QSize, claimed);
    QFETCH(QSize, returned);
    const QByteArray bytes = name.endsWith(".png") ? fixtures::pngBomb(claimed.width(), claimed.height())
                                                   : fixtures::jpegClaiming(claimed.width(), claimed.height());
    QVERIFY(fixtures::writeBytes(file(name), bytes));

    // A process's peak never falls, so the difference counts what this read adds above the highest
    // point so far. Shifting by 20 bits below turns bytes into MiB.
    const qint64 before = fixtures::peakRssBytes();
    int width = -1;
    int height = -1;
    const cv::Mat image = TReadImage::instance()->read(file(name), &width, &height);
    const qint64 grown = fixtures::peakRssBytes() - before;
    QVERIFY2(grown < 300LL * 1024 * 1024, qPrintable(QString("peak grew by %1 MiB").arg(grown >> 20)));
    QCOMPARE(image.empty() ? QSize() : QSize(image.cols, image.rows), returned);
    // The size is known from the header even when the picture is refused.
    QCOMPARE(QSize(width, height), claimed);
    QFile::remove(file(name));
}

// 0 stands for RAW, 1 for HEIF, 3 for a folder and 4 for the rest; the suffix is matched without
// regard to case.
void tst_TReadImage::thumbnailKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("raw") << "a.nef" << 0;
    QTest::newRow("raw upper case") << "a.CR2" << 0;
    QTest::newRow("heic") << "a.heic" << 1;
    QTest::newRow("heif upper case") << "a.HEIF" << 1;
    QTest::newRow("folder") << "folder" << 3;
    QTest::newRow("jpeg") << "a.jpg" << 4;
    QTest::newRow("no suffix") << "plain" << 4;
}

void tst_TReadImage::thumbnailKind()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    // Only the folder is made here. No test writes the RAW and HEIF names, so their kind comes
    // from the suffix alone.
    QVERIFY(QDir(dir.path()).mkpath("folder"));
    QCOMPARE(TReadImage::thumbnailKind(file(name)), kind);
}

void tst_TReadImage::qimageConversions_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    QTest::newRow("RGBA8888, converted first") << int(QImage::Format_RGBA8888);
}

void tst_TReadImage::qimageConversions()
{
    QFETCH(int, format);
    QImage image(30, 20, QImage::Format(format));
    image.fill(QColor(10, 120, 250));
    // One pixel off the fill colour at x = 3, y = 2 catches swapped axes and wrong row strides: an
    // RGB888 row of 90 bytes is padded to 92. at() below names the pixel as row 2, column 3.
    image.setPixelColor(3, 2, QColor(200, 50, 0));
    const cv::Mat mat = qimage2Mat(image);
    QCOMPARE(mat.type(), CV_8UC3);
    QCOMPARE(mat.at<cv::Vec3b>(0, 0), cv::Vec3b(250, 120, 10));
    QCOMPARE(mat.at<cv::Vec3b>(2, 3), cv::Vec3b(0, 50, 200));
    const QImage back = mat2QImage(mat);
    QCOMPARE(back.format(), QImage::Format_RGB888);
    QCOMPARE(back.pixelColor(3, 2), QColor(200, 50, 0));

    // A picture beyond the box is fitted on the way in.
    const cv::Mat fitted = qimage2Mat(QImage(3000, 1500, QImage::Format(format)));
    // This image is never filled, so its size is all that can be compared.
    QCOMPARE(QSize(fitted.cols, fitted.rows), QSize(1024, 512));
    QVERIFY(qimage2Mat(QImage()).empty());
    QVERIFY(mat2QImage(cv::Mat()).isNull());
}

void tst_TReadImage::readAsQImage()
{
    const cv::Mat source = fixtures::pattern(2500, 1000);
    // A region shares its pixels with source, so this paints source itself. The square shrinks
    // from 100 to about 41 pixels (100 * 1024 / 2500), which keeps pixel 5, 5 far from its blended
    // edge.
    source(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar(0, 0, 255));
    QVERIFY(fixtures::writeImage(file("qimage.png"), source));
    int width = 0;
    int height = 0;
    const QImage image = TReadImage::instance()->readAsQImage(file("qimage.png"), &width, &height);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(1024, 410));
    QCOMPARE(QSize(width, height), QSize(2500, 1000));
    QCOMPARE(image.pixelColor(5, 5), QColor(255, 0, 0));
}

void tst_TReadImage::concurrentReadsAgree()
{
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        const QString path = file(QString("c%1.%2").arg(i).arg(i % 3 == 0 ? "png" : "jpg"));
        // The widths run from 1500 to 1610 and the pattern number differs too, so a result that
        // belongs to another file shows up.
        QVERIFY(fixtures::writeImage(path, fixtures::pattern(1500 + 10 * i, 900, i)));
        paths << path;
    }
    // These one-by-one reads are the reference; the same reader gets the same bytes later, so even
    // the JPEGs must match exactly.
    QList<cv::Mat> alone;
    for (const QString &path : paths)
        alone << TReadImage::instance()->read(path);
    for (int round = 0; round < 2; ++round) {
        const QList<cv::Mat> together = QtConcurrent::blockingMapped(
            paths, [](const QString &path) { return TReadImage::instance()->read(path); });
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(meanDifference(alone.at(i), together.at(i)), 0.0);
    }
}

// A FIFO named like a picture (a project file can name one) fails at once at every entry point: a pool thread
// reading thumbnails would otherwise wait for a writer for ever.
void tst_TReadImage::fifoNeverBlocks_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("read") << "read"
                          << "pipe.jpg";
    QTest::newRow("readAsQImage") << "readAsQImage"
                                  << "pipe.png";
    QTest::newRow("readWithWin32") << "readWithWin32"
                                   << "pipe.jpg";
    QTest::newRow("readWithQImageReader") << "readWithQImageReader"
                                          << "pipe.png";
    QTest::newRow("read, RAW suffix") << "read"
                                      << "pipe.cr2";
    QTest::newRow("read, HEIC suffix") << "read"
                                       << "pipe.heic";
    QTest::newRow("getFileThumbnailToMat") << "getFileThumbnailToMat"
                                           << "pipe.dng";
    QTest::newRow("readRawThumbnail") << "readRawThumbnail"
                                      << "pipe.nef";
    QTest::newRow("readHeif") << "readHeif"
                              << "pipe.heif";
}

void tst_TReadImage::fifoNeverBlocks()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    const QString path = file(name);
    // A FIFO cannot be created on an existing path, and some rows share a name, so what an earlier
    // row left is removed first.
    QFile::remove(path);
    QVERIFY(makeFifo(path));
    // empty starts as false, so a row with an unknown entry name, which calls nothing, fails at
    // the last check.
    bool empty = false;
    int width = -1;
    int height = -1;
    // The call runs inside endsWithoutAWriter, which also gets the path; its false means that the
    // reader was still waiting for a writer.
    const bool ended = endsWithoutAWriter(
        [&] {
            const TReadImage *reader = TReadImage::instance();
            if (entry == "read")
                empty = reader->read(path, &width, &height).empty();
            else if (entry == "readAsQImage")
                empty = reader->readAsQImage(path, &width, &height).isNull();
            else if (entry == "readWithWin32")
                empty = reader->readWithWin32(path, &width, &height).empty();
            else if (entry == "readWithQImageReader")
                empty = reader->readWithQImageReader(path, &width, &height).empty();
            else if (entry == "getFileThumbnailToMat")
                empty = reader->getFileThumbnailToMat(path).empty();
            else if (entry == "readRawThumbnail")
                empty = reader->readRawThumbnail(path).isNull();
            else if (entry == "readHeif")
                empty = reader->readHeif(path).isNull();
        },
        { path });
    QVERIFY2(ended, "the reader blocked on the FIFO");
    QVERIFY(empty);
    QFile::remove(path);
}

// Pictures whose decoders would hold far more than the pixel cap even at a reduced scale: a progressive
// JPEG keeps its coefficients at full size, an HDR decode a float picture. Each is read in a process of its
// own, whose peak memory says what the read cost.
void tst_TReadImage::decodeMemoryIsBounded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("returned");
    // 20000 x 20000 would need 1.2 billion bytes for coefficients at 4:2:0, and 12000 x 12000 as
    // three floats a pixel 1.728 billion; both exceed the 300 MiB allowed below. The two smaller
    // rows show that the same formats are read when they fit.
    QTest::newRow("progressive JPEG claiming 20000 x 20000")
        << "claim-progressive.jpg" << fixtures::jpegClaiming(20000, 20000, true) << QSize(0, 0);
    QTest::newRow("HDR of 12000 x 12000") << "huge.hdr" << fixtures::hdrOfSize(12000, 12000) << QSize(0, 0);
    QTest::newRow("progressive JPEG of 3000 x 2000")
        << "photo-progressive.jpg"
        << fixtures::encode(fixtures::pattern(3000, 2000), ".jpg", { cv::IMWRITE_JPEG_PROGRESSIVE, 1 })
        << QSize(1024, 683);
    QTest::newRow("HDR of 300 x 200") << "small.hdr" << fixtures::hdrOfSize(300, 200) << QSize(300, 200);
}

void tst_TReadImage::decodeMemoryIsBounded()
{
#ifndef LV_READ_IMAGE_PEAK
    // Without the macro the path of the measuring program is unknown, so the rows are skipped
    // rather than failed.
    QSKIP("the measuring program is not built");
#else
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, returned);
    QVERIFY(fixtures::writeBytes(file(name), bytes));
    QProcess child;
    child.start(QStringLiteral(LV_READ_IMAGE_PEAK), { file(name) });
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    // simplified turns runs of white space and the line end into single blanks, so split gives
    // exactly the words. The second is the growth in bytes and the fourth the returned size as
    // width x height.
    const QStringList words = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(' ');
    QCOMPARE(words.size(), 4);
    const qint64 grown = words.at(1).toLongLong();
    QVERIFY2(grown < 300LL * 1024 * 1024, qPrintable(QString("peak grew by %1 MiB").arg(grown >> 20)));
    const QStringList size = words.at(3).split('x');
    // value() gives an empty string for a missing part, which toInt turns into 0, so malformed
    // output cannot index past the list.
    QCOMPARE(QSize(size.value(0).toInt(), size.value(1).toInt()), returned);
    QFile::remove(file(name));
#endif
}

// No GUI application is created: QImage and its readers work with a QCoreApplication, so no
// display is needed.
QTEST_GUILESS_MAIN(tst_TReadImage)
#include "tst_TReadImage.moc"
