// Runs the whole-scan benchmark program once on a small tree and checks what it writes.

#include "CraftedPng.h"
#include "ImageFixtures.h"
#include "PhotoFixture.h"
#include "control/TControlUI.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

class tst_BenchScan : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sandbox;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = sandbox.filePath("tree/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return QFileInfo(path).absoluteFilePath();
    }

    // The benchmark's environment: its data folder under root, and in the preferences it reads the smallest
    // file size scanned (KB).
    static QProcessEnvironment benchEnvironment(const QString &root, int minFileSize)
    {
        const QString config = root + "/config";
        QSettings settings(config + "/Quorix/Quorix Lokvista/preferences.cfg", QSettings::IniFormat);
        settings.setValue("Common/MinFileSize", minFileSize);
        settings.sync();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("HOME", root + "/home");
        return env;
    }

    // A picture of random pixels, its folder made; the suffix names the format.
    static bool writePicture(const QString &path, cv::RNG &rng, bool grey)
    {
        cv::Mat picture(48, 64, grey ? CV_8UC1 : CV_8UC3);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return cv::imwrite(path.toStdString(), picture);
    }

    struct QuietScan {
        QList<QStringList> groups; // each entry without its "_simlar" mark, sorted; the groups sorted
        QByteArray log;
    };
    // The scan with similar images on of root's "tree", its debug lines filtered as a Release build compiles
    // them out: it ends well and writes nothing on standard error.
    static void quietScan(const QTemporaryDir &root, QuietScan &scan)
    {
#ifdef LV_BENCH_SCAN
        QProcessEnvironment env = benchEnvironment(root.path(), 0);
        env.insert("QT_LOGGING_RULES", "*.debug=false");
        QProcess bench;
        bench.setProcessEnvironment(env);
        const QString json = root.filePath("out.json");
        bench.start(LV_BENCH_SCAN, { "--similar", "on", "--json", json, root.filePath("tree") });
        QVERIFY(bench.waitForFinished(300000));
        const QByteArray err = bench.readAllStandardError();
        QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0, err.constData());
        QVERIFY2(err.isEmpty(), err.constData());
        QFile file(json);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QJsonValue &group : QJsonDocument::fromJson(file.readAll()).object().value("groups").toArray()) {
            QStringList entries;
            for (const QJsonValue &entry : group.toObject().value("entries").toArray())
                entries << entry.toString().section("_simlar", 0, 0);
            entries.sort();
            scan.groups << entries;
        }
        std::sort(scan.groups.begin(), scan.groups.end());
        const QString logs = root.filePath("config/Quorix/Quorix Lokvista/Log");
        for (const QFileInfo &info : QDir(logs).entryInfoList({ "log_*.log" })) {
            QFile day(info.absoluteFilePath());
            QVERIFY(day.open(QIODevice::ReadOnly));
            scan.log += day.readAll();
        }
#else
        Q_UNUSED(root);
        Q_UNUSED(scan);
