#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Every image the program ships is drawn here, by our own code: one source file per library
// (draw_<library>.cpp) registers its pictures with ART. The output path is relative to the repository.
namespace Art
{
struct Picture {
    QString path; // e.g. "lokvista_win/results/resources/chkImage.png"
    std::function<QImage()> draw;
};

bool add(const Picture &picture);
const QList<Picture> &pictures();

// A transparent canvas of the given size, ready for antialiased painting.
QImage canvas(int width, int height);
} // namespace Art

#define ART_CONCAT2(a, b) a##b
#define ART_CONCAT(a, b) ART_CONCAT2(a, b)
#define ART(path, ...)                                                                                                 \
    static const bool ART_CONCAT(artPicture_, __LINE__) = Art::add(Art::Picture { path, __VA_ARGS__ })
