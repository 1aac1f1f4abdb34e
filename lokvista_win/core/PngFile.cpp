/*
 * Settles from the first 24 bytes and the file's size whether a PNG may be held, then loads and
 * cleans it on request. The state leaves Fits at the first read(), so later calls just repeat that
 * answer.
 */
#include "PngFile.h"

#include "PngChunks.h"
#include "RegularFile.h"

#include <new>

namespace
{
// The signature and the IHDR chunk's length, type, width and height.
constexpr qint64 headBytes = 24;
} // namespace

PngFile::PngFile(const RegularFile &file)
    : m_file(file)
{
    QByteArray head(int(headBytes), '\0');
    const qint64 got = file.readAt(head.data(), headBytes, 0);
    // Keeps only what arrived: a 10-byte file with the signature has no size and ends Unreadable,
    // while a failed read stays NotPng.
    head.resize(got > 0 ? int(got) : 0);
    if (!pngchunks::hasSignature(head))
        return;
    m_size = pngchunks::storedSize(head);
    m_fileBytes = file.size();
    if (!m_size.isValid())
        m_state = Unreadable;
    else if (m_fileBytes > maxBytes)
        m_state = TooLarge;
    else
        m_state = m_fileBytes > 0 ? Fits : ReadFailed;
}

PngFile::State PngFile::read()
{
    if (m_state != Fits)
        return m_state;
    try {
        // No more than the share was taken for.
        if (!m_file.readAll(m_bytes, m_fileBytes))
            return m_state = ReadFailed;
    } catch (const std::bad_alloc &) {
        m_bytes = QByteArray();
        return m_state = TooLarge;
    }
    if (!pngchunks::clean(m_bytes).whole) {
        m_bytes = QByteArray();
        return m_state = Unreadable;
    }
    return m_state = Held;
}