#endif
    }

    // The groups a scan wrote with --json, each sorted, in sorted order.
    static QList<QStringList> groupsIn(const QString &json)
    {
        QFile file(json);
        QList<QStringList> groups;
        if (!file.open(QIODevice::ReadOnly))
            return groups;
        for (const QJsonValue &group : QJsonDocument::fromJson(file.readAll()).object().value("groups").toArray()) {
            QStringList entries;
            for (const QJsonValue &entry : group.toObject().value("entries").toArray())
                entries << entry.toString();
            entries.sort();
            groups << entries;
        }
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    static QString put(const QTemporaryDir &root, const QString &name, const QByteArray &bytes)
    {
        const QString path = root.filePath("tree/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!fixtures::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The TIFF with every strip offset moved past its end: its header and directory read, its pixels cannot.
    static QByteArray tiffWithUnreadableStrips(const cv::Mat &image)
    {
        QByteArray tiff = fixtures::encode(image, ".tiff", { cv::IMWRITE_TIFF_COMPRESSION, 1 });
        const auto u16 = [&tiff](qsizetype at) { return quint16(uchar(tiff[at]) | uchar(tiff[at + 1]) << 8); };
        const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        const auto put32 = [&tiff](qsizetype at, quint32 value) {
            for (int i = 0; i < 4; ++i)
                tiff[at + i] = char(value >> (8 * i));
        };
        if (!tiff.startsWith("II*"))
            qFatal("OpenCV wrote a TIFF that is not little-endian");
        const qsizetype ifd = u32(4);
        for (int i = 0; i < u16(ifd); ++i) {
            const qsizetype entry = ifd + 2 + 12 * i;
            if (u16(entry) != 273) // StripOffsets, LONG
                continue;
            const quint32 count = u32(entry + 4);
            for (quint32 strip = 0; strip < count; ++strip)
                put32(count == 1 ? entry + 8 : qsizetype(u32(entry + 8)) + 4 * strip, 0x7ffffff0u);
        }
        return tiff;
    }

    // The reader's line for a picture a decoder warned of, before its path.
    static inline const QString harmlessLine = "[TReadImage]: Read whole despite a decoder warning. File: ";
    static inline const QString damagedLine = "[TReadImage]: Damaged picture, not read. File: ";

private slots:
    void scanOfASmallTree()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        const QString x1 = write("A/x.bin", QByteArray(3000, 'x'));
        const QString y1 = write("A/y.bin", QByteArray(2000, 'y'));
        const QString x2 = write("B/x.bin", QByteArray(3000, 'x'));
        const QString y2 = write("B/other name.bin", QByteArray(2000, 'y'));
        const QString z1 = write("C/z.bin", QByteArray(5000, 'z'));
        const QString z2 = write("C/z copy.bin", QByteArray(5000, 'z'));
        write("C/small1.txt", "tiny");
        write("D/small2.txt", "tiny");

        // The benchmark reads the program's preferences: files under 1 KB are not scanned.
        QProcess bench;
        bench.setProcessEnvironment(benchEnvironment(sandbox.path(), 1));
        const QString json = sandbox.filePath("out.json");
        bench.start(LV_BENCH_SCAN,
            { "--method", "content", "--folders", "on", "--similar", "off", "--json", json, sandbox.filePath("tree") });
        QVERIFY(bench.waitForFinished(120000));
        const QString output = QString::fromUtf8(bench.readAllStandardOutput());
        QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0,
            qPrintable(output + bench.readAllStandardError()));
        QVERIFY2(output.contains("files walked: 6"), qPrintable(output));
        QVERIFY2(output.contains("groups: 1, duplicate files: 6, folder groups: 1"), qPrintable(output));
        QVERIFY(output.contains("peak memory:"));

        QFile file(json);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value("files").toInt(), 6);
        for (const char *stage : { "walk", "match", "folders", "similar" })
            QVERIFY(root.value("seconds").toObject().value(stage).isDouble());
        // A and B are one folder group; only the pair in C stays a file group, with one copy selected.
        const QJsonArray groups = root.value("groups").toArray();
        QCOMPARE(groups.size(), 1);
        QStringList entries;
        for (const QJsonValue &entry : groups.at(0).toObject().value("entries").toArray())
            entries << entry.toString();
        entries.sort();
        QCOMPARE(entries, (QStringList { z2, z1 }));
        QCOMPARE(groups.at(0).toObject().value("selected").toArray().size(), 1);
        const QJsonArray folders = root.value("folderGroups").toArray();
        QCOMPARE(folders.size(), 1);
        QStringList paths;
        for (const QJsonValue &path : folders.at(0).toObject().value("folders").toArray())
            paths << path.toString();
        paths.sort();
        QCOMPARE(paths, (QStringList { QFileInfo(x1).absolutePath(), QFileInfo(x2).absolutePath() }));
        Q_UNUSED(y1);
        Q_UNUSED(y2);
#endif
    }

    // The similar-image stage over mixed grey and colour pictures logs by the stage, not by the pair: a
    // failure per pair once wrote hundreds of megabytes. The benchmark logs where the program does.
    void similarScanKeepsTheLogSmall()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QTemporaryDir root;
        cv::RNG rng(77);
        for (int i = 0; i < 200; ++i) {
            const bool grey = i % 2 == 0;
            QVERIFY(writePicture(root.filePath(QString("%1/%2.png").arg(grey ? "grey" : "colour").arg(i)), rng, grey));
        }
        const QString config = root.filePath("config");
        QProcess bench;
        bench.setProcessEnvironment(benchEnvironment(root.path(), 1));
        bench.start(LV_BENCH_SCAN, { "--similar", "on", root.filePath("grey"), root.filePath("colour") });
        QVERIFY(bench.waitForFinished(300000));
        const QString output = QString::fromUtf8(bench.readAllStandardOutput());
        QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0,
            qPrintable(output + bench.readAllStandardError()));
        QVERIFY2(output.contains("files walked: 200"), qPrintable(output));

        // A run across midnight continues in the next day's file.
        const QFileInfoList logs
            = QDir(config + "/Quorix/Quorix Lokvista/Log").entryInfoList({ "log_*.log" }, QDir::Files);
        QVERIFY(logs.size() == 1 || logs.size() == 2);
        QByteArray text;
        for (const QFileInfo &info : logs) {
            QFile log(info.absoluteFilePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            text += log.readAll();
        }
        QVERIFY2(text.size() < 100 * 1024, qPrintable(QString("%1 bytes\n%2").arg(text.size()).arg(output)));
        QVERIFY(text.contains("Histogram matching process completed"));
        QVERIFY2(output.contains("log written: "), qPrintable(output));
#endif
    }

    // Stop pressed within 10 ms, while the picture module is loading since the walk's first picture, then
    // the process ends: the load is waited for before the log and the other static objects go. Every run
    // exits cleanly, under the sanitizers too.
    void stopAtOnceThenExit()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QTemporaryDir root;
        cv::RNG rng(5);
        for (int i = 0; i < 40; ++i)
            QVERIFY(writePicture(root.filePath(QString("photos/%1/%2.jpg").arg(i % 4).arg(i)), rng, false));
        const QProcessEnvironment env = benchEnvironment(root.path(), 1);
        // Four at a time, as many as the machine has room for under a sanitizer.
        constexpr int runs = 24;
        constexpr int together = 4;
        for (int first = 0; first < runs; first += together) {
            std::array<QProcess, together> benches;
            for (QProcess &bench : benches) {
                bench.setProcessEnvironment(env);
                bench.start(LV_BENCH_SCAN, { "--similar", "on", "--stop-after", "0.01", root.filePath("photos") });
            }
            for (QProcess &bench : benches) {
                QVERIFY(bench.waitForFinished(120000));
                const QString output = QString::fromUtf8(bench.readAllStandardOutput() + bench.readAllStandardError());
                QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0,
                    qPrintable(QString("runs from %1: %2").arg(first).arg(output)));
                QVERIFY2(output.contains("stop: returned"), qPrintable(output));
            }
        }
