/*
 * Tests the source of file icons by colour: each fallback picture has one flat colour per kind,
 * the fake theme's icons are pure red and blue, and the centre pixel of an answer tells which of
 * them was used. The theme is written once, before the first test, and the tests then share it
 * read-only. Each test makes its own source, with the theme or without, and asks it for paths,
 * most of which do not exist on disk.
 */
#include "IFileIconSource.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <sys/stat.h>

// A fake icon theme (an index.theme and a few PNGs in a temporary folder) and flat fallback pictures, one
// colour per kind, so every answer shows where it came from.
class tst_FileIconSource : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Steps of 50 degrees in hue keep the kinds apart. Saturation and value of 200 rather than 255
    // keep every one of them different from the theme's pure red and blue.
    static QRgb colourOf(int kind) { return QColor::fromHsv(kind * 50, 200, 200).rgb(); }
    static QHash<int, QImage> fallbacks()
    {
        QHash<int, QImage> out;
        // Relies on the kinds being consecutive numbers from Folder to Other.
        for (int kind = IFileIconSource::Folder; kind <= IFileIconSource::Other; ++kind) {
            QImage image(128, 128, QImage::Format_ARGB32);
            image.fill(colourOf(kind));
            out.insert(kind, image);
        }
        return out;
    }
    // The centre is far from the edges, where scaling could blend in other colours.
    static QRgb centreOf(const QImage &image) { return image.pixel(image.width() / 2, image.height() / 2); }

    QString themeRoot() const { return dir.filePath("icons"); }
    void writeTheme()
    {
        QDir root(themeRoot());
        QVERIFY(root.mkpath("fake/48x48/places"));
        QVERIFY(root.mkpath("fake/48x48/mimetypes"));
        QFile index(root.filePath("fake/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // QIcon looks for <search path>/<theme name>/index.theme, and each entry in Directories
        // needs a section of the same name. There is deliberately no icon for documents, so one
        // kind has to fall back.
        index.write("[Icon Theme]\nName=fake\nDirectories=48x48/places,48x48/mimetypes\n\n"
                    "[48x48/places]\nSize=48\nType=Fixed\n\n[48x48/mimetypes]\nSize=48\nType=Fixed\n");
        index.close();
        QImage folder(48, 48, QImage::Format_ARGB32);
        folder.fill(Qt::red);
        QVERIFY(folder.save(root.filePath("fake/48x48/places/folder.png")));
        // Half as high as wide, to show later that scaling keeps the proportions.
        QImage audio(48, 24, QImage::Format_ARGB32);
        audio.fill(Qt::blue);
        QVERIFY(audio.save(root.filePath("fake/48x48/mimetypes/audio-x-generic.png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        writeTheme();
        // A folder with an audio suffix: only a look at the file system can tell that it is not a
        // song.
        QVERIFY(QDir(dir.path()).mkpath("a folder.mp3"));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("folder, whatever its name") << "a folder.mp3" << int(IFileIconSource::Folder);
        // The capital suffix shows that case must not matter.
        QTest::newRow("image") << "photo.JPG" << int(IFileIconSource::Image);
        QTest::newRow("heic") << "photo.heic" << int(IFileIconSource::Image);
        QTest::newRow("pdf") << "a.pdf" << int(IFileIconSource::Document);
        QTest::newRow("word") << "a.docx" << int(IFileIconSource::Document);
        QTest::newRow("text") << "a.txt" << int(IFileIconSource::Document);
        QTest::newRow("audio") << "a.flac" << int(IFileIconSource::Audio);
        QTest::newRow("video") << "a.mkv" << int(IFileIconSource::Video);
        QTest::newRow("zip") << "a.zip" << int(IFileIconSource::Other);
        QTest::newRow("no suffix") << "blob" << int(IFileIconSource::Other);
    }

    void kinds()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QCOMPARE(int(fileIconKindOf(dir.filePath(name))), kind);
        // An empty theme name leaves only the fallbacks, so the colour checks the kind alone.
        const auto source = makeFileIconSource(fallbacks(), QString());
        const QImage icon = source->iconOf(dir.filePath(name));
        // The fallbacks are 128 pixels wide, so this also shows that small pictures are scaled up.
        QCOMPARE(icon.size(), QSize(256, 256));
        QCOMPARE(centreOf(icon), colourOf(kind));
    }

    void themeIconsWhereTheThemeHasThem()
    {
        // Theme name and search paths are global to QIcon. Making a source must not leave them
        // changed for the rest of the program.
        const QString oldTheme = QIcon::themeName();
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const auto source = makeFileIconSource(fallbacks(), "fake", { themeRoot() });
        QCOMPARE(QIcon::themeName(), oldTheme);
        QCOMPARE(QIcon::themeSearchPaths(), oldPaths);

        const QImage folder = source->iconOf(dir.filePath("a folder.mp3"));
        QCOMPARE(folder.size(), QSize(256, 256));
        QCOMPARE(centreOf(folder), QColor(Qt::red).rgb());
        const QImage audio = source->iconOf(dir.filePath("song.mp3"));
        // 48x24 scaled to a width of 256 gives a height of 128, with no padding to a square.
        QCOMPARE(audio.size(), QSize(256, 128));
        QCOMPARE(centreOf(audio), QColor(Qt::blue).rgb());
        QCOMPARE(centreOf(source->iconOf(dir.filePath("a.pdf"))), colourOf(IFileIconSource::Document));
    }

    // QIcon may not run off the GUI thread: a source made there knows only the fallbacks.
    void madeOffTheGuiThreadKeepsToFallbacks()
    {
        const QString root = themeRoot();
        std::unique_ptr<IFileIconSource> source;
        // Joined at once, so the source is complete before this thread reads it.
        std::thread([&source, root] { source = makeFileIconSource(fallbacks(), "fake", { root }); }).join();
        // Asked on the GUI thread and still no red: what counts is where the source was made.
        QCOMPARE(centreOf(source->iconOf(dir.filePath("a folder.mp3"))), colourOf(IFileIconSource::Folder));
    }

    // The name decides, the file is never opened: a FIFO named like a document cannot block.
    void neverOpensTheFile()
    {
        const QString pipe = dir.filePath("pipe.pdf");
        // Opening a FIFO for reading blocks until a writer comes, and none does, so a source that
        // opened the file would hang the test here.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const auto source = makeFileIconSource(fallbacks(), QString());
        QCOMPARE(centreOf(source->iconOf(pipe)), colourOf(IFileIconSource::Document));
    }

    void manyThreadsAtOnce()
    {
        const auto source = makeFileIconSource(fallbacks(), "fake", { themeRoot() });
        QStringList paths;
        for (int i = 0; i < 64; ++i)
            paths << dir.filePath(i % 2 ? "a folder.mp3" : QString("x%1.mp3").arg(i));
        // Plain threads: ThreadSanitizer sees their start and join, not the hand-over of Qt's pool.
        QList<QRgb> colours(paths.size());
        std::vector<std::thread> threads;
        // The list has its full size before the first thread starts and each thread writes only
        // its own element, so no lock is needed. The index is captured by value because the loop
        // goes on changing it.
        for (int i = 0; i < paths.size(); ++i)
            threads.emplace_back([&, i] { colours[i] = centreOf(source->iconOf(paths.at(i))); });
        for (std::thread &thread : threads)
            thread.join();
        // Odd numbers asked for the folder and must be red, even ones for a song such as x0.mp3
        // and must be blue. Compared only after all threads have been joined.
        for (int i = 0; i < 64; ++i)
            QCOMPARE(colours.at(i), QColor(i % 2 ? Qt::red : Qt::blue).rgb());
    }
};

// QIcon themes need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(tst_FileIconSource)
#include "tst_FileIconSource.moc"
