#pragma once

#include <QImage>
#include <QString>

// Pictures for drawing (thumbnails, the preview). Once the picture module is loaded it reads them all; until
// then Qt's readers read the formats they know, giving what the module would: the picture turned by its
// EXIF orientation and fitted into box x box (never enlarged), Format_ARGB32 with an alpha channel, else
// Format_RGB888. Camera RAW, HEIF and formats Qt has no reader for load the module. Any pool thread, never
// the GUI thread; only regular files are read.
namespace picture
{
QImage read(const QString &path, int box);
// Qt's side alone; null when it cannot read the file.
QImage readWithQt(const QString &path, int box);
// Whether only the module reads this file's format.
bool needsModule(const QString &path);
} // namespace picture