#endif
    }

    // Files named like pictures that are none, a real PNG with a colour profile libpng complains about and a
    // JPEG named .png: the scan reads the two real ones, not the others, and says nothing on the terminal.
    void falsePicturesLeaveTheTerminalQuiet()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QTemporaryDir root;
        QByteArray noise(4000, '\0');
        cv::RNG rng(11);
        rng.fill(cv::Mat(1, int(noise.size()), CV_8UC1, noise.data()), cv::RNG::UNIFORM, 0, 256);
        const QString textNamedPng = put(root, "note.png", QByteArray("This is a note, not a picture.\n").repeated(40));
        const QString noiseNamedJpg = put(root, "noise.jpg", noise);
        put(root, "empty.gif", QByteArray());
        const cv::Mat photo = fixtures::pattern(320, 240, 5);
        const QString profile = put(root, "profile.png", fixtures::pngWithBadProfile(photo));
        const QString jpegNamedPng
            = put(root, "photo.png", fixtures::encode(photo, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 95 }));

        QuietScan scan;
        quietScan(root, scan);
        if (QTest::currentTestFailed())
            return;
        // The two real pictures are one similar group; the false ones are in none.
        QCOMPARE(scan.groups, QList<QStringList> { (QStringList { jpegNamedPng, profile }) });
        for (const QString &path : { textNamedPng, noiseNamedJpg }) {
            QVERIFY2(
                scan.log.contains(("[TReadImage]: QImageReader failed. File: " + path).toUtf8()), scan.log.constData());
        }
