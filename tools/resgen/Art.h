#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPainter;

// Every image the program ships is drawn here, by our own code: one source file per library
// (draw_<library>.cpp) registers its pictures with ART. The output path is relative to the repository.
namespace Art
{
struct Picture {
    QString path; // e.g. "lokvista_win/results/resources/chkImage.png"
    std::function<QImage()> draw;
    // Instead of draw, for a vector picture (an SVG written as text).
    std::function<QByteArray()> bytes = {};
};

bool add(const Picture &picture);
const QList<Picture> &pictures();

// A transparent canvas of the given size, ready for antialiased painting.
QImage canvas(int width, int height);
// A canvas of the given size with paint run on it through an antialiased painter.
QImage drawn(int width, int height, const std::function<void(QPainter &)> &paint);

// The results pictures' palette: the accents, the ink of glyphs and the thin lines.
inline const QColor accent { 0x34, 0x98, 0xDB };
inline const QColor accentLight { 0x3b, 0x99, 0xfc };
inline const QColor ink { 0x5f, 0x6b, 0x7a };
inline const QColor line { 0xb5, 0xbc, 0xc6 };

// A picture's two lines of text in one language: suffix "" for English, else "_fr", "_pt", "_it", "_de", "_es",
// "_ja", as the language switch names the pictures.
struct Caption {
    const char *suffix;
    const char *title;
    const char *hint;
};
// Both lines centred across width: the title in bold at titleTop, the hint below it, in a font that has the
// language's script.
void drawCaption(QPainter &p, const Caption &caption, int width, int titleTop, int titlePixels, int hintPixels,
    const QColor &titleColour, const QColor &hintColour);
// One picture per caption; %1 of pathPattern takes the caption's suffix.
bool addPerLanguage(
    const QString &pathPattern, const QList<Caption> &captions, const std::function<QImage(const Caption &)> &draw);
} // namespace Art

#define ART_CONCAT2(a, b) a##b
#define ART_CONCAT(a, b) ART_CONCAT2(a, b)
#define ART(path, ...)                                                                                                 \
    static const bool ART_CONCAT(artPicture_, __LINE__) = Art::add(Art::Picture { path, __VA_ARGS__ })
