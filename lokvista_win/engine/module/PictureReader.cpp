#include "PictureReader.h"

#include "ImagingLoader.h"
#include "SharedConstants.h"
#include "pictures/ContentImageReader.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace
{
// The module's reader rounds each side of the fitted picture to the nearest pixel.
QSize fittedSize(const QSize &size, int box)
{
    const double s = std::min(double(box) / size.width(), double(box) / size.height());
    if (s >= 1)
        return size;
    return QSize(std::max(1, int(std::lround(size.width() * s))), std::max(1, int(std::lround(size.height() * s))));
}
} // namespace

bool picture::needsModule(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (rawSuffixes.contains(suffix) || heifSuffixes.contains(suffix))
        return true;
    // By the name alone: opening a FIFO named like a picture to sniff it would block.
    static const QList<QByteArray> qtFormats = QImageReader::supportedImageFormats();
    return !qtFormats.contains(suffix.toLatin1());
}

QImage picture::readWithQt(const QString &path, int box)
{
    box = std::clamp(box, 1, int(ImagingModule::boxSide));
    // A FIFO or a device named like a picture would hold the reader for ever: only a regular file is read.
    ContentImageReader content(path);
    QImageReader &reader = content.reader();
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool jpeg = content.isJpeg();
    qint64 pixels = qint64(box) * box;
    if (stored.width() > 0 && stored.height() > 0) {
        pixels = qint64(stored.width()) * stored.height();
        // Only JPEG is decoded at a reduced scale; the module refuses anything else this large.
        if (pixels > ImagingModule::maxPixels && !jpeg)
            return {};
        // The orientation is applied after scaling; the box is square, so the fit is the same.
        reader.setScaledSize(fittedSize(stored, box));
    }
    QImage image = content.read(pixels);
    if (image.isNull())
        return {};
    if (image.width() > box || image.height() > box)
        image = image.scaled(fittedSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
}

QImage picture::read(const QString &path, int box)
{
    ImagingLoader &loader = ImagingLoader::instance();
    if (ImagingModule *module = loader.loaded())
        return module->readPicture(path, box);
    if (!needsModule(path))
        return readWithQt(path, box);
    ImagingModule *module = loader.module();
    return module ? module->readPicture(path, box) : QImage();
}
