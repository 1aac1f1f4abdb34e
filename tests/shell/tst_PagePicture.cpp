#include "PagePicture.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_PagePicture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void labelsGetThePictureADirectLoadGives();
    void labelPaintedBeforeTheDecodeEndsShowsThePicture();
    void aWindowTakesOverTheDecodeBegunBeforeIt();
    void unreadableFileLeavesTheLabelsEmpty();
    void picturesDecodedTogetherEachGoWhereAsked();

private:
    QTemporaryDir m_dir;
};

namespace
{
// Large enough that decoding it takes longer than building and painting a label; half transparent, so the
// premultiplied hand-over is seen in every pixel.
QString writeLargePicture(const QString &folder)
{
    QImage image(1400, 1400, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba((x * 7) & 0xff, (y * 13) & 0xff, (x ^ y) & 0xff, (x + y) & 0xff);
    }
    const QString path = folder + QStringLiteral("/large.png");
    return image.save(path) ? path : QString();
}

// A label as the main window has them: the picture scaled to the label.
std::unique_ptr<QLabel> pageLabel()
{
    auto label = std::make_unique<QLabel>();
    label->setScaledContents(true);
    label->resize(193, 193);
    return label;
}
} // namespace

void tst_PagePicture::init()
{
    // Each test decodes again rather than finding an earlier test's picture.
    QPixmapCache::clear();
}

void tst_PagePicture::labelsGetThePictureADirectLoadGives()
{
    const QString path = QStringLiteral(":/resource/folderBrowerBg.png");
    const QImage expected = QPixmap(path).toImage();
    QVERIFY(!expected.isNull());

    QObject owner;
    auto *picture = new PagePicture(path, &owner);
    auto shown = pageLabel();
    auto hidden = pageLabel();
    auto gone = pageLabel();
    picture->showOn(shown.get());
    picture->showOn(hidden.get());
    picture->showOn(gone.get());
    gone.reset(); // a label that went before the picture was ready is skipped

    QTRY_VERIFY(!shown->pixmap().isNull());
    for (QLabel *label : { shown.get(), hidden.get() }) {
        const QImage image = label->pixmap().toImage();
        QCOMPARE(image.format(), expected.format());
        QCOMPARE(image, expected);
    }

    // A later window finds it decoded: its label has it at once.
    PagePicture again(path, nullptr);
    auto later = pageLabel();
    again.showOn(later.get());
    QCOMPARE(later->pixmap().toImage(), expected);
}

void tst_PagePicture::labelPaintedBeforeTheDecodeEndsShowsThePicture()
{
    QVERIFY(m_dir.isValid());
    const QString path = writeLargePicture(m_dir.path());
    QVERIFY(!path.isEmpty());
    auto direct = pageLabel();
    direct->setPixmap(QPixmap(path));
    const QImage expected = direct->grab().toImage();

    PagePicture picture(path, nullptr);
    auto label = pageLabel();
    picture.showOn(label.get());
    QCOMPARE(label->grab().toImage(), expected);
}

void tst_PagePicture::aWindowTakesOverTheDecodeBegunBeforeIt()
{
    QVERIFY(m_dir.isValid());
    const QString path = writeLargePicture(m_dir.path());
    QVERIFY(!path.isEmpty());
    const QImage expected = QPixmap(path).toImage();

    PagePicture::prefetch(path);
    PagePicture picture(path, nullptr);
    auto label = pageLabel();
    picture.showOn(label.get());
    label->grab(); // its first paint takes the picture, ready or not
    QCOMPARE(label->pixmap().toImage(), expected);
}

void tst_PagePicture::unreadableFileLeavesTheLabelsEmpty()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n not a picture after all");
    file.close();
    auto empty = pageLabel();
    const QImage expected = empty->grab().toImage();

    PagePicture picture(path, nullptr);
    auto label = pageLabel();
    picture.showOn(label.get());
    QCOMPARE(label->grab().toImage(), expected);
    QVERIFY(label->pixmap().isNull());
    // The decode's own end, arriving after the paint took the result, changes nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QVERIFY(label->pixmap().isNull());
}

void tst_PagePicture::picturesDecodedTogetherEachGoWhereAsked()
{
    QVERIFY(m_dir.isValid());
    const QString large = writeLargePicture(m_dir.path());
    QVERIFY(!large.isEmpty());
    const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n not a picture after all");
    file.close();
    const QString close = QStringLiteral(":/resource/close.png");
    const QString plus = QStringLiteral(":/resource/button_plus_enable.png");
    const auto pixels = [](const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32); };

    PagePicture::prefetch(QStringList { large, close, broken, plus });
    PagePicture picture(large, nullptr);
    auto label = pageLabel();
    picture.showOn(label.get());
    label->grab();
    QCOMPARE(label->pixmap().toImage(), QPixmap(large).toImage());
    QCOMPARE(pixels(PagePicture::image(plus)), pixels(QImage(plus)));
    QCOMPARE(pixels(PagePicture::image(close)), pixels(QImage(close)));
    QVERIFY(PagePicture::image(broken).isNull());
    // Taken once: a second ask, like one never prefetched, decodes it there and then.
    QCOMPARE(pixels(PagePicture::image(close)), pixels(QImage(close)));
}

QTEST_MAIN(tst_PagePicture)
#include "tst_PagePicture.moc"
