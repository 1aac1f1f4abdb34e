// Runs the whole tour offscreen, as scripts/screenshots.sh does under Xvfb, so no state can rot.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

// Drives the tour program as a child process and judges it by its exit code, its standard error
// and the PNG files it leaves. One test asks the program for its list of states, derives from that
// list both the runs to make and the exact file names to expect, and then inspects every picture.
// The other makes a single state fail on purpose and checks the report, the absent picture and the
// process group. Both pass the platform plugin through the child's environment and echo the
// child's errors before they check the outcome, so the log is complete when a check fails.
class tst_Tour : public QObject
{
    Q_OBJECT

private slots:
    void everyStateRenders();
    void aStateThatMissesItsMomentFails();

private:
    struct Listed {
        // The screen text goes back to the tour after --screen unchanged, so it stays in the
        // printed form: "-" or WxH.
        QString name;
        bool hidpi;
        QString screen;
    };
    QList<Listed> listStates();
    // Offscreen screens of another size come from the plugin's configuration file.
    QString offscreenPlatform(const QString &screen, const QString &folder);
    void run(const QStringList &args, const QString &platform);
};

namespace
{
// The tour's own lines about states that failed, for a failure's message; all it wrote goes to the log as well.
QString failures(const QByteArray &errors)
{
    QStringList lines;
    // Qt's own warnings share this stream; the prefix keeps them out of the failure message.
    for (const QByteArray &line : errors.split('\n')) {
        if (line.startsWith("tour: "))
            lines << QString::fromLocal8Bit(line);
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QList<tst_Tour::Listed> tst_Tour::listStates()
{
    QProcess tour;
    tour.start(QStringLiteral(LV_TOUR), { "--list" });
    if (!tour.waitForFinished(60000) || tour.exitCode() != 0)
        return {};
    QList<Listed> out;
    const QList<QByteArray> lines = tour.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // The output ends in a newline, so the split leaves an empty last piece with one field,
        // which the count drops.
        if (fields.size() == 3)
            out << Listed { QString::fromUtf8(fields[0]), fields[1] == "1", QString::fromUtf8(fields[2]) };
    }
    return out;
}

QString tst_Tour::offscreenPlatform(const QString &screen, const QString &folder)
{
    if (screen == QLatin1String("-"))
        return QStringLiteral("offscreen");
    const QStringList wh = screen.split(QLatin1Char('x'));
    // For "800x600" this gives width 800 and height 600; a dpr of 1 keeps these pictures at ratio
    // 1.
    QJsonObject one { { "name", "tour" }, { "x", 0 }, { "y", 0 }, { "width", wh.value(0).toInt() },
        { "height", wh.value(1).toInt() }, { "logicalDpi", 96 }, { "logicalBpi", 96 }, { "dpr", 1 } };
    // The file may share the folder with the pictures because the later listing takes *.png alone.
    const QString path = folder + "/screen-" + screen + ".json";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The file is closed, and so flushed, when it goes out of scope here, before the tour starts
    // and reads it.
    file.write(QJsonDocument(QJsonObject { { "screens", QJsonArray { one } } }).toJson());
    return QStringLiteral("offscreen:configfile=") + path;
}

void tst_Tour::run(const QStringList &args, const QString &platform)
{
    QProcess tour;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed hash seed and time zone keep hash order and shown times the same from run to run.
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("QT_HASH_SEED", "0");
    env.insert("TZ", "UTC");
    tour.setProcessEnvironment(env);
    tour.start(QStringLiteral(LV_TOUR), args);
    const bool ended = tour.waitForFinished(900000);
    const QByteArray errors = tour.readAllStandardError();
    std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
    // A failed check in this helper leaves the helper alone; the calling test still goes on to its
    // next step.
    QVERIFY2(ended, qPrintable(args.join(' ') + QStringLiteral(": still running after 15 minutes")));
    QVERIFY2(tour.exitStatus() == QProcess::NormalExit && tour.exitCode() == 0,
        qPrintable(args.join(' ') + QLatin1Char('\n') + failures(errors)));
}

void tst_Tour::everyStateRenders()
{
    const QList<Listed> states = listStates();
    QTemporaryDir out;
    QVERIFY(out.isValid());

    QSet<QString> screens;
    QSet<QString> expected;
    bool anyHidpi = false;
    for (const Listed &state : states) {
        screens << state.screen;
        expected << state.name + ".png";
        if (state.hidpi) {
            expected << state.name + "@2x.png";
            anyHidpi = true;
        }
    }
    // One tour process renders just the states whose screen text equals its --screen, hence a run
    // for each distinct screen.
    for (const QString &screen : std::as_const(screens)) {
        const QString platform = offscreenPlatform(screen, out.path());
        QVERIFY(!platform.isEmpty());
        run({ "--out", out.path(), "--screen", screen }, platform);
    }
    // Without --screen the tour takes "-", so a hidpi state must use the default screen for its
    // @2x file to appear.
    if (anyHidpi)
        run({ "--out", out.path(), "--scale2" }, "offscreen");

    const QStringList written = QDir(out.path()).entryList({ "*.png" }, QDir::Files);
    // Comparing whole sets catches a missing picture as well as an unexpected one.
    QCOMPARE(QSet<QString>(written.begin(), written.end()), expected);

    for (const QString &name : written) {
        const QImage image(out.filePath(name));
        QVERIFY2(!image.isNull(), qPrintable(name));
        // A picture of one flat colour shows nothing: a widget that never painted.
        const QImage flat = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb first = flat.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < flat.height() && !varied; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
            for (int x = 0; x < flat.width() && !varied; ++x)
                varied = line[x] != first;
        }
        QVERIFY2(varied, qPrintable(name + " is one flat colour"));

        if (name.endsWith("@2x.png")) {
            const QImage twin(out.filePath(QString(name).replace("@2x.png", ".png")));
            // A 150 x 56 picture needs a 300 x 112 twin.
            QCOMPARE(image.size(), twin.size() * 2);
        }
    }
}

// A scan that ends before the state's moment (here: the similar-image stage never runs, as the picture module
// cannot be loaded) fails the state in seconds, naming it and what it saw, and clicks nothing on: no question of
// unsaved results waits for an answer, the tour ends and leaves no process behind.
void tst_Tour::aStateThatMissesItsMomentFails()
{
#ifndef LV_TEST_HOOKS
    QSKIP("needs the test hooks: the picture module is taken from the folder LV_IMAGING_DIR names only there");
#else
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString noModule = scratch.filePath("no-module");
    const QString out = scratch.filePath("out");
    QVERIFY(QDir().mkpath(noModule));

    QProcess tour;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LV_IMAGING_DIR", noModule);
    tour.setProcessEnvironment(env);
    // A group of its own, so whatever it started can be looked for after it ended.
    tour.setChildProcessModifier([] { ::setpgid(0, 0); });
    QElapsedTimer clock;
    clock.start();
    // The anchors select this one state, not others whose names contain it.
    tour.start(QStringLiteral(LV_TOUR), { "--out", out, "--only", "^main-stopped-similar$" });
    QVERIFY(tour.waitForStarted());
    // Read while the child runs, as QProcess reports 0 afterwards; setpgid(0, 0) made this number
    // the group's too.
    const qint64 group = tour.processId();
    const bool ended = tour.waitForFinished(120000);
    const QByteArray errors = tour.readAllStandardError();
    std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
    QVERIFY2(ended, "the state still ran after two minutes");
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
    QCOMPARE(tour.exitStatus(), QProcess::NormalExit);
    // The tour returns 1 for failed states and 2 for bad arguments or a missing sandbox, so 1
    // shows that the state itself was tried.
    QCOMPARE(tour.exitCode(), 1);
    const QString told = failures(errors);
    QVERIFY2(told.startsWith("tour: main-stopped-similar failed: Stop was to meet the similar-image stage held"),
        qPrintable(told));
    QVERIFY2(told.contains("saw the window "), qPrintable(told));
    QVERIFY(!QFile::exists(out + "/main-stopped-similar.png"));
    // Signal 0 delivers nothing and just looks for receivers; the negative number means the whole
    // group, and ESRCH means it is empty.
    QVERIFY2(::kill(-pid_t(group), 0) == -1 && errno == ESRCH, "a process of the tour is left");
#endif
}

QTEST_GUILESS_MAIN(tst_Tour)
#include "tst_Tour.moc"
