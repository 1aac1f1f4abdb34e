#include "ContentImageReader.h"

ContentImageReader::ContentImageReader(const QString &path)
    : m_file(path, RegularFile::RefuseLinks)
    , m_png(m_file)
{
    m_reader.setDecideFormatFromContent(true);
    if (!m_file.isOpen())
        return;
    if (m_png.state() == PngFile::NotPng || m_png.state() == PngFile::TooLarge) {
        // The reopened name has no suffix either: Qt asks each plug-in whether it knows the bytes.
        m_reader.setFileName(m_file.reopenablePath());
        return;
    }
    if (m_png.state() == PngFile::Fits) {
        // Qt's PNG reader decodes the whole picture before it scales.
        m_share.emplace(m_png.heldBytes(), qint64(m_png.size().width()) * m_png.size().height());
        if (m_png.read() == PngFile::Held) {
            m_buffer.setBuffer(&m_png.bytes());
        } else {
            m_share.reset();
            if (m_png.state() == PngFile::TooLarge) {
                m_reader.setFileName(m_file.reopenablePath());
                return;
            }
        }
    }
    // A PNG no decoder may see reads from an empty buffer: as nothing.
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
}

bool ContentImageReader::isJpeg() const
{
    const QByteArray format = m_reader.format();
    return format == "jpeg" || format == "jpg";
}

QImage ContentImageReader::read(qint64 storedPixels)
{
    if (m_share)
        return m_reader.read();
    // Only Qt's JPEG reader decodes at the scaled size; the others hold the whole picture first.
    const DecodeBudget share(0, isJpeg() ? storedPixels / 16 : storedPixels);
    return m_reader.read();
}

QSize ContentImageReader::storedSize(const QString &path)
{
    RegularFile file(path, RegularFile::RefuseLinks);
    if (!file.isOpen())
        return {};
    const PngFile png(file);
    if (png.state() != PngFile::NotPng)
        return png.size();
    QImageReader reader(file.reopenablePath());
    reader.setDecideFormatFromContent(true);
    return reader.size();
}
