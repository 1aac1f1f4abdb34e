// lokvista_resgen REPO_ROOT [REGEX]: draws every registered picture (or those whose path matches) into
// the repository. Text in pictures needs the fonts of scripts/install-deps.sh (CJK included).
#include "Art.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>

#include <cstdio>

namespace Art
{
namespace
{
    // The list is a function-local static, built on the first call. Pictures register from static
    // initialisers in several source files, whose relative order is unspecified, so a plain global
    // could be used before it was constructed.
    QList<Picture> &registry()
    {
        static QList<Picture> list;
        return list;
    }
} // namespace

// Returns true so that a namespace-scope constant can be initialised with the call, which makes
// registration run before main.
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
    // A new QImage holds uninitialised pixels; without this fill, noise would show wherever
    // nothing is painted.
    image.fill(Qt::transparent);
    return image;
}

QImage drawn(int width, int height, const std::function<void(QPainter &)> &paint)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

void drawCaption(QPainter &p, const Caption &caption, int width, int titleTop, int titlePixels, int hintPixels,
    const QColor &titleColour, const QColor &hintColour)
{
    const bool japanese = QByteArray(caption.suffix) == "_ja";
    QFont font(japanese ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(titlePixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(titleColour);
    // Integer arithmetic: an 18-pixel title at top 140 gets a 30-pixel box, so the hint starts at
    // 174; at 14 pixels its box is 26 high and ends at 200.
    const int titleHeight = titlePixels * 5 / 3;
    p.drawText(QRectF(0, titleTop, width, titleHeight), Qt::AlignCenter, QString::fromUtf8(caption.title));
    font.setBold(false);
    font.setPixelSize(hintPixels);
    p.setFont(font);
    p.setPen(hintColour);
    p.drawText(QRectF(0, titleTop + titleHeight + 4, width, hintPixels * 2 - 2), Qt::AlignCenter,
        QString::fromUtf8(caption.hint));
}

bool addPerLanguage(
    const QString &pathPattern, const QList<Caption> &captions, const std::function<QImage(const Caption &)> &draw)
{
    // The lambda captures by value because it runs later from main, when the loop reference and
    // the parameters are gone.
    for (const Caption &caption : captions)
        add(Picture {
            pathPattern.arg(QString::fromLatin1(caption.suffix)), [caption, draw] { return draw(caption); } });
    return true;
}
} // namespace Art

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s REPO_ROOT [REGEX]\n", argv[0]);
        return 2;
    }
    // Must exist before any picture is drawn, since fonts need it; hence the registry holds
    // functions, not finished images.
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The match is unanchored, so "_ja" selects every path containing it.
    const QRegularExpression filter(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(".*"));
    int failed = 0;
    for (const Art::Picture &picture : Art::pictures()) {
        if (!filter.match(picture.path).hasMatch())
            continue;
        const QString path = root.filePath(picture.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        bool written = false;
        // A picture with a bytes function is written verbatim, as check.svg is; otherwise draw
        // supplies an image, and save picks the format from the path's suffix.
        if (picture.bytes) {
            const QByteArray bytes = picture.bytes();
            QFile file(path);
            written = !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(bytes) == bytes.size();
        } else {
            const QImage image = picture.draw();
            written = !image.isNull() && image.save(path);
        }
        // A failure is counted and the loop goes on, so one run reports them all.
        if (!written) {
            std::fprintf(stderr, "resgen: %s failed\n", qPrintable(picture.path));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