#endif
    }

    // PNGs that pass a naive check and still make libpng refuse or print: sizes it refuses in IHDR, 200,000
    // text chunks, a private chunk of 200 MB (a hole in the file). Nothing on the terminal; the impossible ones
    // are logged as unreadable; the flood and the padded one read as their plain twins, with which they group;
    // two real pictures beside them still make their own group.
    void craftedPngsLeaveTheTerminalQuiet()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QTemporaryDir root;
        const QStringList impossible {
            put(root, "zero.png", crafted::claiming(0, 16)),
            put(root, "tall.png", crafted::claiming(16, 1000001)),
            put(root, "wide.png", crafted::claiming(0x7fffffffu, 16)),
            put(root, "huge.png", crafted::claiming(0xffffffffu, 0xffffffffu)),
        };
        const cv::Mat flooded = fixtures::pattern(320, 240, 7);
        const QString flood = put(root, "flood.png", crafted::withTextFlood(flooded, 200000));
        const QString floodTwin = put(root, "flood twin.png", fixtures::encode(flooded, ".png"));
        const cv::Mat padded = fixtures::pattern(320, 240, 8);
        const QString pad = root.filePath("tree/padded.png");
        QVERIFY(crafted::writePadded(pad, padded, 200000000));
        const QString padTwin = put(root, "padded twin.png", fixtures::encode(padded, ".png"));
        const cv::Mat photo = fixtures::pattern(320, 240, 5);
        const QString profile = put(root, "profile.png", fixtures::pngWithBadProfile(photo));
        const QString jpeg = put(root, "photo.png", fixtures::encode(photo, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 95 }));

        QuietScan scan;
        quietScan(root, scan);
        if (QTest::currentTestFailed())
            return;
        QList<QStringList> expected { QStringList { flood, floodTwin }, QStringList { pad, padTwin },
            QStringList { jpeg, profile } };
        for (QStringList &group : expected)
            group.sort();
        std::sort(expected.begin(), expected.end());
        QVERIFY2(scan.groups == expected, qPrintable(QDebug::toString(scan.groups)));
        for (const QString &path : impossible) {
            QVERIFY2(
                scan.log.contains(("[TReadImage]: QImageReader failed. File: " + path).toUtf8()), scan.log.constData());
        }
#endif
    }

    // Damaged pictures that the decoders of JPEG and TIFF (OpenCV's, Qt's plug-ins) would each complain about on
    // standard error: a truncated JPEG, one whose coded data is overwritten, one that ends after its header, and
    // a TIFF whose strips lie past its end. Nothing on the terminal; each is logged by name; two real pictures
    // beside them still make their group.
    void damagedPicturesLeaveTheTerminalQuiet()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QTemporaryDir root;
        const cv::Mat photo = fixtures::pattern(320, 240, 9);
        const QByteArray jpeg = fixtures::encode(photo, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 90 });
        QByteArray overwritten = jpeg;
        for (qsizetype i = overwritten.size() / 3; i < overwritten.size() / 3 + 400; ++i)
            overwritten[i] = char(0xff ^ (i & 0x0f)); // markers where coded data belongs
        const qsizetype startOfScan = jpeg.indexOf("\xff\xda");
        QVERIFY(startOfScan > 0);
        const QStringList damaged {
            put(root, "truncated.jpg", jpeg.left(jpeg.size() * 3 / 5)),
            put(root, "overwritten.jpg", overwritten),
            put(root, "header only.jpg", jpeg.left(startOfScan + 20)),
            put(root, "strips.tif", tiffWithUnreadableStrips(fixtures::pattern(200, 150, 4))),
        };
        const cv::Mat real = fixtures::pattern(320, 240, 5);
        const QString a = put(root, "real.jpg", fixtures::encode(real, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 95 }));
        const QString b = put(root, "real copy.jpg", fixtures::encode(real, ".jpg", { cv::IMWRITE_JPEG_QUALITY, 70 }));

        QuietScan scan;
        quietScan(root, scan);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(scan.groups.contains(QStringList { b, a }), qPrintable(QDebug::toString(scan.groups)));
        for (const QString &path : damaged)
            QVERIFY2(scan.log.contains(path.toUtf8()), qPrintable(path + " is not in the log:\n" + scan.log));
#endif
    }

    // A photo and its resized copy, one or both edited as cameras, editors and broken copies leave them, beside
    // the clean twins of another photo. Only damage, where the decoder filled in what it could not read, keeps
    // a twin out of comparison: the harmless edits group as the clean twins do, a missing end marker and
    // bytes after it without a word, the others with a warning. A harmless first warning does not hide damage
    // after it. Nothing on the terminal; a twin warned of is logged by name, as read or as damaged.
