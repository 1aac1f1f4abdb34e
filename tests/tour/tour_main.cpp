// The tour runner: renders the registered states into PNG files.
//
//   lokvista_tour --list                      name, hidpi flag and screen of every state
//   lokvista_tour --out DIR [--only REGEX]    the states of the default screen at ratio 1
//   lokvista_tour --out DIR --scale2          the hidpi states at ratio 2, as "<name>@2x.png"
//   lokvista_tour --out DIR --screen WxH      the states that need a screen of that size
//
// Each run gets a private HOME and XDG folders, so fixtures never touch the user's settings or trash.
#include "SimilarStageHold.h"
#include "Tour.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace
{
QString screenText(const QSize &size)
{
    return size.isEmpty() ? QStringLiteral("-") : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Made before QApplication, since Qt and GLib read these once.
QByteArray makeSandbox()
{
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray root = base + "/lokvista-tour.XXXXXX";
    if (!mkdtemp(root.data()))
        return QByteArray();
    for (const char *sub : { "home", "config", "data", "cache", "runtime" })
        QDir().mkpath(QString::fromLocal8Bit(root + "/" + sub));
    QFile::setPermissions(
        QString::fromLocal8Bit(root + "/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root + "/home");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // A removal lock of the tour's own where the build has test hooks: a state that holds it must not meet a
    // test of the same run holding it, nor make one wait.
    qputenv("LV_TEST_LOCK_SUFFIX", qgetenv("LV_TEST_LOCK_SUFFIX") + "-tour" + QByteArray::number(::getpid()));
    return root;
}
} // namespace

int main(int argc, char **argv)
{
    QString outDir;
    QString only;
    QString screen = QStringLiteral("-");
    bool list = false;
    bool scale2 = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--list"))
            list = true;
        else if (arg == QLatin1String("--scale2"))
            scale2 = true;
        else if (arg == QLatin1String("--out") && i + 1 < argc)
            outDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--screen") && i + 1 < argc)
            screen = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s --list | --out DIR [--only REGEX] [--scale2] [--screen WxH]\n", argv[0]);
            return 2;
        }
    }

    if (list) {
        QTextStream out(stdout);
        for (const Tour::State &state : Tour::states())
            out << state.name << '\t' << (state.hidpi ? 1 : 0) << '\t' << screenText(state.screen) << '\n';
        return 0;
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "tour: --out DIR is needed\n");
        return 2;
    }

    const QByteArray sandbox = makeSandbox();
    if (sandbox.isEmpty()) {
        std::fprintf(stderr, "tour: cannot make a private folder\n");
        return 2;
    }
    if (scale2)
        qputenv("QT_SCALE_FACTOR", "2");

    int failed = 0;
    {
        QApplication app(argc, argv);
        Tour::useHeldSimilarStage();
        QDir().mkpath(outDir);
        const QRegularExpression filter(only.isEmpty() ? QStringLiteral(".*") : only);
        for (const Tour::State &state : Tour::states()) {
            if (screenText(state.screen) != screen || (scale2 && !state.hidpi) || !filter.match(state.name).hasMatch())
                continue;
            const QString file = outDir + QLatin1Char('/') + state.name + (scale2 ? "@2x" : "") + ".png";
            QString why;
            QImage image;
            {
                QTemporaryDir data(QString::fromLocal8Bit(sandbox) + "/state.XXXXXX");
                image = Tour::render(state, Tour::Context { data.path() }, &why);
            }
            if (why.isEmpty() && !image.save(file))
                why = QStringLiteral("cannot write ") + file;
            if (!why.isEmpty()) {
                std::fprintf(stderr, "tour: %s failed: %s\n", qPrintable(state.name), qPrintable(why));
                ++failed;
                continue;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    QDir(QString::fromLocal8Bit(sandbox)).removeRecursively();
    return failed == 0 ? 0 : 1;
}
