// lokvista_resgen REPO_ROOT [REGEX]: draws every registered picture (or those whose path matches) into
// the repository. Text in pictures needs the fonts of scripts/install-deps.sh (CJK included).
#include "Art.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

namespace Art
{
namespace
{
    QList<Picture> &registry()
    {
        static QList<Picture> list;
        return list;
    }
} // namespace

bool add(const Picture &picture)
{
    registry().append(picture);
    return true;
}

const QList<Picture> &pictures()
{
    return registry();
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}
} // namespace Art

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REPO_ROOT [REGEX]\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QRegularExpression filter(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(".*"));
    int failed = 0;
    for (const Art::Picture &picture : Art::pictures()) {
        if (!filter.match(picture.path).hasMatch())
            continue;
        const QString path = root.filePath(picture.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QImage image = picture.draw();
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "resgen: %s failed\n", qPrintable(picture.path));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
