#pragma once

#include <QByteArray>
#include <QSize>

class RegularFile;

// One read of a user's PNG, one thread: returns its bytes cleaned by PngChunks, or why no decoder gets it.
// Decoders get a PNG only from memory and cleaned, since libpng reports what it dislikes on standard error and no
// decoder here lets a caller keep it quiet. Every reader of PNG files asks here, so each file gets one answer:
// - a head libpng refuses (no IHDR first, sides outside 1 to 1,000,000), a damaged chunk layer, or bytes
//   that cannot be read: no decoder sees it;
// - more than maxBytes, or no memory for them: too large to hold, left to what the reader does by name;
// - else its bytes, cleaned where they were read.
// Holding the bytes costs heldBytes(), which the reader takes from the decode budget together with the
// picture's pixels, as one share, before read(). The file is the caller's and must outlive this object.
class PngFile
{
public:
    // The largest file read into memory; every decoder here refuses larger files anyway.
    static constexpr qint64 maxBytes = 512LL * 1024 * 1024;

    enum State {
        NotPng, // no PNG signature: the reader's own decoders take the file
        Unreadable, // a head or chunks libpng refuses: for no decoder
        ReadFailed, // the bytes could not be read: for no decoder either
        TooLarge, // above maxBytes, or no memory for the bytes
        Fits, // read() may hold it
        Held, // bytes() is the cleaned file
    };

    // Reads the head of file, which stays open while this lives: NotPng, Unreadable, TooLarge or Fits.
    explicit PngFile(const RegularFile &file);
    PngFile(const PngFile &) = delete;
    PngFile &operator=(const PngFile &) = delete;

    State state() const { return m_state; }
    // The picture's size from its IHDR, for TooLarge, Fits and Held.
    QSize size() const { return m_size; }
    // What read() holds: the size of a file that Fits; 0 otherwise.
    qint64 heldBytes() const { return m_state == Fits ? m_fileBytes : 0; }
    // From Fits, the whole file, cleaned in place: Held, Unreadable, ReadFailed (also when the file grew
    // meanwhile) or TooLarge (no memory). From any other state nothing happens.
    State read();
    // Held: the cleaned file, for a decoder that reads from memory.
    QByteArray &bytes() { return m_bytes; }

private:
    const RegularFile &m_file;
    State m_state = NotPng;
    QSize m_size;
    qint64 m_fileBytes = 0;
    QByteArray m_bytes;
};
