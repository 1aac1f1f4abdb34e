/*
 * Sorts entries into those XML can hold as text and those it cannot, and gives the latter a
 * printable ASCII form that can be read back. Encoding goes from UTF-16 to UTF-8 bytes to escaped
 * text; decoding undoes the escapes first and then leaves the bytes to Qt's UTF-8 decoder. The
 * encoder accepts whatever it is given, broken surrogates included, so the refusals lie with the
 * decoder, which answers nullopt instead of a repaired name.
 */
#include "ProjectEntryText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace
{
// '%' is not in the set, so a name holding a literal "%41" is written as "%2541" and cannot be
// mistaken for an escape when read back.
bool isUnreserved(uchar byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-'
        || byte == '.' || byte == '_' || byte == '~' || byte == '/';
}

// Gives -1 for anything but a digit, which the caller tests for; lower-case digits are read too,
// though the encoder writes upper case.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The UTF-8 bytes of entry, a lone surrogate as the three bytes of its value (which no UTF-8 decoder accepts).
QByteArray bytesOf(QStringView entry)
{
    QByteArray bytes;
    // Three bytes per UTF-16 unit is the upper bound: a surrogate pair takes four bytes for its
    // two units.
    bytes.reserve(entry.size() * 3);
    for (qsizetype i = 0; i < entry.size(); ++i) {
        char32_t code = entry.at(i).unicode();
        // The size check comes before the look at the next unit, and the ++i uses up the low half.
        // A half without its partner keeps its own value and takes the three-byte branch: 0xD800
        // becomes ED A0 80.
        if (QChar::isHighSurrogate(code) && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(char16_t(code), entry.at(++i).unicode());
        if (code < 0x80) {
            bytes.append(char(code));
        } else if (code < 0x800) {
            // U+00E9, for example, gives C3 A9: the upper bits go into the lead byte, the low six
            // into the next.
            bytes.append(char(0xC0 | (code >> 6)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.append(char(0xE0 | (code >> 12)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (code >> 18)));
            bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        }
    }
    return bytes;
}
} // namespace

bool ProjectEntryText::fitsText(QStringView entry)
{
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= entry.size() || !entry.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half of a valid pair, so a low half met by the loop itself has no
            // partner.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString ProjectEntryText::percentEncoded(QStringView entry)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = bytesOf(entry);
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the digit
        // table.
        const uchar u = uchar(byte);
        if (isUnreserved(u)) {
            encoded.append(QLatin1Char(byte));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(hex[u >> 4]));
            encoded.append(QLatin1Char(hex[u & 15]));
        }
    }
    return encoded;
}

std::optional<QString> ProjectEntryText::fromPercentEncoded(QStringView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded.at(i).unicode();
        if (c == '%') {
            // The one bounds check covers both digits: the second is read only once the first
            // proved valid, so "%4" at the end is refused without reading past it.
            const int high = i + 2 < encoded.size() ? hexValue(encoded.at(i + 1).unicode()) : -1;
            const int low = high >= 0 ? hexValue(encoded.at(i + 2).unicode()) : -1;
            if (low < 0)
                return std::nullopt;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (c > 0x20 && c < 0x7F) {
            bytes.append(char(c));
        } else {
            return std::nullopt;
        }
    }
    // Tested on the decoded bytes because "%00" passes the loop as a well-formed escape.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    // Strict: an overlong form, a surrogate's bytes or a cut sequence refuse the entry rather than name another
    // file through a replacement character. A leading BOM stays a character of the name.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Storing into a QString makes the conversion run here; hasError means something only after
    // that.
    QString entry = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return entry;
}
