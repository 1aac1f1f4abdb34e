// Embedded previews of camera RAW files (LibRaw) and HEIC/HEIF files (libheif): the reader never decodes
// their full pictures.
#include "TReadImage.h"

#include "LogSink.h"
#include "RegularFile.h"
#include "TReadImage_p.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace tri;

namespace
{
// Owns the libheif objects of one read and frees them in reverse order of creation, the context
// last. A pointer stays null until its object exists, so a return at any stage frees just what was
// obtained. It must not be copied, as both copies would release the same objects.
struct HeifReleaser {
    heif_context *context = nullptr;
    heif_image_handle *primary = nullptr;
    heif_image_handle *thumbnail = nullptr;
    heif_image *image = nullptr;
    ~HeifReleaser()
    {
        if (image)
            heif_image_release(image);
        if (thumbnail)
            heif_image_handle_release(thumbnail);
        if (primary)
            heif_image_handle_release(primary);
        if (context)
            heif_context_free(context);
    }
};

// Decodes the first thumbnail of the primary picture into heif.image, or the primary picture itself when it
// has none; width and height get the decoded handle's size.
void decodeHeifPreview(HeifReleaser &heif, const QString &path, int *width, int *height)
{
    // Failure is reported only through heif.image staying null; the caller must test that and not
    // the sizes, which can be set even after a failed decode.
    heif_error err {};
    const int thumbnails = heif_image_handle_get_number_of_thumbnails(heif.primary);
    // The choice is final: when a thumbnail exists but cannot be listed, opened or decoded, the
    // primary picture is not tried instead.
    if (thumbnails < 1) {
        const qint64 pixels
            = qint64(heif_image_handle_get_width(heif.primary)) * heif_image_handle_get_height(heif.primary);
        // Checked before decoding, because the decoder allocates memory for the whole picture. The
        // product is taken in 64 bits, where two int sides cannot overflow it.
        if (pixels > TReadImage::maxPixels) {
            splog_d(QString("[TReadImage]: Image too large, skip. File: %1, Size: %2x%3")
                        .arg(path)
                        .arg(heif_image_handle_get_width(heif.primary))
                        .arg(heif_image_handle_get_height(heif.primary)));
            return;
        }
        // Interleaved RGB gives one plane of 3 bytes per pixel, the layout readHeif checks for and
        // wraps as Format_RGB888. An alpha channel is not asked for.
        err = heif_decode_image(heif.primary, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
        if (err.code != heif_error_Ok || !heif.image) {
            splog_d(QString("[TReadImage]: Failed to decode primary image. message=%1. fies:%2")
                        .arg(QString::fromUtf8(err.message), path));
        }
        *width = heif_image_handle_get_width(heif.primary);
        *height = heif_image_handle_get_height(heif.primary);
    } else {
        std::vector<heif_item_id> ids(size_t(thumbnails), 0);
        const int listed = heif_image_handle_get_list_of_thumbnail_IDs(heif.primary, ids.data(), thumbnails);
        if (listed < thumbnails) {
            splog_d(QString("[TReadImage]: Failed to get thumbnail IDs. fies:%1").arg(path));
        } else {
            // Only the first ID is used, with no search for a larger thumbnail.
            err = heif_image_handle_get_thumbnail(heif.primary, ids.front(), &heif.thumbnail);
            if (err.code != heif_error_Ok || !heif.thumbnail) {
                splog_d(QString("[TReadImage]: Failed to get thumbnail handle. fies:%1").arg(path));
            } else if (qint64(heif_image_handle_get_width(heif.thumbnail))
                    * heif_image_handle_get_height(heif.thumbnail)
                > TReadImage::maxPixels) {
                splog_d(QString("[TReadImage]: Image too large, skip. File: %1").arg(path));
            } else {
                err = heif_decode_image(
                    heif.thumbnail, &heif.image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
                if (err.code != heif_error_Ok || !heif.image) {
                    splog_d(QString("[TReadImage]: Failed to decode thumbnail. message=%1. fies:%2")
                                .arg(QString::fromUtf8(err.message), path));
                }
                *width = heif_image_handle_get_width(heif.thumbnail);
                *height = heif_image_handle_get_height(heif.thumbnail);
            }
        }
    }
}

} // namespace

// Opens the file through LibRaw, unpacks just the embedded preview, turns a JPEG or bitmap preview
// into a QImage, and finally rotates it as the camera was held. The sensor data is never unpacked.
// The result is not fitted into the box here.
QImage TReadImage::readRawThumbnail(const QString &path) const
{
    const RegularFile file(path, RegularFile::RefuseLinks);
    if (!file.isOpen()) {
        splog_d(QString("[TReadImage]: LibRaw open_file failed,error code %1. fies:%2").arg(file.error()).arg(path));
        return {};
    }
    // LibRaw's object is large: keep it off the (small) pool thread stacks.
    auto raw = std::make_unique<LibRaw>(0);
    int rc = raw->open_file(QFile::encodeName(file.reopenablePath()).constData());
    if (rc != LIBRAW_SUCCESS) {
        splog_d(QString("[TReadImage]: LibRaw open_file failed,error code %1. fies:%2").arg(rc).arg(path));
        return {};
    }
    rc = raw->unpack_thumb();
    if (rc != LIBRAW_SUCCESS) {
        splog_d(QString("[TReadImage]: LibRaw unpack_thumb failed. fies:%1").arg(path));
        return {};
    }
    // A reference into the LibRaw object: thumb and the bytes it points to are valid only until
    // recycle() below.
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    const qint64 tw = thumb.twidth;
    const qint64 th = thumb.theight;
    const qint64 length = thumb.tlength;
    QImage image;
    switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_UNKNOWN:
        splog_d(QString("[TReadImage]: LIBRAW_THUMBNAIL_UNKNOWN. fies:%1").arg(path));
        return {};
    case LIBRAW_THUMBNAIL_JPEG:
        if (length >= 1 && thumb.thumb) {
            // fromRawData does not copy, so bytes borrows the LibRaw buffer; the picture has to be
            // decoded before recycle() frees it.
            QByteArray bytes = QByteArray::fromRawData(thumb.thumb, qsizetype(length));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            const ImageHeader header = probeImageHeader(reinterpret_cast<const uchar *>(thumb.thumb), size_t(length));
            // Both tests use header data only, so an oversized picture is refused before the
            // decoder allocates its pixels. A preview whose size the reader cannot tell is refused
            // too.
            if (size.isValid() && qint64(size.width()) * size.height() <= maxPixels
                && !coefficientsTooLarge(header, path, "[TReadImage]"))
                image = reader.read();
            // The size LibRaw reports is a limit, not an exact result: a 1616 x 1080 JPEG reported
            // as 160 x 120 becomes 160 x 106.
            if (!image.isNull() && tw > 0 && th > 0)
                image = image.scaled(int(tw), int(th), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        break;
    case LIBRAW_THUMBNAIL_BITMAP: {
        // Packed 8-bit samples, 3 colours or 1; anything else, or fewer bytes than claimed, is no picture.
        const int colors = thumb.tcolors;
        const bool shapeOk = (colors == 3 || colors == 1) && tw > 0 && th > 0 && tw * th <= maxPixels;
        // The size product is 64-bit and the buffer must hold all of it: 160 x 120 in 3 colours
        // needs 57600 bytes. This check is what keeps the row copies below inside the buffer.
        if (!shapeOk || !thumb.thumb || length < tw * th * colors) {
            splog_d(QString("[TReadImage]: UNKNOWN. fies:%1").arg(path));
            break;
        }
        image = QImage(int(tw), int(th), colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        if (image.isNull())
            break;
        const size_t rowBytes = size_t(tw) * size_t(colors);
        const uchar *src = reinterpret_cast<const uchar *>(thumb.thumb);
        // The source rows are packed while QImage rows are padded to 4 bytes, so one copy of the
        // whole block would skew the picture: 162 RGB pixels take 486 bytes in the source and 488
        // in the image.
        for (int y = 0; y < int(th); ++y)
            std::memcpy(image.scanLine(y), src + size_t(y) * rowBytes, rowBytes);
        image = image.scaled(int(tw), int(th), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        break;
    }
    default:
        splog_d(QString("[TReadImage]: UNKNOWN. fies:%1").arg(path));
        break;
    }
    // Read before recycle(), which drops the data of the open file. The image already owns its
    // pixels by then, so it survives.
    const int flip = raw->imgdata.sizes.flip;
    raw->recycle();
    if (image.isNull())
        return image;
    int degrees = 0;
    // QTransform turns clockwise for positive angles, so 270 is a quarter turn anticlockwise. With
    // flip 6 a 160 x 120 preview becomes 120 x 160. Values not listed leave the picture as it is.
    if (flip == 3)
        degrees = 180;
    else if (flip == 6)
        degrees = 90;
    else if (flip == 5 || flip == 8)
        degrees = 270;
    // Turns by multiples of 90 degrees move whole pixels, so the fast mode loses no quality.
    if (degrees != 0)
        image = image.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
    return image;
}

QImage TReadImage::readHeif(const QString &path) const
{
    const RegularFile file(path, RegularFile::RefuseLinks);
    char head[12];
    // An ISO media file, which HEIF is, starts with a 4-byte box size followed by the type ftyp.
    // Files shorter than 12 bytes or without that mark are turned away without a log line, before
    // libheif is involved.
    if (!file.isOpen() || file.readAt(head, sizeof head, 0) != qint64(sizeof head)
        || std::memcmp(head + 4, "ftyp", 4) != 0)
        return {};
    // Declared before the first libheif call so that the returns below release whatever has been
    // created by then.
    HeifReleaser heif;
    heif.context = heif_context_alloc();
    if (!heif.context)
        return {};
    heif_error err
        = heif_context_read_from_file(heif.context, QFile::encodeName(file.reopenablePath()).constData(), nullptr);
    if (err.code != heif_error_Ok) {
        splog_d(QString("[TReadImage]: Failed to read HEIF. message=%1. fies:%2")
                    .arg(QString::fromUtf8(err.message), path));
        return {};
    }
    err = heif_context_get_primary_image_handle(heif.context, &heif.primary);
    if (err.code != heif_error_Ok || !heif.primary) {
        // A damaged file has no primary image to fall back on: nothing more can be read from it.
        splog_d(QString("[TReadImage]: Failed to get primary image handle:=%1. fies:%2")
                    .arg(QString::fromUtf8(err.message), path));
        return {};
    }

    // Starting from zero makes the size check below fail if no size is ever set.
    int width = 0;
    int height = 0;
    decodeHeifPreview(heif, path, &width, &height);
    if (!heif.image) {
        splog_d(QString("[TReadImage]: Image is nullptr. fies:%1").arg(path));
        return {};
    }
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    // The decoded plane may be smaller than the handle claims; never read past it.
    const int planeWidth = heif_image_get_width(heif.image, heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(heif.image, heif_channel_interleaved);
    // The handle's size is used for the image, so it must lie within the decoded plane, and each
    // row must hold 3 bytes per pixel: a width of 320 needs a stride of at least 960.
    if (!plane || width <= 0 || height <= 0 || stride <= 0 || width > planeWidth || height > planeHeight
        || stride < width * 3) {
        splog_d(QString("[TReadImage]: Failed to get image plane or invalid image size. fies:%1").arg(path));
        return {};
    }
    // This QImage constructor only borrows the plane, which heif releases on return; copy() gives
    // the result its own pixels.
    return QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
}