private:
    enum Logged { NoLine, Harmless, Damaged }; // for the edited twins
    struct JpegCase {
        const char *name;
        fixtures::JpegEncoding encoding;
        fixtures::jpegedit::Edit photoEdit, copyEdit;
        Logged logged;
    };
    static const std::vector<JpegCase> &jpegCases()
    {
        using namespace fixtures;
        using namespace fixtures::jpegedit;
        static const std::vector<JpegCase> cases {
            { "clean, baseline", Baseline, Unedited, Unedited, NoLine },
            { "clean, progressive", Progressive, Unedited, Unedited, NoLine },
            { "clean, restart interval", Restarts, Unedited, Unedited, NoLine },
            { "stray bytes before the end marker, baseline", Baseline, Unedited, StrayBeforeEnd, Harmless },
            { "stray bytes before the end marker, progressive", Progressive, Unedited, StrayBeforeEnd, Harmless },
            { "stray bytes before the end marker, restart interval", Restarts, Unedited, StrayBeforeEnd, Harmless },
            { "no end marker, baseline", Baseline, Unedited, NoEndMarker, NoLine },
            { "no end marker, progressive", Progressive, Unedited, NoEndMarker, NoLine },
            { "bytes after the end marker", Baseline, BytesAfterEnd, Unedited, NoLine },
            { "both twins warned", Progressive, JfifRevision, StrayBeforeEnd, Harmless },
            { "cut inside its data, baseline", Baseline, Unedited, Cut, Damaged },
            { "cut inside its data, progressive", Progressive, Cut, Unedited, Damaged },
            { "stray bytes before a restart marker", Restarts, Unedited, StrayBeforeRestart, Damaged },
            { "JFIF revision, then cut", Baseline, JfifRevisionThenCut, Unedited, Damaged },
            { "JFIF revision, then cut, restart interval", Restarts, Unedited, JfifRevisionThenCut, Damaged },
            // Only a decoder that reads the profile warns of the chunk; the cut is damage to any.
            { "bad ICC chunk, then cut", Baseline, Unedited, BadIccThenCut, Damaged },
        };
        return cases;
    }
    static std::pair<QByteArray, QByteArray> jpegTwinsOf(int seed, int hue, fixtures::JpegEncoding encoding)
    {
        const cv::Mat photo = makePhoto(seed, hue, 800, 600);
        cv::Mat copy;
        cv::resize(photo, copy, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        return std::make_pair(fixtures::encodeJpeg(photo, encoding, 92), fixtures::encodeJpeg(copy, encoding, 70));
    }
    // Every case's twins, each of a photo of its own in a folder of its own, and the other photo's, in one tree
    // and one scan: a scan costs a process and its start far more than a pair of pictures does.
    struct JpegTree {
        QTemporaryDir root;
        QList<std::pair<QString, QString>> twins; // each case's photo and copy
        QStringList other;
        QuietScan scan;
        bool made = false;
    };
    static void makeJpegTree(JpegTree &tree)
    {
        for (int i = 0; i < int(jpegCases().size()); ++i) {
            const JpegCase &c = jpegCases()[i];
            const auto [photo, copy] = jpegTwinsOf(100 + i, (i * 11) % 180, c.encoding);
            const QByteArray photoBytes = fixtures::jpegedit::edited(photo, c.photoEdit);
            const QByteArray copyBytes = fixtures::jpegedit::edited(copy, c.copyEdit);
            QVERIFY2(!photoBytes.isEmpty() && !copyBytes.isEmpty(), c.name);
            const QString folder = QString("case-%1/").arg(i, 2, 10, QChar('0'));
            tree.twins << std::make_pair(
                put(tree.root, folder + "photo.jpg", photoBytes), put(tree.root, folder + "copy.jpg", copyBytes));
        }
        const auto [other, otherCopy] = jpegTwinsOf(5, 150, fixtures::Baseline);
        tree.other
            = QStringList { put(tree.root, "other/copy.jpg", otherCopy), put(tree.root, "other/photo.jpg", other) };
        quietScan(tree.root, tree.scan);
    }
private slots:
    void jpegTwins_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(jpegCases().size()); ++i)
            QTest::newRow(jpegCases()[i].name) << i;
    }
    void jpegTwins()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QFETCH(int, index);
        static JpegTree tree;
        if (!tree.made) {
            tree.made = true;
            makeJpegTree(tree);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(tree.scan.groups.contains(tree.other), qPrintable(QDebug::toString(tree.scan.groups)));
        const JpegCase &c = jpegCases()[index];
        const auto &[a, b] = tree.twins[index];
        // The case's twins are one group of their own, or in none when one is damaged.
        QList<QStringList> theirs;
        for (const QStringList &group : tree.scan.groups)
            if (group.contains(a) || group.contains(b))
                theirs << group;
        const QList<QStringList> expected
            = c.logged == Damaged ? QList<QStringList>() : QList<QStringList> { QStringList { b, a } };
        QVERIFY2(theirs == expected, qPrintable(QDebug::toString(tree.scan.groups)));
        const QString logged = c.logged == Harmless ? harmlessLine : c.logged == Damaged ? damagedLine : QString();
        for (const auto &[path, edit] : { std::make_pair(a, c.photoEdit), std::make_pair(b, c.copyEdit) }) {
            const QString line = edit == fixtures::jpegedit::Unedited ? QString() : logged;
            for (const QString &kind : { harmlessLine, damagedLine }) {
                QVERIFY2(tree.scan.log.contains((kind + path).toUtf8()) == (kind == line),
                    qPrintable(kind + path + (kind == line ? " is missing\n" : " is written\n") + tree.scan.log));
            }
        }
#endif
    }

    // The content scan of root in a child whose soft and hard descriptor limits are limit (0: none), writing
    // its groups to json; stopAtProgress >= 0 presses Stop at that percentage of progress. Empty when it ended well,
    // else what went wrong; its output and its log in out and log.
    static QString scanAtLimit(
        const QString &root, int limit, const QString &json, double stopAtProgress, QByteArray &out, QByteArray &log)
    {
#ifndef LV_BENCH_SCAN
        Q_UNUSED(root);
        Q_UNUSED(limit);
        Q_UNUSED(json);
        Q_UNUSED(stopAtProgress);
        Q_UNUSED(out);
        Q_UNUSED(log);
        return QString("the benchmarks are not built");
#else
        QTemporaryDir data;
        QProcess bench;
        bench.setProcessEnvironment(benchEnvironment(data.path(), 0));
        bench.setChildProcessModifier([limit] {
            if (limit > 0) {
                const rlimit lowered { rlim_t(limit), rlim_t(limit) };
                ::setrlimit(RLIMIT_NOFILE, &lowered);
            }
        });
        QStringList arguments { "--method", "content", "--json", json, root };
        // Without the similar-image stage, whose share of the progress would put the stop after the matching.
        if (stopAtProgress >= 0) {
            arguments
                = QStringList { "--similar", "off", "--stop-at-progress", QString::number(stopAtProgress) } + arguments;
        }
        bench.start(LV_BENCH_SCAN, arguments);
        // A scan that waited for ever for a descriptor fails here.
        if (!bench.waitForFinished(300000)) {
            bench.kill();
            bench.waitForFinished();
            return QString("did not end");
        }
        out = bench.readAllStandardOutput();
        const QByteArray err = bench.readAllStandardError();
        log.clear();
        for (const QFileInfo &info :
            QDir(data.filePath("config/Quorix/Quorix Lokvista/Log")).entryInfoList({ "log_*.log" })) {
            QFile day(info.absoluteFilePath());
            if (day.open(QIODevice::ReadOnly))
                log += day.readAll();
        }
        if (bench.exitStatus() != QProcess::NormalExit || bench.exitCode() != 0)
            return QString("ended with %1: %2").arg(bench.exitCode()).arg(QString::fromLocal8Bit(err));
        return QString();
#endif
    }

    // The log's line for a result short of what the system let it read, if any.
    static QString shortfallLine(const QByteArray &log)
    {
        static const QRegularExpression line("The result is not complete: .*\\)");
        return line.match(QString::fromUtf8(log)).captured(0);
    }

    // A tree for the scans at a low limit: "files", 6,000 small files in 900 folders (about 800 groups), thirty times
    // the folders the lowest limit can hold open; "large", eight size groups of 40 files larger than the
    // whole-content key's first block, which they share, each group's across 20 folders and equal in fours after
    // that block (80 groups), so their readers hold a file at a time and a folder to open it in.
    static bool makeLimitTree(const QString &name, const QString &root)
    {
#ifdef LV_BENCH_SCAN
        if (name == "files") {
            return QProcess::execute(LV_GEN_TREE,
                       { "--root", root, "--files", "6000", "--folders", "900", "--min-size", "100", "--max-size",
                           "4096", "--dup-share", "0.2", "--large", "0", "--seed", "3" })
                == 0;
        }
        for (int size = 0; size < 8; ++size) {
            const QByteArray first = QByteArray(65536, char('a' + size));
            for (int i = 0; i < 40; ++i) {
                const QString path = QString("%1/%2/%3/f%4").arg(root).arg(i % 4).arg(i % 20).arg(size * 40 + i);
                QDir().mkpath(QFileInfo(path).absolutePath());
                if (!fixtures::writeBytes(path, first + QByteArray(1000 + size, char('A' + i / 4))))
                    return false;
            }
        }
        return true;
#else
        Q_UNUSED(name);
        Q_UNUSED(root);
        return false;
#endif
    }

    // A scan in a child whose soft and hard descriptor limits are low: where no descriptor is free, its opens
    // wait for one, so it ends well with the groups of a scan without the limit, every time; Stop pressed
    // meanwhile (at a third of the scan's progress, inside the scan however fast the machine runs it) returns
    // within 2 s.
    void lowDescriptorLimit_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("stopped");
        for (const int limit : { 32, 40, 48 })
            QTest::newRow(qPrintable(QString("6,000 files, %1").arg(limit))) << "files" << limit << false;
        for (int run = 1; run <= 3; ++run)
            QTest::newRow(qPrintable(QString("6,000 files, 64, run %1").arg(run))) << "files" << 64 << false;
        for (const int limit : { 32, 40 }) {
            QTest::newRow(qPrintable(QString("large groups, %1").arg(limit))) << "large" << limit << false;
            QTest::newRow(qPrintable(QString("large groups, %1, stopped").arg(limit))) << "large" << limit << true;
        }
    }
    void lowDescriptorLimit()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        QFETCH(QString, tree);
        QFETCH(int, limit);
        QFETCH(bool, stopped);
