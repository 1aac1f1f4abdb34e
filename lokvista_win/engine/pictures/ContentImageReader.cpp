#include "ContentImageReader.h"

#include "PngChunks.h"

#include <new>

namespace
{
// The signature and the IHDR chunk's length, type, width and height.
constexpr qint64 pngHeadBytes = 24;

QByteArray headOf(const RegularFile &file)
{
    QByteArray head(int(pngHeadBytes), '\0');
    const qint64 got = file.readAt(head.data(), pngHeadBytes, 0);
    head.resize(got > 0 ? int(got) : 0);
    return head;
}
} // namespace

ContentImageReader::ContentImageReader(const QString &path)
    : m_file(path)
{
    m_reader.setDecideFormatFromContent(true);
    if (!m_file.isOpen())
        return;
    if (pngchunks::hasSignature(headOf(m_file)) && m_file.size() <= maxPngBytes) {
        QByteArray bytes;
        try {
            if (!m_file.readAll(bytes, maxPngBytes))
                bytes.clear();
        } catch (const std::bad_alloc &) {
            bytes.clear();
        }
        const pngchunks::Cleaned png = pngchunks::cleaned(bytes);
        if (png.whole)
            m_png = png.bytes;
        m_buffer.setBuffer(&m_png);
        m_buffer.open(QIODevice::ReadOnly);
        m_reader.setDevice(&m_buffer);
        return;
    }
    // The reopened name has no suffix either: Qt asks each plug-in whether it knows the bytes.
    m_reader.setFileName(m_file.reopenablePath());
}

QSize ContentImageReader::storedSize(const QString &path)
{
    RegularFile file(path);
    if (!file.isOpen())
        return {};
    const QByteArray head = headOf(file);
    if (pngchunks::hasSignature(head))
        return pngchunks::storedSize(head);
    QImageReader reader(file.reopenablePath());
    reader.setDecideFormatFromContent(true);
    return reader.size();
}