#if defined(__SANITIZE_ADDRESS__)
        // UBSan's check of an object's dynamic type reads memory it has not seen yet through a pipe of its own:
        // with no descriptor left for that pipe it takes a sound object for a broken one and stops the program.
        // The lowest limit is checked in the Release and ThreadSanitizer builds, which have no such check.
        if (limit < 40)
            QSKIP("the sanitizers' own checks need descriptors that this limit does not leave");
#endif
        static QTemporaryDir trees;
        const QString root = trees.filePath(tree);
        if (!QFileInfo::exists(root))
            QVERIFY(makeLimitTree(tree, root));
        static QHash<QString, QList<QStringList>> unlimited;
        QByteArray out, log;
        if (!unlimited.contains(tree)) {
            QCOMPARE(scanAtLimit(root, 0, trees.filePath(tree + "-unlimited.json"), -1, out, log), QString());
            unlimited.insert(tree, groupsIn(trees.filePath(tree + "-unlimited.json")));
            if (tree == "large")
                QCOMPARE(unlimited.value(tree).size(), 80);
            else
                QVERIFY(unlimited.value(tree).size() > 700);
        }
        const QString json = trees.filePath(tree + "-limited.json");
        QFile::remove(json);
        QCOMPARE(scanAtLimit(root, limit, json, stopped ? 33 : -1, out, log), QString());
        if (stopped) {
            const QRegularExpressionMatch stop
                = QRegularExpression("stop: returned in ([0-9.]+) s, stage ([0-9]+)").match(out);
            QVERIFY2(stop.hasMatch(), out.constData());
            QVERIFY2(stop.captured(1).toDouble() < 2.0, out.constData());
            QVERIFY2(stop.captured(2).toInt() == TControlUI::DuplicateFile, out.constData()); // while files are read
            return;
        }
        const QList<QStringList> groups = groupsIn(json);
        const QString said = shortfallLine(log);
        QVERIFY2(groups == unlimited.value(tree),
            qPrintable(QString("%1 of %2 groups; %3").arg(groups.size()).arg(unlimited.value(tree).size()).arg(said)));
        QVERIFY2(said.isEmpty(), qPrintable(said));
#endif
    }

    void badArguments()
    {
#ifndef LV_BENCH_SCAN
        QSKIP("the benchmarks are not built");
#else
        for (const QStringList &args :
            { QStringList {}, QStringList { "--method", "fast", "." }, QStringList { sandbox.filePath("none") } }) {
            QProcess bench;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_CONFIG_HOME", sandbox.filePath("config"));
            bench.setProcessEnvironment(env);
            bench.start(LV_BENCH_SCAN, args);
            QVERIFY(bench.waitForFinished(60000));
            QCOMPARE(bench.exitCode(), 2);
        }
#endif
    }
};

QTEST_GUILESS_MAIN(tst_BenchScan)
#include "tst_BenchScan.moc"
